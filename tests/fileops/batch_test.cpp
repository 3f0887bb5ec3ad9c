// The tagged copy (Alt-C), move (Alt-M) and delete (Alt-D) on the headless shell: the
// boxes and texts of a run, the early ends that put the screen back, the overwrite question,
// Esc and other keys between files, the space notice, the panel after a move or delete, and
// faults in the middle of a run (a full disk, a file that vanished, a read-only medium).
#include <sys/mount.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/faults.h"
#include "dos/keyboard.h"
#include "fileops/fileops.h"
#include "panel/panel.h"
#include "screen_checks.h"
#include "shell/globals.h"
#include "support/fixture.h"

namespace {

using dos::KeyCode;
using dos::Ordinary;
using dos::Special;
using qtest::BackAt;
using qtest::CharAt;
using qtest::ExpectBox;
using qtest::ExpectLine;
using qtest::RowSpan;
using qtest::TopLeft;
using qtest::Trimmed;

constexpr KeyCode Enter = dos::key::Enter;
constexpr KeyCode Esc = dos::key::Esc;
constexpr KeyCode Down = Special(dos::scan::Down);
constexpr KeyCode AltC = Special(dos::scan::AltC);
constexpr KeyCode AltM = Special(dos::scan::AltM);
constexpr KeyCode AltD = Special(dos::scan::AltD);
constexpr KeyCode AltT = Special(dos::scan::AltT);

class BatchTest : public qtest::ShellTest {
  protected:
    // C:\MUSIC\ holds a subdirectory and the files given; the panel opens on it with every
    // file tagged (Alt-T).
    void StartTagged(std::initializer_list<qtest::TreeItem> files) {
        MakeTree({{"c/MUSIC/SUB/"}, {"d/OUT/"}});
        MakeTree(files);
        ASSERT_TRUE(Start({}, "c/MUSIC"));
        Press({AltT});
        ASSERT_EQ(CurrentDir, "C:\\MUSIC\\");
    }

    // One tagged command: 'y' at "Continue?", for copy and move the destination and Enter,
    // then the keys that wait in the keyboard while the run goes on.
    void RunBatch(KeyCode command, std::string_view destination,
                  const std::vector<KeyCode>& during = {}) {
        dos::PushKey(command);
        dos::PushText("y");
        if (command != AltD) {
            dos::PushText(destination);
            dos::PushKey(Enter);
        }
        for (KeyCode k : during) dos::PushKey(k);
        Press({});
    }

    std::vector<std::string> TaggedNames() const {
        std::vector<std::string> names;
        for (int i = 1; i <= EntryCount; ++i)
            if (EntryTable[i].Tagged) names.push_back(EntryTable[i].Name.Str());
        return names;
    }

    // The panel after a tagged move or delete: first page, bar on the first entry, and
    // TagCount telling the truth.
    void ExpectPanelOnFirstEntry() {
        EXPECT_EQ(PageTop, 1);
        EXPECT_EQ(CursorIndex, 1);
        EXPECT_EQ(BarX, ColumnX[1]);
        EXPECT_EQ(BarY, PanelTopRow + 1);
        EXPECT_EQ(BackAt(BarX, BarY), 3) << "the bar is drawn on the first slot";
        EXPECT_EQ(TagCount, static_cast<int>(TaggedNames().size()));
        EXPECT_FALSE(DialogBuffer.InUse);
    }
};

// ---- The boxes of a run -------------------------------------------------------------------

TEST_F(BatchTest, ConfirmationBoxesOfTheThreeCommands) {
    ASSERT_TRUE(Start());
    struct Case {
        int x1, y1, x2;
        const char* text;
    } cases[] = {
        {18, 11, 64, "You have chosen to COPY ALL TAGGED FILES."},
        {18, 11, 64, "You have chosen to MOVE ALL TAGGED FILES."},
        {19, 12, 63, "You have chosen to DELETE ALL TAGGED FILES."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dos::PushText("n");
        EXPECT_FALSE(BatchConfirm(c.x1, c.y1, c.x2, c.text));
        ExpectBox(c.x1, c.y1, c.x2, c.y1 + 3, 15);
        ExpectLine(c.y1 + 1, c.x1, c.x2, c.text, 12);
        ExpectLine(c.y1 + 2, c.x1, c.x2, "Continue?", 14);
    }
    dos::PushText("Y");
    EXPECT_TRUE(BatchConfirm(18, 11, 64, "x"));
    ExpectBox(18, 11, 64, 14, 15);  // drawn again at rest, the same cells
}

TEST_F(BatchTest, ProgressBoxesNameTheFileInHand) {
    ASSERT_TRUE(Start());
    DestPath = "D:\\OUT\\";
    BatchProgress("Moving file:");
    ShowBatchFile("SONG.MOD");
    ExpectBox(5, 15, 76, 21, 3);
    ExpectLine(16, 5, 76, "Hit ESC at anytime to abort.", 14);
    ExpectLine(17, 5, 76, "Moving file:", 10);
    ExpectLine(18, 5, 76, "SONG.MOD", 15);
    ExpectLine(19, 5, 76, "to", 12);
    ExpectLine(20, 5, 76, "D:\\OUT\\SONG.MOD", 15);
    ShowBatchFile("A.MOD");  // the next file replaces the names, not the box
    ExpectLine(18, 5, 76, "A.MOD", 15);
    ExpectLine(20, 5, 76, "D:\\OUT\\A.MOD", 15);

    DeleteProgress();
    ShowDeleteFile("C:\\MUSIC\\SONG.MOD");
    ExpectBox(5, 16, 76, 20, 3);
    ExpectLine(17, 5, 76, "Hit ESC at anytime to abort.", 14);
    ExpectLine(18, 5, 76, "Deleting file:", 9);
    ExpectLine(19, 5, 76, "C:\\MUSIC\\SONG.MOD", 15);
}

// The "to" line names the file as it will be in the target: where the source's alias
// (MYSONG~1.MOD) is another long name's there, the name the copy gets, or the name of the
// file it replaces there, as the overwrite question does.
TEST_F(BatchTest, TheProgressBoxNamesTheFileAsItWillBeInTheTarget) {
    struct Case {
        const char* What;
        std::vector<qtest::TreeItem> There;
        const char* To;
    } cases[] = {
        {"a new file", {{"d/OUT/My song x.mod", 3}}, "D:\\OUT\\MYSONG~2.MOD"},
        {"a file replaced",
         {{"d/OUT/My song x.mod", 3}, {"d/OUT/My song.mod", 4}},
         "D:\\OUT\\MYSONG~2.MOD"},
        {"the same alias there", {{"d/OUT/My song.mod", 4}}, "D:\\OUT\\MYSONG~1.MOD"},
    };
    for (const Case& c : cases) {
        for (KeyCode command : {AltC, AltM}) {
            SCOPED_TRACE(std::string(c.What) + (command == AltC ? ", Alt-C" : ", Alt-M"));
            std::filesystem::remove_all(Host("d/OUT"));
            StartTagged({{"c/MUSIC/My song.mod", 1}});
            MakeTree(c.There);
            ASSERT_EQ(TaggedNames(), std::vector<std::string>{"MYSONG~1.MOD"});
            std::string to;
            dos::faults::MoveAcrossFileSystems();  // the move copies, and reads its source
            dos::faults::BeforeCall(dos::faults::Call::Read, 1,
                                    [&to] { to = Trimmed(RowSpan(20, 6, 75)); });
            RunBatch(command, "D:\\OUT", {Ordinary('y')});  // y: replace the file met
            dos::faults::Reset();
            to.erase(0, to.find_first_not_of(' '));
            EXPECT_EQ(to, c.To);
            EXPECT_EQ(ReadHostFile("d/OUT/My song.mod").size(), 1u);
        }
    }
}

TEST_F(BatchTest, OverwritePromptLooksAndTakesOnlyNOrY) {
    ASSERT_TRUE(Start());
    std::vector<dos::Cell> before = qtest::Snapshot();
    // Esc, Enter, other letters and special keys whose scan codes are 'N' and 'Y' are ignored.
    dos::PushKeys({Esc, Enter, Ordinary('x'), Special('N'), Special('Y'), Ordinary('n')});
    EXPECT_FALSE(BatchOverwritePrompt("D:\\OUT\\A.MOD"));
    EXPECT_EQ(dos::PendingKeys(), 0u);
    EXPECT_TRUE(qtest::SameScreen(before, qtest::Snapshot())) << "its rectangle is put back";
    dos::PushText("y");
    EXPECT_TRUE(BatchOverwritePrompt("D:\\OUT\\A.MOD"));
    dos::PushText("Y");
    EXPECT_TRUE(BatchOverwritePrompt("D:\\OUT\\A.MOD"));
    dos::PushText("N");
    EXPECT_FALSE(BatchOverwritePrompt("D:\\OUT\\A.MOD"));

    DrawOverwritePrompt("D:\\OUT\\A.MOD");
    ExpectBox(5, 12, 75, 16, 14);
    ExpectLine(13, 5, 75, "The file:", 15);
    ExpectLine(14, 5, 75, "D:\\OUT\\A.MOD", 14);
    ExpectLine(15, 5, 75, "exists.  Overwrite?", 15);
}

TEST_F(BatchTest, NoticesInARunPutBackTheirOwnRectangle) {
    ASSERT_TRUE(Start());
    DestPath = "D:\\OUT\\";
    BatchProgress("Copying file:");
    ShowBatchFile("LONGNAME.MOD");
    std::vector<dos::Cell> before = qtest::Snapshot();
    for (const char* text : {"Copy failed.", "Move failed.", "Delete failed.", "Path too long."}) {
        SCOPED_TRACE(text);
        dos::PushText("k");  // the notice goes at the first key
        FailureNoticeInRun(text);
        EXPECT_EQ(dos::PendingKeys(), 0u);
        EXPECT_TRUE(qtest::SameScreen(before, qtest::Snapshot()));
    }
    SpaceNoticeInRun();  // held for its time, with no key
    EXPECT_TRUE(qtest::SameScreen(before, qtest::Snapshot()));
    EXPECT_FALSE(NoticeBuffer.InUse);
}

// ---- Early ends ---------------------------------------------------------------------------

TEST_F(BatchTest, RefusalAndEarlyEndsPutTheScreenBackAndTouchNothing) {
    StartTagged({{"c/MUSIC/A.MOD", 10}, {"c/MUSIC/B.MOD", 20}});
    std::vector<dos::Cell> before = qtest::Snapshot();
    struct Case {
        const char* what;
        std::vector<KeyCode> keys;
    } cases[] = {
        {"n at Continue?", {Ordinary('n')}},
        {"Esc at Continue?", {Esc}},
        {"Enter at Continue?", {Enter}},
        {"Esc in the field", {Ordinary('y'), Ordinary('d'), Esc}},
        {"a directory that does not exist",
         {Ordinary('y'), Ordinary('D'), Ordinary(':'), Ordinary('\\'), Ordinary('N'), Enter}},
        {"the current directory",
         {Ordinary('y'), Ordinary('c'), Ordinary(':'), Ordinary('\\'), Ordinary('m'), Ordinary('u'),
          Ordinary('s'), Ordinary('i'), Ordinary('c'), Enter}},
    };
    for (KeyCode command : {AltC, AltM, AltD}) {
        for (const Case& c : cases) {
            bool asksDestination = c.keys.size() > 1;
            if (command == AltD && asksDestination) continue;
            SCOPED_TRACE(std::string(c.what) + " after scan code " + std::to_string(command.Code));
            dos::PushKey(command);
            for (KeyCode k : c.keys) dos::PushKey(k);
            Press({});
            EXPECT_TRUE(qtest::SameScreen(before, qtest::Snapshot()));
            EXPECT_FALSE(DialogBuffer.InUse);
            EXPECT_TRUE(HostExists("c/MUSIC/A.MOD") && HostExists("c/MUSIC/B.MOD"));
            EXPECT_FALSE(HostExists("d/OUT/A.MOD"));
            EXPECT_EQ(TagCount, 2);
        }
    }
}

TEST_F(BatchTest, WithNoFileTaggedTheCommandsDoNothing) {
    MakeTree({{"c/MUSIC/SUB/"}, {"c/MUSIC/A.MOD", 10}, {"d/OUT/"}});
    ASSERT_TRUE(Start({}, "c/MUSIC"));
    ASSERT_EQ(TagCount, 0);
    std::vector<dos::Cell> before = qtest::Snapshot();
    for (KeyCode command : {AltC, AltM, AltD}) {
        SCOPED_TRACE(command.Code);
        Press({command});  // a command that asked would find no key
        EXPECT_TRUE(qtest::SameScreen(before, qtest::Snapshot()));
        EXPECT_FALSE(RedrawFrames);
        EXPECT_TRUE(HostExists("c/MUSIC/A.MOD"));
    }
}

// ---- Copy ---------------------------------------------------------------------------------

TEST_F(BatchTest, CopyCopiesTheTaggedFilesAndLeavesThePanelAsItWas) {
    MakeTree({{"c/MUSIC/SUB/"},
              {"d/OUT/"},
              {"c/MUSIC/A.MOD", 100},
              {"c/MUSIC/B.MOD", 200},
              {"c/MUSIC/C.MOD", 300}});
    ASSERT_TRUE(Start({}, "c/MUSIC"));
    // Tag A and C: the bar starts on "..", Space steps over the directories.
    Press({Ordinary(' '), Ordinary(' '), Ordinary(' '), Down, Ordinary(' ')});
    ASSERT_EQ(TaggedNames(), (std::vector<std::string>{"A.MOD", "C.MOD"}));
    std::vector<dos::Cell> before = qtest::Snapshot();
    int32_t cursor = CursorIndex;

    RunBatch(AltC, "d:\\out");

    EXPECT_EQ(ReadHostFile("d/OUT/A.MOD"), ReadHostFile("c/MUSIC/A.MOD"));
    EXPECT_EQ(ReadHostFile("d/OUT/C.MOD"), ReadHostFile("c/MUSIC/C.MOD"));
    EXPECT_FALSE(HostExists("d/OUT/B.MOD"));
    EXPECT_TRUE(qtest::SameScreen(before, qtest::Snapshot()));
    EXPECT_EQ(CursorIndex, cursor);
    EXPECT_EQ(TaggedNames(), (std::vector<std::string>{"A.MOD", "C.MOD"}));
    EXPECT_EQ(TagCount, 2);
    EXPECT_EQ(DestPath, "D:\\OUT\\");
}

TEST_F(BatchTest, CopyAsksAboutEachExistingTargetAndKeysWaitingAreTakenOnePerFile) {
    StartTagged({{"c/MUSIC/A.MOD", 10}, {"c/MUSIC/B.MOD", 20}, {"c/MUSIC/C.MOD", 30}});
    WriteHostFile("d/OUT/A.MOD", "old A");
    MakeTree({{"d/OUT/C.MOD", 5, qtest::ReadOnly}});  // a read-only target is replaced too

    RunBatch(AltC, "D:\\OUT",
             {Esc, Enter, Ordinary('x'), Ordinary('N'),  // A: only N or Y answers
              Ordinary('a'),                             // read after A
              Ordinary('b'),                             // read after B
              Ordinary('y')});                           // C: replace
    EXPECT_EQ(ReadHostFile("d/OUT/A.MOD"), "old A");
    EXPECT_EQ(ReadHostFile("d/OUT/B.MOD"), ReadHostFile("c/MUSIC/B.MOD"));
    EXPECT_EQ(ReadHostFile("d/OUT/C.MOD"), ReadHostFile("c/MUSIC/C.MOD"));
    EXPECT_EQ(TagCount, 3);
}

TEST_F(BatchTest, EscBetweenFilesStopsAfterTheFileInHand) {
    struct Case {
        std::vector<KeyCode> during;
        std::vector<bool> copied;  // A, B, C
    } cases[] = {
        {{Esc}, {true, false, false}},
        {{Ordinary('x'), Esc}, {true, true, false}},
        {{Ordinary('x'), Ordinary('z'), Esc}, {true, true, true}},
    };
    StartTagged({{"c/MUSIC/A.MOD", 10}, {"c/MUSIC/B.MOD", 20}, {"c/MUSIC/C.MOD", 30}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.during.size());
        std::filesystem::remove_all(Host("d/OUT"));
        MakeTree({{"d/OUT/"}});
        dos::PushKeys({AltC, Ordinary('y')});
        dos::PushText("D:\\OUT");
        dos::PushKey(Enter);
        for (KeyCode k : c.during) dos::PushKey(k);
        Press({});
        EXPECT_EQ(HostExists("d/OUT/A.MOD"), c.copied[0]);
        EXPECT_EQ(HostExists("d/OUT/B.MOD"), c.copied[1]);
        EXPECT_EQ(HostExists("d/OUT/C.MOD"), c.copied[2]);
    }
}

TEST_F(BatchTest, CopyToAFullDriveSkipsOnlyTheFileThatDoesNotFit) {
    StartTagged({{"c/MUSIC/A.MOD", 100}, {"c/MUSIC/BIG.MOD", 5000}, {"c/MUSIC/C.MOD", 300}});
    WriteHostFile("e/BIG.MOD", "old");  // no room: not even the overwrite question is asked
    RunBatch(AltC, "E:\\");
    EXPECT_TRUE(HostExists("e/A.MOD"));
    EXPECT_EQ(ReadHostFile("e/BIG.MOD"), "old");
    EXPECT_TRUE(HostExists("e/C.MOD"));
}

// ---- Move ---------------------------------------------------------------------------------

TEST_F(BatchTest, MoveTakesTheFilesAwayAndRebuildsThePanelOnTheFirstEntry) {
    StartTagged({{"c/MUSIC/A.MOD", 10, qtest::ReadOnly}, {"c/MUSIC/B.MOD", 20}});
    std::string a = ReadHostFile("c/MUSIC/A.MOD");
    RunBatch(AltM, "D:\\OUT\\");
    EXPECT_EQ(ReadHostFile("d/OUT/A.MOD"), a);
    EXPECT_TRUE(HostExists("d/OUT/B.MOD"));
    EXPECT_FALSE(HostExists("c/MUSIC/A.MOD") || HostExists("c/MUSIC/B.MOD"));
    EXPECT_TRUE(HostReadOnly("d/OUT/A.MOD"));
    EXPECT_EQ(EntryCount, 2);  // "..", SUB
    EXPECT_EQ(TagCount, 0);
    ExpectPanelOnFirstEntry();
    // The panel frames are drawn again over the boxes of the run, and nothing of them is left.
    EXPECT_FALSE(RedrawFrames);
    for (int x : {2, 28, 54}) EXPECT_EQ(CharAt(x, 6), TopLeft) << x;
    for (int y = 7; y <= 20; ++y) {
        EXPECT_EQ(Trimmed(RowSpan(y, 29, 52)), "") << y;
        EXPECT_EQ(Trimmed(RowSpan(y, 55, 78)), "") << y;
    }
}

TEST_F(BatchTest, MoveKeepsDeclinedAndSkippedFilesTagged) {
    StartTagged({{"c/MUSIC/A.MOD", 100},
                 {"c/MUSIC/B.MOD", 5000},
                 {"c/MUSIC/C.MOD", 300},
                 {"c/MUSIC/D.MOD", 400}});
    WriteHostFile("e/A.MOD", "old");
    // A: declined; B: no room on E: (its notice takes a waiting key); C: moved; Esc after C
    // leaves D.
    RunBatch(AltM, "E:\\", {Ordinary('n'), Ordinary('x'), Ordinary('h'), Ordinary('x'), Esc});
    EXPECT_EQ(ReadHostFile("e/A.MOD"), "old");
    EXPECT_FALSE(HostExists("e/B.MOD"));
    EXPECT_TRUE(HostExists("e/C.MOD"));
    EXPECT_FALSE(HostExists("c/MUSIC/C.MOD"));
    EXPECT_EQ(TaggedNames(), (std::vector<std::string>{"A.MOD", "B.MOD", "D.MOD"}));
    ExpectPanelOnFirstEntry();
}

TEST_F(BatchTest, MoveWithinOneDriveNeverAsksForRoom) {
    MakeTree({{"e/SRC/BIG.MOD", 9000}, {"e/OUT/"}});  // E: reports 4096 bytes free
    ASSERT_TRUE(Start({}, "e/SRC"));
    Press({AltT});
    RunBatch(AltM, "E:\\OUT");
    EXPECT_TRUE(HostExists("e/OUT/BIG.MOD"));
    EXPECT_FALSE(HostExists("e/SRC/BIG.MOD"));
    EXPECT_FALSE(NoRoom);
}

// Case twins meet in the target: A.MOD replaces the old a.mod there (yes), A.mod is moved
// under its own name, and a.mod then meets the file A.MOD became. Replacing that would lose
// A.MOD, whose source is gone, so that move fails and a.mod stays, yes or no.
TEST_F(BatchTest, MoveNeverReplacesAFileThatTheRunMovedThere) {
    for (bool across : {false, true}) {
        SCOPED_TRACE(across ? "across file systems" : "by rename");
        StartTagged({{"c/MUSIC/A.MOD", 1}, {"c/MUSIC/A.mod", 2}, {"c/MUSIC/a.mod", 3}});
        WriteHostFile("d/OUT/a.mod", "old");
        if (across) dos::faults::MoveAcrossFileSystems();
        // Yes to A.MOD's question, a key for the look between each two files, yes to a.mod's.
        RunBatch(AltM, "D:\\OUT",
                 {Ordinary('y'), Ordinary('x'), Ordinary('x'), Ordinary('y'), Ordinary('x')});
        dos::faults::Reset();
        EXPECT_EQ(ReadHostFile("d/OUT/a.mod"), "a");
        EXPECT_EQ(ReadHostFile("d/OUT/A.mod"), "ab");
        EXPECT_EQ(ReadHostFile("c/MUSIC/a.mod"), "abc");
        EXPECT_EQ(TaggedNames(), std::vector<std::string>{"A~2.MOD"});
        std::filesystem::remove_all(Host("c/MUSIC"));
        std::filesystem::remove_all(Host("d/OUT"));
    }
}

TEST_F(BatchTest, MoveFromALaterPageReturnsToTheFirstPage) {
    std::vector<qtest::TreeItem> files = {{"c/MUSIC/"}, {"d/OUT/"}};
    for (int i = 0; i < 60; ++i) files.push_back({"c/MUSIC/F" + std::to_string(100 + i), 1});
    MakeTree(files);
    ASSERT_TRUE(Start({}, "c/MUSIC"));
    Press({Special(dos::scan::End), Ordinary(' ')});  // tag the last file, F159
    ASSERT_GT(PageTop, 1);
    RunBatch(AltM, "D:\\OUT");
    EXPECT_TRUE(HostExists("d/OUT/F159"));
    EXPECT_EQ(EntryCount, 60);
    ExpectPanelOnFirstEntry();
}

// ---- Delete -------------------------------------------------------------------------------

TEST_F(BatchTest, DeleteErasesTaggedFilesReadOnlyOnesToo) {
    StartTagged(
        {{"c/MUSIC/A.MOD", 10, qtest::ReadOnly}, {"c/MUSIC/B.MOD", 20}, {"c/MUSIC/KEEP.TXT", 5}});
    Press({Special(dos::scan::End), Ordinary(' ')});  // KEEP.TXT untagged
    ASSERT_EQ(TagCount, 2);
    RunBatch(AltD, "");
    EXPECT_FALSE(HostExists("c/MUSIC/A.MOD") || HostExists("c/MUSIC/B.MOD"));
    EXPECT_TRUE(HostExists("c/MUSIC/KEEP.TXT"));
    EXPECT_TRUE(HostExists("c/MUSIC/SUB")) << "subdirectories are never erased";
    EXPECT_EQ(TagCount, 0);
    ExpectPanelOnFirstEntry();
}

TEST_F(BatchTest, EscDuringDeleteLeavesTheRestInPlaceAndTagged) {
    StartTagged({{"c/MUSIC/A.MOD", 10}, {"c/MUSIC/B.MOD", 20}, {"c/MUSIC/C.MOD", 30}});
    RunBatch(AltD, "", {Ordinary('q'), Esc});
    EXPECT_FALSE(HostExists("c/MUSIC/A.MOD") || HostExists("c/MUSIC/B.MOD"));
    EXPECT_TRUE(HostExists("c/MUSIC/C.MOD"));
    EXPECT_EQ(TaggedNames(), (std::vector<std::string>{"C.MOD"}));
    ExpectPanelOnFirstEntry();
}

// ---- A rebuilt list without files -----------------------------------------------------------

TEST_F(BatchTest, TagsHiddenByTheMaskAreNotHandled) {
    StartTagged({{"c/MUSIC/A.MOD", 10}, {"c/MUSIC/B.MOD", 20}});
    // The mask hides every tagged file while TagCount still counts them.
    FileMask = "*.XYZ";
    ReadAndDrawPage();
    ASSERT_EQ(TagCount, 2);
    std::vector<dos::Cell> before = qtest::Snapshot();
    RunBatch(AltC, "D:\\OUT");
    EXPECT_TRUE(qtest::SameScreen(before, qtest::Snapshot()));
    EXPECT_EQ(TagCount, 0);
    for (KeyCode command : {AltM, AltD}) {
        TagCount = 2;
        RunBatch(command, "D:\\OUT");
        EXPECT_TRUE(HostExists("c/MUSIC/A.MOD") && HostExists("c/MUSIC/B.MOD"));
        EXPECT_EQ(TagCount, 0);
        EXPECT_EQ(CursorIndex, 1);  // "..", SUB: rebuilt with the bar on the first entry
    }
    EXPECT_FALSE(HostExists("d/OUT/A.MOD"));
}

// ---- Faults in the middle of a run ------------------------------------------------------------

TEST_F(BatchTest, DiskFillingUpDuringABatchLosesNothing) {
    StartTagged({{"c/MUSIC/A.MOD", 100}, {"c/MUSIC/B.MOD", 5000}, {"c/MUSIC/C.MOD", 200}});
    std::string b = ReadHostFile("c/MUSIC/B.MOD");
    dos::faults::FailWriteAfterBytes(1000);
    RunBatch(AltC, "D:\\OUT");
    EXPECT_TRUE(HostExists("d/OUT/A.MOD"));
    EXPECT_TRUE(HostExists("d/OUT/C.MOD")) << "the run goes on after the failed file";
    EXPECT_EQ(ReadHostFile("c/MUSIC/B.MOD"), b);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(Host("d/OUT")))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"A.MOD", "C.MOD"})) << "no partial target";
    EXPECT_EQ(TagCount, 3);
}

class EachBatchCommand : public BatchTest, public ::testing::WithParamInterface<KeyCode> {};

TEST_P(EachBatchCommand, AFileThatVanishedBeforeItsTurnIsSkipped) {
    KeyCode command = GetParam();
    StartTagged({{"c/MUSIC/A.MOD", 10}, {"c/MUSIC/B.MOD", 20}, {"c/MUSIC/C.MOD", 30}});
    std::filesystem::remove(Host("c/MUSIC/B.MOD"));
    // Copy and move show a notice for B, which takes the 'h', so the Esc stops the run after
    // B; the delete has nothing to say about a file that is gone, and stops after C.
    RunBatch(command, "D:\\OUT", {Ordinary('x'), Ordinary('h'), Esc});
    bool erasing = command != AltC;
    bool noticeForB = command != AltD;
    EXPECT_EQ(HostExists("c/MUSIC/A.MOD"), !erasing);
    EXPECT_EQ(HostExists("c/MUSIC/C.MOD"), !erasing || noticeForB);
    EXPECT_EQ(HostExists("d/OUT/C.MOD"), false);
    EXPECT_FALSE(HostExists("d/OUT/B.MOD") || HostExists("c/MUSIC/B.MOD"));
}

// Files that cannot be copied or moved (gone before their turn) each get a notice; an Esc that
// ends one ends the run.
class EachTransferCommand : public BatchTest, public ::testing::WithParamInterface<KeyCode> {};

TEST_P(EachTransferCommand, EscThatEndsAFailureNoticeEndsTheRun) {
    StartTagged({{"c/MUSIC/A.MOD", 10}, {"c/MUSIC/B.MOD", 20}, {"c/MUSIC/C.MOD", 30}});
    std::filesystem::remove(Host("c/MUSIC/A.MOD"));
    std::filesystem::remove(Host("c/MUSIC/B.MOD"));
    RunBatch(GetParam(), "D:\\OUT", {Esc});
    EXPECT_FALSE(HostExists("d/OUT/C.MOD"));
    EXPECT_TRUE(HostExists("c/MUSIC/C.MOD"));
}

INSTANTIATE_TEST_SUITE_P(CopyMove, EachTransferCommand, ::testing::Values(AltC, AltM));

// In a directory whose path leaves no room for a full 8.3 name, the tagged file's path would
// be cut to the path of another file (ABCDEFGH.MOD to ABCDE); the file is skipped instead.
TEST_P(EachBatchCommand, AFileWhosePathDoesNotFitIsSkippedAndNoOtherFileIsTouched) {
    KeyCode command = GetParam();
    std::string deep = "c";
    for (int i = 0; i < 19; ++i) deep += "/DIRNAME" + std::to_string(i % 10) + ".EXT";
    MakeTree({{deep + "/ABCDE", 7}, {deep + "/ABCDEFGH.MOD", 10}, {"d/OUT/"}});
    ASSERT_TRUE(Start({}, deep));
    ASSERT_EQ(CurrentDir.Length(), 250u);
    Press({Special(dos::scan::End), Ordinary(' ')});  // tag ABCDEFGH.MOD only
    ASSERT_EQ(TaggedNames(), (std::vector<std::string>{"ABCDEFGH.MOD"}));
    RunBatch(command, "D:\\OUT", {Ordinary('k')});  // the notice goes at the key
    EXPECT_EQ(ReadHostFile(deep + "/ABCDE"), std::string("abcdefg"));
    EXPECT_TRUE(HostExists(deep + "/ABCDEFGH.MOD"));
    EXPECT_FALSE(HostExists("d/OUT/ABCDEFGH.MOD"));
    EXPECT_EQ(TagCount, 1);
}

// "long name a.mod", "long name b.mod" and "long name c.mod" are LONGNA~1.MOD to
// LONGNA~3.MOD. Files leave the directory one by one during a move or delete, and each of the
// others keeps its alias meanwhile: were they numbered down, the file handled next by its
// name would be another one (b's LONGNA~2.MOD would be c). Afterwards the tags mark the files
// that stayed tagged, and no file that took over a name.
TEST_P(EachBatchCommand, FilesLeavingDuringARunDoNotPassTheirAliasesOn) {
    KeyCode command = GetParam();
    struct Case {
        int count;  // the first files of a, b, c are tagged
        std::vector<KeyCode> during;
        std::vector<std::string> left;    // host names in the source afterwards
        std::vector<std::string> tagged;  // tagged entries afterwards
    } cases[] = {
        {2, {}, {"long name c.mod"}, {}},
        {1, {}, {"long name b.mod", "long name c.mod"}, {}},
        {2, {Esc}, {"long name b.mod", "long name c.mod"}, {"LONGNA~2.MOD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " tagged, " + std::to_string(c.during.size()));
        std::filesystem::remove_all(Host("c/MUSIC"));
        std::filesystem::remove_all(Host("d/OUT"));
        MakeTree({{"c/MUSIC/long name a.mod", 1},
                  {"c/MUSIC/long name b.mod", 2},
                  {"c/MUSIC/long name c.mod", 3},
                  {"d/OUT/"}});
        ASSERT_TRUE(Start({}, "c/MUSIC"));
        Press({Ordinary(' ')});  // from ".." to the first file
        for (int i = 0; i < c.count; ++i) Press({Ordinary(' ')});
        RunBatch(command, "D:\\OUT", c.during);
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(Host("c/MUSIC")))
            left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        if (command == AltC) {
            EXPECT_EQ(left.size(), 3u);
        } else {
            EXPECT_EQ(left, c.left);
            EXPECT_EQ(TaggedNames(), c.tagged);
        }
        for (const char* name : {"long name a.mod", "long name b.mod", "long name c.mod"}) {
            bool handled = std::find(c.left.begin(), c.left.end(), name) == c.left.end();
            EXPECT_EQ(HostExists(std::string("d/OUT/") + name), handled && command != AltD) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CopyMoveDelete, EachBatchCommand, ::testing::Values(AltC, AltM, AltD));

// A tmpfs mounted over a directory of the fixture tree and made read-only after the files
// are in it; nothing on it can be erased or written. Needs permission to mount.
class ReadOnlyMount {
  public:
    bool Mount(const std::string& dir) {
        dir_ = dir;
        mounted_ = mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") == 0;
        return mounted_;
    }
    bool MakeReadOnly() {
        return mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // Detached: the shell under test may still hold the folder open, and a plain unmount
    // would then fail and leave the mount, and the fixture tree under it, behind.
    void Unmount() {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
        mounted_ = false;
    }
    ~ReadOnlyMount() { Unmount(); }

  private:
    std::string dir_;
    bool mounted_ = false;
};

class ReadOnlyMediumTest : public BatchTest {
  protected:
    // D:\RO\ on a read-only tmpfs holding a read-only A.MOD and B.MOD; C:\MUSIC\ holds
    // another B.MOD.
    bool MakeReadOnlyMedium() {
        MakeTree({{"c/MUSIC/"}, {"d/RO/"}});
        if (!medium_.Mount(Host("d/RO"))) return false;
        MakeTree({{"d/RO/A.MOD", 10, qtest::ReadOnly}, {"d/RO/B.MOD", 20}, {"c/MUSIC/B.MOD", 30}});
        return medium_.MakeReadOnly();
    }
    void TearDown() override {
        medium_.Unmount();  // before the tree is removed
        BatchTest::TearDown();
    }
    ReadOnlyMount medium_;
};

TEST_F(ReadOnlyMediumTest, AnOldTargetThatCannotBeErasedStays) {
    if (!MakeReadOnlyMedium()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    std::string b = ReadHostFile("d/RO/B.MOD");
    ASSERT_TRUE(Start({}, "c/MUSIC"));
    Press({AltT});
    RunBatch(AltC, "D:\\RO", {Ordinary('y')});
    EXPECT_EQ(ReadHostFile("d/RO/B.MOD"), b);
    EXPECT_EQ(TagCount, 1);
}

TEST_F(ReadOnlyMediumTest, FilesThatCannotBeErasedStayTaggedAndReadOnly) {
    if (!MakeReadOnlyMedium()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    ASSERT_TRUE(Start({}, "d/RO"));
    Press({AltT});
    ASSERT_EQ(TagCount, 2);
    RunBatch(AltD, "");
    EXPECT_TRUE(HostExists("d/RO/A.MOD") && HostExists("d/RO/B.MOD"));
    EXPECT_EQ(TaggedNames(), (std::vector<std::string>{"A.MOD", "B.MOD"}));
    EXPECT_TRUE(HostReadOnly("d/RO/A.MOD"));
    ExpectPanelOnFirstEntry();
}

}  // namespace
