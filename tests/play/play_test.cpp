#include "play/play.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dos/exec.h"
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

    // Runs quorvel-play as the shell runs its player, standard error caught in a file.
    int RunPlay(const std::string& tail) {
        int saved = dup(2);
        int err = open(Host("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        close(err);
        int status = dos::RunProgram(BuildDir + "/quorvel-play", tail);
        dup2(saved, 2);
        close(saved);
        return status;
    }

    std::string oldPath_;
};

TEST_F(PlayTest, PathsAreTranslatedAndProtectedFromOptionParsing) {
    EXPECT_EQ(play::PlayerPath("C:\\MUSIC\\SONG.MOD"), Host("c/MUSIC/SONG.MOD"));
    EXPECT_EQ(play::PlayerPath("-dash.mod"), "./-dash.mod");
    EXPECT_EQ(play::PlayerPath(Host("c/MUSIC/-dash.mod")), Host("c/MUSIC/-dash.mod"));
    EXPECT_EQ(play::PlayerPath("a b;$x.mod"), "a b;$x.mod");
    EXPECT_EQ(play::PlayerPath("Z:\\SONG.MOD"), "Z:\\SONG.MOD");  // no such drive
}

TEST_F(PlayTest, ListFileAsTheShellWritesItAndAsPeopleDo) {
    std::string odd = DosPathOf("c/MUSIC/a b;$x\"y 'z'.mod");
    WriteHostFile("c/QUORVEL/LIST.LST", "C:\\MUSIC\\SONG.MOD\r\n" + odd + "\r\n\r\n");
    Strings files;
    std::string error;
    ASSERT_TRUE(play::ReadListFile(Host("c/QUORVEL/LIST.LST"), &files, &error));
    EXPECT_EQ(files, (Strings{Host("c/MUSIC/SONG.MOD"), Host("c/MUSIC/a b;$x\"y 'z'.mod")}));

    WriteHostFile("c/QUORVEL/LIST.LST", Host("c/MUSIC/SONG.MOD") + "\n\nC:\\MUSIC\\SONG.MOD\n");
    ASSERT_TRUE(play::ReadListFile("C:\\QUORVEL\\LIST.LST", &files, &error));
    EXPECT_EQ(files, (Strings{Host("c/MUSIC/SONG.MOD"), Host("c/MUSIC/SONG.MOD")}));

    EXPECT_FALSE(play::ReadListFile(Host("c/QUORVEL/NONE.LST"), &files, &error));
    EXPECT_NE(error.find("NONE.LST"), std::string::npos);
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
    WriteHostFile("c/QUORVEL/LIST.LST",
                  "C:\\MUSIC\\SONG.MOD\r\n" + DosPathOf("c/MUSIC/-dash.mod") + "\r\n\r\n");
    EXPECT_EQ(RunPlay(" record_args -d null {} --end @C:\\QUORVEL\\LIST.LST"), 0);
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
