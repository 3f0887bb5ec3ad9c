// The three play commands, the list file and the configuration display, on the headless
// console. The player is a small recording script on drive C: that appends each run's
// arguments to a file, so a case reads back exactly what every run received.
#include "player/player.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/keyboard.h"
#include "dos/paths.h"
#include "panel/panel.h"
#include "shell/globals.h"
#include "shell/shell.h"
#include "support/fixture.h"
#include "tools/tools.h"

namespace {

using dos::Ordinary;
using dos::Special;
using PlayerRun = std::vector<std::string>;

const dos::KeyCode KeyP = Ordinary('p');
const dos::KeyCode CtrlP = dos::key::CtrlP;
const dos::KeyCode AltP = Special(dos::scan::AltP);
const dos::KeyCode AltT = Special(dos::scan::AltT);
const dos::KeyCode Down = Special(dos::scan::Down);
const dos::KeyCode Space = Ordinary(' ');
const dos::KeyCode Esc = dos::key::Esc;
const dos::KeyCode End = Special(dos::scan::End);
const dos::KeyCode AltD = Special(dos::scan::AltD);

// A pause of Ctrl-P looks at the keyboard after each of its 15 clock changes, so 15 keys
// that are not Esc fill one pause and the ring goes on.
constexpr int KeysPerPause = 15;

// The list file's host name: each byte 0xFF of its DOS name is U+00A0.
const std::string ListHostName = "$\u00a0\u00a0\u00a0$$\u00a0\u00a0.lst";

// Appends "RUN" and then each argument, every one ended by a NUL byte.
const char* const RecorderScript =
    "#!/bin/sh\n"
    "{ printf 'RUN\\0'; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } >>\"$RECORD_FILE\"\n";

class PlayerTest : public qtest::ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        WriteHostFile("c/BIN/REC", RecorderScript);
        chmod(Host("c/BIN/REC").c_str(), 0755);
        setenv("RECORD_FILE", Host("record").c_str(), 1);
        WriteConfig("C:\\BIN\\REC /q\r\n");
    }
    void TearDown() override {
        unsetenv("RECORD_FILE");
        ShellTest::TearDown();
    }

    // The arguments of every run so far, without the program's own name.
    std::vector<PlayerRun> Runs() const {
        std::vector<PlayerRun> runs;
        std::string record = ReadHostFile("record");
        size_t start = 0;
        for (size_t end; (end = record.find('\0', start)) != std::string::npos; start = end + 1) {
            std::string field = record.substr(start, end - start);
            if (field == "RUN") {
                runs.emplace_back();
            } else if (!runs.empty()) {
                runs.back().push_back(field);
            }
        }
        return runs;
    }

    // Starts in C:\MUSIC with these files; the panel lists "..", then the files sorted.
    void StartInMusic(std::initializer_list<const char*> names) {
        for (const char* name : names) MakeTree({{std::string("c/MUSIC/") + name, 100}});
        ASSERT_TRUE(Start({}, "c/MUSIC"));
    }

    // Ctrl-P with this many keys that are not Esc queued for the pauses, then Esc.
    void PlayInTurnWithKeys(int fillers) {
        dos::PushKey(CtrlP);
        for (int i = 0; i < fillers; ++i) dos::PushKey(Ordinary('x'));
        dos::PushKey(Esc);
        while (dos::PendingKeys() > 0 && !dos::KeyQueueRanDry()) HandleKey();
    }
    // Ctrl-P for n runs: Esc in the n-th pause.
    void PlayInTurn(int runs) { PlayInTurnWithKeys((runs - 1) * KeysPerPause); }

    std::string MusicHost(const char* name) const { return Host(std::string("c/MUSIC/") + name); }
    bool ListFileExists() const { return HostExists("c/QUORVEL/" + ListHostName); }
};

TEST_F(PlayerTest, EachCommandHandsThePlayerItsTail) {
    StartInMusic({"B.MOD", "A.MOD"});
    Press({Down, KeyP});
    Press({Space, AltP});
    PlayInTurn(1);
    const std::vector<PlayerRun> expected{
        {"/q", MusicHost("A.MOD")},
        {"/q", "@" + Host("c/QUORVEL/" + ListHostName)},
        {"/q", "-l", MusicHost("A.MOD")},
    };
    EXPECT_EQ(Runs(), expected);
}

// A folder far larger than a page and than the original platform's table: every file is
// listed, tagged, handed to the player and deleted.
TEST_F(PlayerTest, AFolderOf2000FilesIsListedTaggedPlayedAndDeletedWhole) {
    constexpr int Files = 2000;
    std::vector<qtest::TreeItem> tree;
    std::string list;
    char name[16];
    for (int i = 1; i <= Files; ++i) {
        std::snprintf(name, sizeof name, "T%04d.MOD", i);
        tree.push_back({std::string("c/MUSIC/") + name, 1});
        list += std::string("C:\\MUSIC\\") + name + "\r\n";
    }
    MakeTree(tree);
    ASSERT_TRUE(Start({}, "c/MUSIC"));
    ASSERT_EQ(EntryCount, Files + 1);
    Press({End, KeyP});
    EXPECT_EQ(EntryTable[CursorIndex].Name, "T2000.MOD");
    Press({AltT, AltP});
    EXPECT_EQ(TagCount, Files);
    EXPECT_EQ(ReadHostFile("c/QUORVEL/" + ListHostName), list + "\r\n");
    PlayInTurn(2);
    const std::vector<PlayerRun> expected{
        {"/q", MusicHost("T2000.MOD")},
        {"/q", "@" + Host("c/QUORVEL/" + ListHostName)},
        {"/q", "-l", MusicHost("T0001.MOD")},
        {"/q", "-l", MusicHost("T0002.MOD")},
    };
    EXPECT_EQ(Runs(), expected);
    dos::PushKey(AltD);
    Type("y");
    EXPECT_EQ(EntryCount, 1);
    EXPECT_EQ(TagCount, 0);
    EXPECT_TRUE(std::filesystem::is_empty(Host("c/MUSIC")));
}

TEST_F(PlayerTest, EmptyArgumentsLeaveJustTheFile) {
    WriteConfig("C:\\BIN\\REC\r\n");
    StartInMusic({"A.MOD"});
    Press({Down, KeyP});
    EXPECT_EQ(Runs(), std::vector<PlayerRun>{{MusicHost("A.MOD")}});
}

TEST_F(PlayerTest, PlayOnlyOnAFile) {
    MakeTree({{"c/MUSIC/SUB/"}});
    StartInMusic({"A.MOD"});
    Press({KeyP, Down, KeyP});  // the parent entry, then the subdirectory
    Press({AltP, CtrlP});       // nothing tagged
    EXPECT_TRUE(Runs().empty());
    EXPECT_FALSE(ListFileExists());
}

TEST_F(PlayerTest, PlayInAnEmptyPanelDoesNothing) {
    ASSERT_TRUE(Start({}, "d"));  // a drive root: no parent entry, no files
    ASSERT_EQ(EntryCount, 0);
    Press({KeyP});
    EXPECT_TRUE(Runs().empty());
}

TEST_F(PlayerTest, ListFileHoldsTheTaggedFilesInPanelOrder) {
    StartInMusic({"D.MOD", "C.MOD", "B.MOD", "A.MOD"});
    // Tag A, C and D: Space tags and steps on.
    Press({Down, Space, Down, Space, Space, AltP});
    EXPECT_EQ(ReadHostFile("c/QUORVEL/" + ListHostName),
              "C:\\MUSIC\\A.MOD\r\nC:\\MUSIC\\C.MOD\r\nC:\\MUSIC\\D.MOD\r\n\r\n");
    EXPECT_EQ(TagCount, 3);
    EXPECT_EQ(TagMemory[2], "C.MOD");
    // Written anew each time: with A untagged it holds two lines.
    Press({Special(dos::scan::Home), Down, Space, AltP});
    EXPECT_EQ(ReadHostFile("c/QUORVEL/" + ListHostName),
              "C:\\MUSIC\\C.MOD\r\nC:\\MUSIC\\D.MOD\r\n\r\n");
}

// A line holds the whole path, also where the directory and the name pass 255 characters.
TEST_F(PlayerTest, ListFileLinesAreNotCutAt255Characters) {
    std::string deep = "c";
    for (int i = 0; i < 27; ++i) deep += "/AAAAAAAA";  // C:\ and 27 levels: 246 characters
    MakeTree({{deep + "/ABCDEFGH.MOD", 10}});
    ASSERT_TRUE(Start({}, deep));
    Press({AltT, AltP});
    EXPECT_EQ(ReadHostFile("c/QUORVEL/" + ListHostName), CurrentDir.Str() + "ABCDEFGH.MOD\r\n\r\n");
}

// A list file that cannot be written (here a directory holds its name) is not handed to the
// player: a notice says why, and the screen comes back.
TEST_F(PlayerTest, AltPDoesNotPlayAListItCouldNotWrite) {
    std::filesystem::create_directories(Host("c/QUORVEL/" + ListHostName));
    StartInMusic({"A.MOD"});
    Press({Down, Space});
    const std::vector<dos::Cell> before = qtest::Snapshot();
    Press({AltP, Esc});  // Esc lets the notice go
    EXPECT_TRUE(Runs().empty());
    EXPECT_TRUE(qtest::SameScreen(qtest::Snapshot(), before));
    EXPECT_EQ(TagCount, 1);
}

// The list file and its host list are new files of the run's own (mode 0600) in a folder
// only the user may write: beside the program where that folder is the user's and nobody
// else may write it, else in a private folder made for the run (0700, in XDG_RUNTIME_DIR
// where that is private, else in TMPDIR). A file someone else made first under the list
// file's name is never written, read as the list or erased; the exit erases the run's own.
TEST_F(PlayerTest, AltPWritesNewFilesOfItsOwnWhereOnlyTheUserMayWrite) {
    const std::string besideProgram = "c/QUORVEL/" + ListHostName;
    MakeTree({{"d/RUN/"}, {"d/TMP/"}});
    struct Case {
        const char* What;
        mode_t ProgramFolder, Runtime;
        bool Planted;               // another's file stands under the list file's name
        const char* PrivateParent;  // where the private folder is made, or beside the program
    } cases[] = {
        {"the user's own program folder", 0755, 0700, false, nullptr},
        {"a program folder the group may write", 0775, 0700, false, "d/RUN"},
        {"another's file under the name", 0755, 0700, true, "d/RUN"},
        {"a runtime folder others may enter", 0775, 0755, false, "d/TMP"},
    };
    setenv("XDG_RUNTIME_DIR", Host("d/RUN").c_str(), 1);
    setenv("TMPDIR", Host("d/TMP").c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::filesystem::remove(Host("record"));
        std::filesystem::remove(Host(besideProgram));
        if (c.Planted) WriteHostFile(besideProgram, "/etc/hostname\r\n\r\n");
        chmod(Host("c/QUORVEL").c_str(), c.ProgramFolder);
        chmod(Host("d/RUN").c_str(), c.Runtime);
        StartInMusic({"A.MOD"});
        Press({Down, Space, AltP});
        std::string list;
        ASSERT_EQ(dos::ResolveHostPath(ListPath, &list), 0);
        const std::string folder = std::filesystem::path(list).parent_path();
        if (c.PrivateParent) {
            EXPECT_EQ(std::filesystem::path(folder).parent_path(), Host(c.PrivateParent));
            struct stat st {};
            EXPECT_EQ(stat(folder.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        } else {
            EXPECT_EQ(list, Host(besideProgram));
        }
        EXPECT_EQ(Runs(), (std::vector<PlayerRun>{{"/q", "@" + list}}));
        for (const std::string& file : {list, list + ".host"}) {
            struct stat st {};
            EXPECT_EQ(stat(file.c_str(), &st), 0) << file;
            EXPECT_EQ(st.st_mode & 07777, 0600u) << file;
        }
        EXPECT_EQ(ReadHostFile(std::filesystem::relative(list, Host("")).string()),
                  "C:\\MUSIC\\A.MOD\r\n\r\n");
        Press({AltP});  // written anew in the same place
        EXPECT_EQ(Runs(), (std::vector<PlayerRun>{{"/q", "@" + list}, {"/q", "@" + list}}));
        ExitShell();
        EXPECT_FALSE(std::filesystem::exists(list));
        EXPECT_FALSE(std::filesystem::exists(list + ".host"));
        EXPECT_EQ(std::filesystem::exists(folder), !c.PrivateParent);
        EXPECT_EQ(HostExists(besideProgram) ? ReadHostFile(besideProgram) : "",
                  c.Planted ? "/etc/hostname\r\n\r\n" : "");
        std::filesystem::remove_all(Host("c/MUSIC"));
    }
    chmod(Host("c/QUORVEL").c_str(), 0755);
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("TMPDIR");
}

// Row 15, where a notice shows its text, as it stood when the last key was read.
std::string LastKeyNoticeRow;
void KeepLastKeyNoticeRow() {
    LastKeyNoticeRow = qtest::Row(15);
}

// A tail past 126 characters would reach the player cut, and the cut path can name another
// file: "/q " + C:\ and 13 folders (119 characters) + ABCDEFGH.MOD would become ...\ABCD.
// P tells so; Ctrl-P, whose tail has " -l ", leaves such files out of its ring, and with
// nothing else tagged runs nothing and tells so once.
TEST_F(PlayerTest, NoFileIsHandedOverCutAt126Characters) {
    std::string deep = "c";
    for (int i = 0; i < 12; ++i) deep += "/AAAAAAAA";
    deep += "/ABCDEFG";
    MakeTree({{deep + "/ABCDEFGH.MOD", 10}, {deep + "/ABCD", 10}, {deep + "/A", 10}});
    ASSERT_TRUE(Start({}, deep));
    ASSERT_EQ(CurrentDir.Length(), 119u);
    const dos::KeyCode Home = Special(dos::scan::Home);
    const std::string abcd = Host(deep + "/ABCD"), a = Host(deep + "/A");

    Press({Home, Down, Down, Down});  // ABCDEFGH.MOD
    std::vector<dos::Cell> before = qtest::Snapshot();
    dos::SetScriptedKeyHook(KeepLastKeyNoticeRow);
    Press({KeyP, Esc});  // Esc lets the notice go
    EXPECT_NE(LastKeyNoticeRow.find("Path too long."), std::string::npos);
    EXPECT_TRUE(qtest::SameScreen(qtest::Snapshot(), before));
    EXPECT_TRUE(Runs().empty());

    Press({Space, Home, Down, Down, Space});  // ABCDEFGH.MOD and ABCD (129 with " -l ")
    before = qtest::Snapshot();
    LastKeyNoticeRow.clear();
    PlayInTurn(1);  // its Esc lets the notice go
    EXPECT_NE(LastKeyNoticeRow.find("Path too long."), std::string::npos);
    EXPECT_TRUE(Runs().empty());
    EXPECT_TRUE(qtest::SameScreen(qtest::Snapshot(), before));

    Press({Home, Down, Down, KeyP});  // ABCD: a tail of 126 characters
    Press({Home, Down, Space});       // A: 126 characters with " -l "
    PlayInTurn(2);
    EXPECT_EQ(Runs(), (std::vector<PlayerRun>{{"/q", abcd}, {"/q", "-l", a}, {"/q", "-l", a}}));
}

// Alt-P's tail holds the list file's path, which the private folder can make long.
TEST_F(PlayerTest, AltPDoesNotHandOverAListPathCutAt126Characters) {
    std::filesystem::create_directories(Host("c/QUORVEL/" + ListHostName));
    std::string scratch = "d";
    for (int i = 0; i < 12; ++i) scratch += "/AAAAAAAA";
    scratch += "/RUN";  // D:\ and 13 folders: 115 characters, 136 with the private folder
                        // and the list file's name
    MakeTree({{scratch + "/"}});
    chmod(Host(scratch).c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", Host(scratch).c_str(), 1);
    StartInMusic({"A.MOD"});
    Press({Down, Space});
    const std::vector<dos::Cell> before = qtest::Snapshot();
    dos::SetScriptedKeyHook(KeepLastKeyNoticeRow);
    Press({AltP, Esc});
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_NE(LastKeyNoticeRow.find("Path too long."), std::string::npos);
    EXPECT_TRUE(qtest::SameScreen(qtest::Snapshot(), before));
    EXPECT_TRUE(Runs().empty());
}

// Row 13 as it stood when the last key was read: in a pause of Ctrl-P, its line.
std::string LastKeyPauseRow;
void KeepLastKeyPauseRow() {
    LastKeyPauseRow = qtest::Row(13);
}

TEST_F(PlayerTest, ThePauseBetweenRunsSaysThatEscStops) {
    StartInMusic({"A.MOD", "B.MOD"});
    Press({AltT});
    dos::SetScriptedKeyHook(KeepLastKeyPauseRow);
    PlayInTurn(1);
    EXPECT_EQ(LastKeyPauseRow.substr(5, 71),
              "Pausing momentarily...  If you wish to stop playing files, hit ESC now.");
}

TEST_F(PlayerTest, EveryPlayCommandPutsTheScreenBack) {
    StartInMusic({"A.MOD", "B.MOD"});
    Press({Down, Space});
    const std::vector<dos::Cell> before = qtest::Snapshot();
    for (const dos::KeyCode& command : {KeyP, AltP}) {
        Press({command});
        EXPECT_TRUE(qtest::SameScreen(qtest::Snapshot(), before)) << int(command.Code);
    }
    PlayInTurn(2);
    EXPECT_TRUE(qtest::SameScreen(qtest::Snapshot(), before));
    EXPECT_FALSE(dos::CursorVisible());
    EXPECT_EQ(Runs().size(), 4u);
}

// Ctrl-P with these files tagged and that many other keys before Esc in the key queue.
struct RingCase {
    std::vector<const char*> tagged;
    int fillers;
    std::vector<const char*> played;
};

TEST_F(PlayerTest, CtrlPRingsThroughTheTaggedFilesUntilEsc) {
    const RingCase cases[] = {
        {{"A.MOD"}, 0, {"A.MOD"}},
        {{"A.MOD"}, 14, {"A.MOD"}},  // Esc read after the 15th clock change
        {{"A.MOD"}, 15, {"A.MOD", "A.MOD"}},
        {{"A.MOD"}, 30, {"A.MOD", "A.MOD", "A.MOD"}},
        {{"A.MOD", "B.MOD", "C.MOD"}, 45, {"A.MOD", "B.MOD", "C.MOD", "A.MOD"}},
        {{"B.MOD", "C.MOD"}, 15, {"B.MOD", "C.MOD"}},
    };
    StartInMusic({"A.MOD", "B.MOD", "C.MOD"});
    for (const RingCase& c : cases) {
        std::filesystem::remove(Host("record"));
        for (int i = 1; i <= EntryCount; ++i) EntryTable[i].Tagged = 0;
        for (const char* name : c.tagged)
            for (int i = 1; i <= EntryCount; ++i)
                if (EntryTable[i].Name == name) EntryTable[i].Tagged = 1;
        CollectTagged();
        PlayInTurnWithKeys(c.fillers);
        std::vector<PlayerRun> expected;
        for (const char* name : c.played) expected.push_back({"/q", "-l", MusicHost(name)});
        EXPECT_EQ(Runs(), expected) << c.tagged.size() << " tagged, " << c.fillers << " keys";
        EXPECT_EQ(dos::PendingKeys(), 0u);
    }
}

TEST_F(PlayerTest, SpecialKeyWithScanCode27IsNoEscInThePause) {
    StartInMusic({"A.MOD"});
    Press({Down, Space});
    // Alt-[ comes as 0 and scan code 0x1B: it fills one step of the first pause, as any
    // other key, and the ring goes on to a second run.
    dos::PushKey(CtrlP);
    dos::PushKey(Special(0x1B));
    for (int i = 1; i < KeysPerPause; ++i) dos::PushKey(Ordinary('x'));
    dos::PushKey(Esc);
    while (dos::PendingKeys() > 0 && !dos::KeyQueueRanDry()) HandleKey();
    EXPECT_EQ(Runs().size(), 2u);
}

TEST_F(PlayerTest, RingGoesOnWithAPlayerThatCannotStart) {
    WriteConfig("C:\\BIN\\MISSING /q\r\nC:\\BIN\\REC /q\r\n");
    StartInMusic({"A.MOD"});
    Press({Down, Space});
    const std::vector<dos::Cell> before = qtest::Snapshot();
    PlayInTurn(3);
    EXPECT_TRUE(qtest::SameScreen(qtest::Snapshot(), before));
    // The second configuration plays: so nothing was recorded by the first.
    EXPECT_TRUE(Runs().empty());
    Press({Special(dos::scan::F1 + 1)});
    PlayInTurn(1);
    EXPECT_EQ(Runs().size(), 1u);
}

TEST_F(PlayerTest, FunctionKeysChooseAndRedrawTheConfiguration) {
    WriteConfig("C:\\BIN\\ONE\r\nC:\\BIN\\TWO  -x y\r\nC:\\BIN\\THREE z\r\n");
    StartInMusic({"A.MOD"});
    EXPECT_EQ(qtest::RowSpan(23, 27, 54), " Current Configuration (#1) ");
    // The redraw writes no blank after ')': that column keeps what it had.
    dos::PutCell(54, 23, 'X', 0x07);
    WriteAt(3, 24, "scribbled over", 7, 0);
    Press({Special(dos::scan::F1 + 1)});
    EXPECT_EQ(CurrentConfig, 2);
    EXPECT_EQ(qtest::RowSpan(23, 27, 54), " Current Configuration (#2)X");
    EXPECT_EQ(qtest::ForeAt(27, 23), 7);
    EXPECT_EQ(qtest::BackAt(27, 23), 4);
    EXPECT_EQ(qtest::Trimmed(qtest::RowSpan(24, 3, 79)), " C:\\BIN\\TWO  -x y");
    EXPECT_EQ(qtest::ForeAt(4, 24), 14);

    // F5 with three configurations: nothing changes, the display is drawn again.
    WriteAt(27, 23, "scribbled over", 7, 0);
    WriteAt(3, 24, "scribbled over", 7, 0);
    Press({Special(dos::scan::F1 + 4)});
    EXPECT_EQ(CurrentConfig, 2);
    EXPECT_EQ(qtest::RowSpan(23, 27, 53), " Current Configuration (#2)");
    EXPECT_EQ(qtest::Trimmed(qtest::RowSpan(24, 3, 79)), " C:\\BIN\\TWO  -x y");

    // A configuration without arguments: its command and one blank.
    Press({Special(dos::scan::F1)});
    EXPECT_EQ(qtest::RowSpan(24, 3, 14), " C:\\BIN\\ONE ");
    EXPECT_EQ(CurrentConfig, 1);
}

// Host names that are no DOS names: they appear under their aliases, and the player gets
// each host path as one exact argument, never through a shell.
TEST_F(PlayerTest, HostileNamesReachThePlayerExactly) {
    const char* const names[] = {"my song.mod", "it's \"live\".mod", "a;b.mod",
                                 "$HOME.mod",   "-rf.mod",           "`x`.mod"};
    for (const char* name : names) MakeTree({{std::string("c/MUSIC/") + name, 10}});
    ASSERT_TRUE(Start({}, "c/MUSIC"));
    Press({AltT});
    ASSERT_EQ(TagCount, 6);
    PlayInTurn(6);
    std::vector<std::string> played;
    for (const PlayerRun& run : Runs()) {
        ASSERT_EQ(run.size(), 3u);
        played.push_back(run[2]);
    }
    std::vector<std::string> expected;
    for (const char* name : names) expected.push_back(MusicHost(name));
    std::sort(played.begin(), played.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(played, expected);
}

// Through quorvel-play, the list file's DOS paths come back as the host paths.
TEST_F(PlayerTest, QuorvelPlayTurnsTheListIntoHostPaths) {
    const std::string play = std::string(QUORVEL_BUILD_DIR) + "/quorvel-play";
    if (!std::filesystem::exists(play)) GTEST_SKIP() << play << " is not built";
    std::filesystem::create_symlink(play, Host("c/BIN/QP"));
    WriteConfig("C:\\BIN\\QP C:\\BIN\\REC --opt\r\n");
    StartInMusic({"a b.mod", "$x;.mod", "PLAIN.MOD"});
    Press({AltT, AltP});
    std::vector<PlayerRun> runs = Runs();
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].size(), 4u);
    EXPECT_EQ(runs[0][0], "--opt");
    std::vector<std::string> files(runs[0].begin() + 1, runs[0].end());
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected{MusicHost("$x;.mod"), MusicHost("PLAIN.MOD"),
                                      MusicHost("a b.mod")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
}

// The shell's runtime keeps a DOS name with its file for the whole session, so after
// LONGNA~1.MOD is deleted LONGNA~2.MOD is still longname2.mod, though a fresh listing would
// number it 1. quorvel-play is told what the list's names mean and plays that file; the
// exit leaves nothing of the run beside the program.
TEST_F(PlayerTest, QuorvelPlayPlaysTheFilesTheShellMeans) {
    const std::string play = std::string(QUORVEL_BUILD_DIR) + "/quorvel-play";
    if (!std::filesystem::exists(play)) GTEST_SKIP() << play << " is not built";
    std::filesystem::create_symlink(play, Host("c/BIN/QP"));
    WriteConfig("C:\\BIN\\QP C:\\BIN\\REC\r\n");
    StartInMusic({"longname1.mod", "longname2.mod", "longname3.mod"});
    const auto besideProgram = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Host("c/QUORVEL")))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = besideProgram();
    Press({Down});
    ASSERT_EQ(EntryTable[CursorIndex].Name, "LONGNA~1.MOD");
    Type("dy");
    ASSERT_FALSE(HostExists("c/MUSIC/longname1.mod"));
    Press({Special(dos::scan::Home), Down});
    ASSERT_EQ(EntryTable[CursorIndex].Name, "LONGNA~2.MOD");
    Press({Space, AltP});
    EXPECT_EQ(Runs(), std::vector<PlayerRun>{{MusicHost("longname2.mod")}});
    ExitShell();
    EXPECT_EQ(besideProgram(), before);
}

}  // namespace
