/*
 * Checks how a DOS command tail becomes an argument list and how a program is started with it.
 * BuildArgv is tested by itself on quoting, path conversion and character conversion. RunProgram
 * really starts a small recorder, linked as C:\BIN\REC, which writes its arguments and its
 * surroundings to two host files that the tests read back. The environment tells the recorder
 * where to write and which status to return, so it has to be set before a run.
 */
#include "dos/exec.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "dos/drives.h"
#include "support/fixture.h"

namespace {

using namespace std::string_literals;

const std::string RecordArgs = std::string(QUORVEL_BUILD_DIR) + "/record_args";

class ExecTest : public qtest::TempDrives {
  protected:
    void SetUp() override {
        TempDrives::SetUp();
        MakeTree({{"c/BIN/"}, {"c/MUSIC/SONG.MOD", 4}, {"d/SUB/"}});
        ASSERT_EQ(symlink(RecordArgs.c_str(), Host("c/BIN/REC").c_str()), 0);
        setenv("RECORD_FILE", Host("record").c_str(), 1);
        setenv("RECORD_INFO", Host("info").c_str(), 1);
        unsetenv("RECORD_EXIT");
    }
    void TearDown() override {
        for (const char* v : {"RECORD_FILE", "RECORD_INFO", "RECORD_EXIT"}) unsetenv(v);
        TempDrives::TearDown();
    }

    // The arguments record_args was started with, argv[0] included.
    std::vector<std::string> Recorded() const {
        std::string bytes = ReadHostFile("record");
        std::vector<std::string> args;
        // An argument ends at its NUL, so an empty argument is kept as an empty string, and bytes
        // after the last NUL are dropped.
        for (size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos;
             start = end + 1)
            args.push_back(bytes.substr(start, end - start));
        return args;
    }

    std::vector<std::string> Args(std::initializer_list<std::string> rest) const {
        std::vector<std::string> args{Host("c/BIN/REC")};
        args.insert(args.end(), rest);
        return args;
    }
};

TEST_F(ExecTest, TailSplitsAsADosCRuntimeReadsIt) {
    struct Case {
        std::string Tail;
        std::vector<std::string> Args;
    };
    // The strings are escaped for C++ as well. The tail a\\"b c" has two backslashes before a
    // quote, so n is 1: one backslash stays, the quote opens a group, and the result is the single
    // argument a\b c. The last case shows that shell characters mean nothing here.
    const Case cases[] = {
        {"", {}},
        {" /q SONG.MOD", {"/q", "SONG.MOD"}},
        {"a\tb   c ", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\" x", {"", "x"}},
        {"\"open to the end", {"open to the end"}},
        {"\\\"x", {"\"x"}},                // \" is a literal quote
        {"a\\\\\"b c\"", {"a\\b c"}},      // 2n backslashes, quote: n backslashes, grouping
        {"a\\\\\\\"b", {"a\\\"b"}},        // 2n+1 backslashes, quote: n, literal quote
        {"a\\b\\\\c\\", {"a\\b\\\\c\\"}},  // backslashes before anything else stay
        {"; $HOME `id` | > &", {";", "$HOME", "`id`", "|", ">", "&"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected{Host("c/BIN/REC")};
        expected.insert(expected.end(), c.Args.begin(), c.Args.end());
        EXPECT_EQ(dos::BuildArgv("C:\\BIN\\REC", c.Tail), expected) << "tail: " << c.Tail;
    }
}

TEST_F(ExecTest, FullDosPathsOnMappedDrivesBecomeHostPaths) {
    struct Case {
        std::string Tail;
        std::vector<std::string> Args;
    };
    // Only a drive letter, colon and backslash on a mapped drive are converted, also after an @.
    // The file itself may be missing, as NEW.MOD is, but its directory must exist: the path
    // through NODIR stays as typed, as do the unmapped Z: and the paths without a drive or without
    // a root.
    const Case cases[] = {
        {" C:\\MUSIC\\SONG.MOD", {Host("c/MUSIC/SONG.MOD")}},
        {" c:\\music\\song.mod", {Host("c/MUSIC/SONG.MOD")}},
        {" -l D:\\SUB\\NEW.MOD", {"-l", Host("d/SUB/NEW.MOD")}},
        {" @C:\\MUSIC\\SONG.MOD", {"@" + Host("c/MUSIC/SONG.MOD")}},
        {" \"C:\\MUSIC\\SONG.MOD\"", {Host("c/MUSIC/SONG.MOD")}},
        {" C:\\", {Host("c")}},
        {" Z:\\SONG.MOD C:SONG.MOD \\MUSIC\\SONG.MOD @",
         {"Z:\\SONG.MOD", "C:SONG.MOD", "\\MUSIC\\SONG.MOD", "@"}},
        {" C:\\NODIR\\SONG.MOD", {"C:\\NODIR\\SONG.MOD"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected{Host("c/BIN/REC")};
        expected.insert(expected.end(), c.Args.begin(), c.Args.end());
        EXPECT_EQ(dos::BuildArgv("C:\\BIN\\REC", c.Tail), expected) << "tail: " << c.Tail;
    }
}

// What the program holds as CP437 reaches a player as host text, in UTF-8 as host names
// are; a NUL, shown as a blank, splits the tail as a blank does.
TEST_F(ExecTest, ArgumentsReachTheProgramAsHostText) {
    // The NUL is added as a character because a plain literal would end there. Byte 0x82 is é and
    // becomes C3 A9; 0x90 is É and becomes C3 89.
    EXPECT_EQ(dos::BuildArgv("C:\\BIN\\REC", " -\x82 \x90.MOD"s + '\0' + "-b"),
              (std::vector<std::string>{Host("c/BIN/REC"), "-\xc3\xa9", "\xc3\x89.MOD", "-b"}));
    EXPECT_EQ(dos::BuildArgv("/home/jos\x82/play", "")[0], "/home/jos\xc3\xa9/play");
}

TEST_F(ExecTest, TailIsCutAt126Characters) {
    // The tail has 131 characters. Cut at 126, it keeps the blank and 125 of the x's.
    std::string tail = " " + std::string(130, 'x');
    EXPECT_EQ(dos::BuildArgv("C:\\BIN\\REC", tail), Args({std::string(125, 'x')}));
}

TEST_F(ExecTest, RunPassesTheExactArgumentsAndReturnsTheStatus) {
    setenv("RECORD_EXIT", "7", 1);
    // A started program's own exit status comes back, here the 7 asked for through RECORD_EXIT.
    EXPECT_EQ(dos::RunProgram("C:\\BIN\\REC", " -d null \"a b;$c\" C:\\MUSIC\\SONG.MOD"), 7);
    EXPECT_EQ(Recorded(), Args({"-d", "null", "a b;$c", Host("c/MUSIC/SONG.MOD")}));

    unsetenv("RECORD_EXIT");
    EXPECT_EQ(dos::RunProgram(Host("c/BIN/REC"), " x"), 0);  // a host path is used as it is
    EXPECT_EQ(Recorded(), Args({"x"}));
}

TEST_F(ExecTest, ProgramPathIsCutAt79Characters) {
    // A link whose path is exactly 79 characters long, named with something after it.
    std::string dir = Host("c/");
    // The 4 leaves room for "/REC", so the path of c/ must be shorter than 75 characters for the
    // padding to work out.
    dir += std::string(79 - dir.size() - 4, 'p');
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    std::string program = dir + "/REC";
    ASSERT_EQ(program.size(), 79u);
    ASSERT_EQ(symlink(RecordArgs.c_str(), program.c_str()), 0);
    // With IGNORED the name has 86 characters, and cutting it at 79 leaves exactly the link's
    // path.
    EXPECT_EQ(dos::RunProgram(program + "IGNORED", " a"), 0);
    std::vector<std::string> expected{program, "a"};
    EXPECT_EQ(Recorded(), expected);
}

TEST_F(ExecTest, ProgramThatCannotStartReturnsMinusOne) {
    WriteHostFile("c/BIN/DATA.TXT", "not a program");
    // DATA.TXT may be executed but holds nothing the host can run. NOEXEC is the reverse, a script
    // that gets no execute permission here.
    chmod(Host("c/BIN/DATA.TXT").c_str(), 0755);
    WriteHostFile("c/BIN/NOEXEC", "#!/bin/sh\n");
    EXPECT_EQ(dos::RunProgram("C:\\BIN\\NONE.EXE", " x"), -1);
    EXPECT_EQ(dos::RunProgram("C:\\NODIR\\PLAY.EXE", " x"), -1);
    EXPECT_EQ(dos::RunProgram("/nonexistent/player", " x"), -1);
    EXPECT_EQ(dos::RunProgram("C:\\BIN\\DATA.TXT", " x"), -1);
    EXPECT_EQ(dos::RunProgram("C:\\BIN\\NOEXEC", " x"), -1);
    EXPECT_EQ(dos::RunProgram("C:\\BIN", " x"), -1);
    ASSERT_TRUE(dos::SetCurrentDrive('C'));
    ASSERT_TRUE(dos::ChangeDir("C:\\"));
    EXPECT_EQ(dos::RunProgram("BIN\\REC", " x"), 0);  // relative to the current directory
}

TEST_F(ExecTest, ChildStartsInTheCurrentDirectoryWithDefaultSignals) {
    ASSERT_TRUE(dos::SetCurrentDrive('D'));
    ASSERT_TRUE(dos::ChangeDir("D:\\SUB"));
    struct sigaction ignore = {}, before, after;
    ignore.sa_handler = SIG_IGN;
    // An ignored signal stays ignored across exec, so the recorder sees the default for SIGQUIT
    // only if the child resets it before starting the program.
    sigaction(SIGQUIT, &ignore, &before);
    EXPECT_EQ(dos::RunProgram("C:\\BIN\\REC", ""), 0);
    // This one call restores the first setting and fetches the one that was in force after the
    // run.
    sigaction(SIGQUIT, &before, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);  // the shell's own setting is back after the run
    char real[4096];
    // The child reports its directory with links resolved, so the expected path is resolved too.
    ASSERT_NE(realpath(Host("d/SUB").c_str(), real), nullptr);
    EXPECT_EQ(ReadHostFile("info"), "cwd=" + std::string(real) + "\nint=default\nquit=default\n");
    struct sigaction interrupt;
    sigaction(SIGINT, nullptr, &interrupt);
    EXPECT_EQ(interrupt.sa_handler, SIG_DFL);
}

}  // namespace
