#include "play/play.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/exec.h"
#include "dos/files.h"
#include "dos/hostlist.h"
#include "dos/paths.h"
#include "support/fixture.h"

namespace {

using Strings = std::vector<std::string>;

const std::string BuildDir = QUORVEL_BUILD_DIR;

TEST(PlayArguments, FilePartIsTheLastArgumentOrTheListOrDashL) {
    struct Case {
        Strings Args;
        std::string Player;
        Strings PlayerArgs;
        std::string File;
        bool FromList;
    };
    const Case cases[] = {
        {{"xmp", "SONG.MOD"}, "xmp", {}, "SONG.MOD", false},
        {{"xmp", "-d", "null", "/m/a b.mod"}, "xmp", {"-d", "null"}, "/m/a b.mod", false},
        {{"sox", "{}", "-n", "stat", "@/q/list.lst"},
         "sox",
         {"{}", "-n", "stat"},
         "/q/list.lst",
         true},
        {{"xmp", "-l", "/m/a.mod"}, "xmp", {}, "/m/a.mod", false},
        {{"xmp", "-q", "-l", "/m/a.mod"}, "xmp", {"-q"}, "/m/a.mod", false},
        {{"xmp", "@"}, "xmp", {}, "@", false},
    };
    for (const Case& c : cases) {
        play::Request request;
        std::string error;
        ASSERT_TRUE(play::ParseArguments(c.Args, &request, &error)) << c.Args.back();
        EXPECT_EQ(request.Player, c.Player);
        EXPECT_EQ(request.Args, c.PlayerArgs) << c.Args.back();
        EXPECT_EQ(request.File, c.File);
        EXPECT_EQ(request.FromList, c.FromList) << c.Args.back();
    }
    for (const Strings& bad : {Strings{}, Strings{"xmp"}, Strings{"xmp", "-l"}, Strings{"", "a"}}) {
        play::Request request;
        std::string error;
        EXPECT_FALSE(play::ParseArguments(bad, &request, &error));
        EXPECT_NE(error.find("usage: quorvel-play"), std::string::npos);
    }
}

TEST(PlayArguments, FilesGoInPlaceOfBracesOrAtTheEnd) {
    play::Request request;
    request.Player = "sox";
    request.Args = {"{}", "-n", "stat"};
    EXPECT_EQ(play::PlayerArgv(request, {"/a", "/b"}), (Strings{"sox", "/a", "/b", "-n", "stat"}));
    request.Args = {"-d", "null"};
    EXPECT_EQ(play::PlayerArgv(request, {"/a"}), (Strings{"sox", "-d", "null", "/a"}));
    request.Args = {"{}", "--then", "{}"};
    EXPECT_EQ(play::PlayerArgv(request, {"/a"}), (Strings{"sox", "/a", "--then", "/a"}));
    request.Args = {"x{}"};
    EXPECT_EQ(play::PlayerArgv(request, {"/a"}), (Strings{"sox", "x{}", "/a"}));
}

TEST(PlayArguments, PlayerIsLookedForOnPathButNeverInTheWorkingDirectory) {
    EXPECT_EQ(play::ProgramCandidates("./xmp", "/bin"), Strings{"./xmp"});
    EXPECT_EQ(play::ProgramCandidates("/usr/bin/xmp", "/bin"), Strings{"/usr/bin/xmp"});
    EXPECT_EQ(play::ProgramCandidates("xmp", ":/usr/bin::/bin:"),
              (Strings{"/usr/bin/xmp", "/bin/xmp"}));
    EXPECT_EQ(play::ProgramCandidates("xmp", nullptr),
              (Strings{"/usr/local/bin/xmp", "/usr/bin/xmp", "/bin/xmp"}));
}

class PlayTest : public qtest::TempDrives {
  protected:
    void SetUp() override {
        TempDrives::SetUp();
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        setenv("PATH", (BuildDir + ":/usr/bin:/bin").c_str(), 1);
        setenv("RECORD_FILE", Host("record").c_str(), 1);
        MakeTree({{"c/QUORVEL/"},
                  {"c/MUSIC/SONG.MOD", 4},
                  {"c/MUSIC/a b;$x\"y 'z'.mod", 5},
                  {"c/MUSIC/-dash.mod", 6}});
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        unsetenv("RECORD_FILE");
        unsetenv("RECORD_EXIT");
        TempDrives::TearDown();
    }

    Strings Recorded() const {
        std::string bytes = ReadHostFile("record");
        Strings args;
        for (size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos;
             start = end + 1)
            args.push_back(bytes.substr(start, end - start));
        return args;
    }

    std::string DosPathOf(std::string_view relative) const {
        std::string dos;
        EXPECT_TRUE(dos::HostToDosPath(Host(relative), &dos)) << relative;
        return dos;
    }

    // Writes a list file of these DOS paths at the DOS path list, as the shell writes it,
    // and its host list as the shell's runtime writes it.
    void WriteList(std::string_view list, const Strings& lines) const {
        dos::TextWriter writer;
        ASSERT_TRUE(writer.Create(list)) << list;
        for (const std::string& line : lines) writer.WriteLine(line);
        writer.WriteLine("");
        ASSERT_TRUE(writer.Close());
        dos::HostListWriter hosts;
        hosts.Create(list);
        for (const std::string& line : lines) hosts.Add(line);
        ASSERT_TRUE(hosts.Close()) << list;
    }

    // Runs quorvel-play as the shell runs its player, standard error caught in a file; with
    // a list path the run hands over that list file's host list.
    int RunPlay(const std::string& tail, std::string_view list = {}) {
        int saved = dup(2);
        int err = open(Host("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        close(err);
        const std::string play = BuildDir + "/quorvel-play";
        int status =
            list.empty() ? dos::RunProgram(play, tail) : dos::RunProgramWithList(play, tail, list);
        dup2(saved, 2);
        close(saved);
        return status;
    }

    std::string oldPath_;
};

TEST_F(PlayTest, PathsAreProtectedFromOptionParsingAndNeverWorkedOut) {
    EXPECT_EQ(play::PlayerPath("-dash.mod"), "./-dash.mod");
    EXPECT_EQ(play::PlayerPath(Host("c/MUSIC/-dash.mod")), Host("c/MUSIC/-dash.mod"));
    EXPECT_EQ(play::PlayerPath("a b;$x.mod"), "a b;$x.mod");
    const std::pair<std::string, bool> paths[] = {
        {"C:\\MUSIC\\SONG.MOD", false}, {"z:\\SONG.MOD", false}, {"/m/SONG.MOD", true},
        {"C:SONG.MOD", true},           {"1:\\SONG.MOD", true},  {"C:", true}};
    for (const auto& [path, host] : paths) {
        std::string error;
        EXPECT_EQ(play::IsHostPath(path, &error), host) << path;
        if (!host) {
            EXPECT_EQ(error,
                      path + " is a DOS path: only the shell knows which host file it means");
        }
    }
}

// A list of host paths, as people write one, needs no host list; the shell's list of DOS
// paths is read through its host list.
TEST_F(PlayTest, ListFileOfHostPathsOrOfTheShellsDosPaths) {
    WriteHostFile("c/QUORVEL/MINE.LST", Host("c/MUSIC/SONG.MOD") + "\n\n-dash.mod\n");
    Strings files;
    std::string error;
    ASSERT_TRUE(play::ReadListFile(Host("c/QUORVEL/MINE.LST"), "", &files, &error));
    EXPECT_EQ(files, (Strings{Host("c/MUSIC/SONG.MOD"), "./-dash.mod"}));

    std::string odd = DosPathOf("c/MUSIC/a b;$x\"y 'z'.mod");
    WriteList("C:\\QUORVEL\\LIST.LST", {"C:\\MUSIC\\SONG.MOD", odd});
    ASSERT_TRUE(play::ReadListFile(Host("c/QUORVEL/LIST.LST"),
                                   dos::HostListPath("C:\\QUORVEL\\LIST.LST"), &files, &error))
        << error;
    EXPECT_EQ(files, (Strings{Host("c/MUSIC/SONG.MOD"), Host("c/MUSIC/a b;$x\"y 'z'.mod")}));

    EXPECT_FALSE(play::ReadListFile(Host("c/QUORVEL/NONE.LST"), "", &files, &error));
    EXPECT_NE(error.find("NONE.LST"), std::string::npos);
}

// The shell's runtime keeps LONGNA~2.MOD for longname2.mod after LONGNA~1.MOD is deleted,
// where a fresh listing would give that name to longname3.mod: the host list of the run
// decides.
TEST_F(PlayTest, ListIsPlayedAsTheHostListOfItsRunSays) {
    MakeTree(
        {{"c/MUSIC/longname1.mod", 1}, {"c/MUSIC/longname2.mod", 2}, {"c/MUSIC/longname3.mod", 3}});
    ASSERT_EQ(DosPathOf("c/MUSIC/longname2.mod"), "C:\\MUSIC\\LONGNA~2.MOD");
    ASSERT_TRUE(dos::EraseFile("C:\\MUSIC\\LONGNA~1.MOD"));
    WriteList("C:\\QUORVEL\\LIST.LST", {"C:\\MUSIC\\LONGNA~2.MOD"});
    EXPECT_EQ(RunPlay(" record_args @C:\\QUORVEL\\LIST.LST", "C:\\QUORVEL\\LIST.LST"), 0)
        << ReadHostFile("stderr");
    EXPECT_EQ(Recorded(), (Strings{"record_args", Host("c/MUSIC/longname2.mod")}));
}

// Where what the shell meant cannot be had, nothing is played: one line says why.
TEST_F(PlayTest, DosPathsWithoutTheirMeaningAreRefused) {
    const std::string list = "C:\\QUORVEL\\LIST.LST", other = "C:\\QUORVEL\\OTHER.LST";
    const std::string listHost = Host("c/QUORVEL/LIST.LST");
    WriteList(other, {"C:\\MUSIC\\SONG.MOD"});
    WriteList(list, {"C:\\MUSIC\\SONG.MOD"});
    struct Case {
        const char* What;
        std::string Edited;      // the list file's contents after its host list was written
        std::string HandedOver;  // the list whose host list the run names
        std::string Tail;
        std::string Error;
    };
    const Case cases[] = {
        {"no host list", "", "", " record_args @" + list,
         "list file " + listHost +
             " holds DOS paths, and no host list (QUORVEL_HOST_LIST) says which files they are"},
        {"another list's host list", "", other, " record_args @" + list,
         "host list " + dos::HostListPath(other) + " does not belong to list file " + listHost},
        {"a list written anew since", "C:\\MUSIC\\SONG.MOD\r\nC:\\MUSIC\\SONG.MOD\r\n\r\n", list,
         " record_args @" + list,
         "host list " + dos::HostListPath(list) + " does not belong to list file " + listHost},
        {"a DOS path on no drive", "", "", " record_args -l Y:\\SONG.MOD",
         "Y:\\SONG.MOD is a DOS path: only the shell knows which host file it means"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(Host("record"));
        WriteList(list, {"C:\\MUSIC\\SONG.MOD"});
        if (!c.Edited.empty()) WriteHostFile("c/QUORVEL/LIST.LST", c.Edited);
        EXPECT_EQ(RunPlay(c.Tail, c.HandedOver), 2) << c.What;
        EXPECT_EQ(ReadHostFile("stderr"), "quorvel-play: " + c.Error + "\n") << c.What;
        EXPECT_FALSE(HostExists("record")) << c.What;
    }
}

TEST_F(PlayTest, PlaysOneFileWithTheExactPath) {
    setenv("RECORD_EXIT", "5", 1);
    std::string odd = DosPathOf("c/MUSIC/a b;$x\"y 'z'.mod");
    EXPECT_EQ(RunPlay(" record_args -q " + odd), 5);  // the player's status comes back
    EXPECT_EQ(Recorded(), (Strings{"record_args", "-q", Host("c/MUSIC/a b;$x\"y 'z'.mod")}));
    unsetenv("RECORD_EXIT");

    EXPECT_EQ(RunPlay(" record_args -l C:\\MUSIC\\SONG.MOD"), 0);
    EXPECT_EQ(Recorded(), (Strings{"record_args", Host("c/MUSIC/SONG.MOD")}));
    EXPECT_EQ(RunPlay(" record_args {} --after " + DosPathOf("c/MUSIC/-dash.mod")), 0);
    EXPECT_EQ(Recorded(), (Strings{"record_args", Host("c/MUSIC/-dash.mod"), "--after"}));
}

TEST_F(PlayTest, PlaysAListFileInOneRun) {
    WriteList("C:\\QUORVEL\\LIST.LST", {"C:\\MUSIC\\SONG.MOD", DosPathOf("c/MUSIC/-dash.mod")});
    EXPECT_EQ(
        RunPlay(" record_args -d null {} --end @C:\\QUORVEL\\LIST.LST", "C:\\QUORVEL\\LIST.LST"),
        0);
    EXPECT_EQ(Recorded(), (Strings{"record_args", "-d", "null", Host("c/MUSIC/SONG.MOD"),
                                   Host("c/MUSIC/-dash.mod"), "--end"}));

    WriteHostFile("c/QUORVEL/EMPTY.LST", "\r\n");
    EXPECT_EQ(RunPlay(" record_args @C:\\QUORVEL\\EMPTY.LST"), 2);
    EXPECT_EQ(ReadHostFile("stderr"),
              "quorvel-play: no files in list file " + Host("c/QUORVEL/EMPTY.LST") + "\n");
}

TEST_F(PlayTest, PlayerThatCannotStartGivesOneClearLine) {
    EXPECT_EQ(RunPlay(" no-such-player C:\\MUSIC\\SONG.MOD"), 127);
    EXPECT_EQ(ReadHostFile("stderr"),
              "quorvel-play: cannot start no-such-player: No such file or directory\n");
    EXPECT_FALSE(HostExists("record"));
    EXPECT_EQ(RunPlay(" record_args"), 2);
    EXPECT_EQ(ReadHostFile("stderr").rfind("quorvel-play: usage: quorvel-play", 0), 0u);
}

}  // namespace
