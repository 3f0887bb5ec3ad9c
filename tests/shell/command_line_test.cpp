#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/drives.h"
#include "panel/panel.h"
#include "shell/globals.h"
#include "shell/shell.h"
#include "support/fixture.h"

namespace {

const char* const UsageText =
    "\n"
    "Quorvel v1.3\n"
    "\n"
    "Usage:\n"
    "------\n"
    "\n"
    "QUORVEL <options> <directory to begin in> <options>\n"
    "\n"
    "Options:\n"
    "--------\n"
    "/? or ? = this help message.\n"
    "/NE = do not allow EMS usage.\n"
    "-h or --help = this help message.  --version = the name and version.\n"
    "\n"
    "Directories are DOS paths: QUORVEL_DRIVE_D=/media/music quorvel 'D:\\MODULES'\n";

class CommandLineTest : public qtest::ShellTest {
  protected:
    // The base class goes first because MakeTree builds below the temporary root created there.
    // HOME and WORK must exist, as ReadArguments makes them the current directories of C: and D:.
    void SetUp() override {
        ShellTest::SetUp();
        MakeTree({{"c/HOME/SUB/"}, {"c/MUSIC/ROCK/"}, {"d/WORK/DEEP/"}});
    }

    // The runtime's state as a started program finds it: working directory hostCwd, D:'s
    // current directory dDir; then the command line is read.
    void ReadArguments(std::vector<const char*> args, const char* hostCwd = "c/HOME",
                       const char* dDir = "D:\\WORK") {
        // A failed ASSERT leaves this helper but not the calling test, whose checks would then run
        // on the state of an earlier case.
        ASSERT_EQ(chdir(Host(hostCwd).c_str()), 0);
        // The drives are mapped once the host directory is in place, and D:'s current directory is
        // then set on that new mapping.
        Remap(program_.c_str());
        ASSERT_TRUE(dos::ChangeDir(dDir));
        args.insert(args.begin(), program_.c_str());
        // The array is a member because CommandArgs still points into it after this function
        // returns. It has no closing null pointer, so CommandArgCount alone marks its end.
        argv_.assign(args.begin(), args.end());
        InitGlobals();
        CommandArgCount = static_cast<int>(argv_.size());
        CommandArgs = const_cast<char**>(argv_.data());
        ReadCommandLine();
    }

    // Reading the command line must resolve directories without moving the runtime's own ones.
    // Drive numbers count from A: as 1, so 3 is C: and 4 is D:. The parameter serves only as a
    // label in failure messages.
    void ExpectRuntimeDirsUnchanged(const char* hostCwd) {
        EXPECT_EQ(dos::CurrentDrive(), 'C') << hostCwd;
        EXPECT_EQ(dos::GetCurrentDir(3), "C:\\HOME") << hostCwd;
        EXPECT_EQ(dos::GetCurrentDir(4), "D:\\WORK") << hostCwd;
    }

    std::vector<const char*> argv_;
};

TEST_F(CommandLineTest, StartDirectoryForms) {
    struct Case {
        std::vector<const char*> args;
        const char* initialDir;
    };
    const Case cases[] = {
        {{}, "C:\\HOME\\"},
        {{"d:"}, "D:\\WORK\\"},  // a drive alone: its current directory
        {{"C:"}, "C:\\HOME\\"},
        {{"d:deep"}, "D:\\WORK\\DEEP\\"},  // relative to that drive's directory
        {{"C:SUB"}, "C:\\HOME\\SUB\\"},
        {{"c:\\music"}, "C:\\MUSIC\\"},
        {{"c:\\music\\rock\\"}, "C:\\MUSIC\\ROCK\\"},
        {{"\\music"}, "C:\\MUSIC\\"},  // from the current drive's root
        {{"\\"}, "C:\\"},
        {{"sub"}, "C:\\HOME\\SUB\\"},  // relative to the current directory
        {{"C:\\\\MUSIC\\\\\\ROCK"}, "C:\\MUSIC\\ROCK\\"},
        {{"\\\\MUSIC"}, "C:\\MUSIC\\"},
        {{"c:/music/rock"}, "C:\\MUSIC\\ROCK\\"},  // '/' is a separator as in DOS
        {{".."}, "C:\\"},
        {{"..\\..\\..\\MUSIC"}, "C:\\MUSIC\\"},  // never above the root
        {{"C:\\MUSIC\\ROCK\\.."}, "C:\\MUSIC\\"},
        {{".\\SUB"}, "C:\\HOME\\SUB\\"},
        {{"D:..\\WORK\\DEEP"}, "D:\\WORK\\DEEP\\"},
        {{"D:\\WORK\\.."}, "D:\\"},
        {{"C:\\MUSIC", "D:\\WORK"}, "D:\\WORK\\"},  // the last directory argument wins
        {{"/X", "C:\\MUSIC", "/Q"}, "C:\\MUSIC\\"},
        {{"/?X", "\\MUSIC"}, "C:\\MUSIC\\"},  // "/?" with more characters is ignored
        {{"/ne"}, "C:\\HOME\\"},
        {{"", "\\MUSIC", ""}, "C:\\MUSIC\\"},  // an empty argument names nothing
    };
    for (const Case& c : cases) {
        std::string label;
        for (const char* a : c.args) label += std::string(a) + " ";
        testing::internal::CaptureStdout();
        ReadArguments(c.args);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << label;
        EXPECT_FALSE(StartUpStopped) << label;
        EXPECT_EQ(InitialDir, c.initialDir) << label;
        EXPECT_EQ(StartDirGiven, !(c.args.empty() || std::string(c.args[0]) == "/ne")) << label;
        if (StartDirGiven) {
            EXPECT_EQ(StartDir, c.initialDir) << label;
        }
        ExpectRuntimeDirsUnchanged(label.c_str());
    }
}

TEST_F(CommandLineTest, NoEmsSwitchInAnyCaseIsNoDirectory) {
    for (const char* s : {"/NE", "/ne", "/Ne", "/nE"}) {
        ReadArguments({s});
        EXPECT_FALSE(EmsAllowed) << s;
        EXPECT_FALSE(StartDirGiven) << s;
    }
    // The loop above left EmsAllowed false, so true here shows both that the longer word is not
    // the switch and that ReadArguments starts from fresh globals.
    ReadArguments({"/NEX"});
    EXPECT_TRUE(EmsAllowed);
}

TEST_F(CommandLineTest, UsageTextStopsStartUp) {
    const std::vector<const char*> requests[] = {
        {"?"},         {"?anything"},          {"/?"},
        {"/ne", "/?"}, {"C:\\NONE", "/?"},     {"/?", "C:\\NONE"},
        {"--help"},    {"--Help", "C:\\NONE"}, {"/?", "--version"},
        {"-h"},        {"-H", "C:\\NONE"},
    };
    for (const auto& args : requests) {
        testing::internal::CaptureStdout();
        ReadArguments(args);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), UsageText) << args.back();
        EXPECT_TRUE(StartUpStopped);
        EXPECT_TRUE(dos::CursorVisible());
    }
}

TEST_F(CommandLineTest, VersionStopsStartUp) {
    // The mirror of the usage cases: "--VERSION" before "/?" prints the version line alone.
    const std::vector<const char*> requests[] = {
        {"--version"}, {"--VERSION", "/?"}, {"C:\\NONE", "--Version"}};
    for (const auto& args : requests) {
        testing::internal::CaptureStdout();
        ReadArguments(args);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Quorvel v1.3\n") << args.back();
        EXPECT_TRUE(StartUpStopped);
        EXPECT_TRUE(dos::CursorVisible());
    }
}

TEST_F(CommandLineTest, InvalidDirectoryStopsStartUp) {
    struct Case {
        std::string arg;
        std::string shown;
    };
    // The first 255 characters of a longer argument, with no room left for the backslash.
    const std::string longest = "C:\\" + std::string(252, 'A');
    MakeTree({{"c/HOME/my music/"}, {"c/HOME/MY/"}, {"c/HOME/MUSIC/"}, {"c/my music/"}});
    const Case cases[] = {
        {"C:\\NONE", "C:\\NONE\\"},
        {longest + "BEYOND", longest},
        {"c:\\music\\none\\", "C:\\MUSIC\\NONE\\"},
        {"q:", "Q:\\"},  // a drive that does not exist: its root
        {"Q:\\MUSIC", "Q:\\MUSIC\\"},
        {"none", "NONE\\"},
        {"--helpme", "--HELPME\\"},  // only the whole word asks for the usage text
        {"-hx", "-HX\\"},
        // One argument is one word, blanks and all: never MY and MUSIC, the last of which
        // exists. A DOS name holds no blank, so the folder "my music" is no such path.
        {"my music", "MY MUSIC\\"},
        {"C:\\my music", "C:\\MY MUSIC\\"},
        {" C:\\MUSIC", " C:\\MUSIC\\"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        ReadArguments({c.arg.c_str()});
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "\n" + c.shown + " is an invalid directory.\n")
            << c.arg;
        EXPECT_TRUE(StartUpStopped) << c.arg;
    }
}

TEST_F(CommandLineTest, WholeStartUpOpensThePanelOnTheDirectory) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Start({"/?"}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), UsageText);

    ASSERT_TRUE(Start({"/ne", "music"}, "c"));
    EXPECT_FALSE(EmsAllowed);
    EXPECT_EQ(CurrentDir, "C:\\MUSIC\\");
    EXPECT_EQ(CurrentDrive, 'C');
    // Columns 3 to 14 are 12 cells, exactly the length of the directory followed by the mask.
    EXPECT_EQ(qtest::RowSpan(4, 3, 14), "C:\\MUSIC\\*.*");
}

}  // namespace
