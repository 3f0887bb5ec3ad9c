#include "play/play.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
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
        for (const char* name :
             {"RECORD_EXIT", "RECORD_SIGNAL", "RECORD_WAIT", "QUORVEL_PLAY_HOLD_MS"})
            unsetenv(name);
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

    // Runs quorvel-play (or another program of the build) as the shell runs its player, with
    // no terminal on standard input and standard output and error caught in files; with a
    // list path the run hands over that list file's host list.
    int RunPlay(const std::string& tail, std::string_view list = {},
                const std::string& program = "quorvel-play") {
        int savedIn = dup(0), savedOut = dup(1), savedErr = dup(2);
        int in = open("/dev/null", O_RDONLY);
        int out = open(Host("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(Host("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        close(in);
        close(out);
        close(err);
        const std::string path = BuildDir + "/" + program;
        int status =
            list.empty() ? dos::RunProgram(path, tail) : dos::RunProgramWithList(path, tail, list);
        dup2(savedIn, 0);
        dup2(savedOut, 1);
        dup2(savedErr, 2);
        close(savedIn);
        close(savedOut);
        close(savedErr);
        return status;
    }

    // Starts quorvel-play with these arguments in a session of its own, on the given
    // standard streams.
    static pid_t StartPlay(const Strings& args, int in, int out, int err) {
        Strings all{BuildDir + "/quorvel-play"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all) argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            setsid();
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            execv(argv[0], argv.data());
            _exit(126);
        }
        return pid;
    }

    // How the run ended as its parent sees it: "exit N" or "signal N".
    static std::string EndOf(pid_t pid) {
        int status;
        if (waitpid(pid, &status, 0) != pid) return "not waited for";
        if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
        if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
        return "neither";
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

// Where what the shell meant cannot be had, nothing is played: one line says why. A list
// that another program wrote over, host paths and all, no longer matches its host list.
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
        const char* HostList = nullptr;  // the host list's bytes after it was written, or
                                         // "" for a host list that is gone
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
        {"host paths written over the list", "/etc/hostname\r\n\r\n", list, " record_args @" + list,
         "host list " + dos::HostListPath(list) + " does not belong to list file " + listHost},
        {"a host list that is gone", "", list, " record_args @" + list,
         "cannot read host list " + dos::HostListPath(list) + ": No such file or directory", ""},
        {"a file that is no host list", "", list, " record_args @" + list,
         dos::HostListPath(list) + " is no host list of the shell's", "/etc/hostname"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(Host("record"));
        WriteList(list, {"C:\\MUSIC\\SONG.MOD"});
        if (!c.Edited.empty()) WriteHostFile("c/QUORVEL/LIST.LST", c.Edited);
        if (c.HostList) {
            std::filesystem::remove(dos::HostListPath(list));
            if (*c.HostList) WriteHostFile("c/QUORVEL/LIST.LST.host", c.HostList);
        }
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

// The stand-in quorvel-show with arguments of its own in its player line knows the list
// forms of the shell's tails: Alt-P's @LISTFILE and Ctrl-P's -l FILE after the arguments.
TEST_F(PlayTest, QuorvelShowWithArgumentsTakesTheListForms) {
    WriteList("C:\\QUORVEL\\LIST.LST", {"C:\\MUSIC\\SONG.MOD", DosPathOf("c/MUSIC/-dash.mod")});
    const std::string shown = "=== SONG.MOD\n    4 bytes in " + Host("c/MUSIC") + "\n";
    const std::string dash = "=== -dash.mod\n    6 bytes in " + Host("c/MUSIC") + "\n";
    struct Case {
        std::string Tail, List;
        Strings Shown;
    } cases[] = {
        {" -v -l C:\\MUSIC\\SONG.MOD", "", {shown}},
        {" -v @C:\\QUORVEL\\LIST.LST", "C:\\QUORVEL\\LIST.LST", {shown, dash}},
        {" -v C:\\MUSIC\\SONG.MOD", "", {shown}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunPlay(c.Tail, c.List, "quorvel-show"), 0) << c.Tail;
        const std::string out = ReadHostFile("stdout");
        EXPECT_EQ(out.rfind("quorvel-show: options ignored: -v\n", 0), 0u) << c.Tail << out;
        for (const std::string& file : c.Shown)
            EXPECT_NE(out.find(file), std::string::npos) << c.Tail << out;
        EXPECT_EQ(out.find("cannot read"), std::string::npos) << c.Tail << out;
        EXPECT_EQ(ReadHostFile("stderr"), "") << c.Tail;
    }
}

TEST_F(PlayTest, PlayerThatCannotStartGivesOneClearLine) {
    EXPECT_EQ(RunPlay(" no-such-player C:\\MUSIC\\SONG.MOD"), 127);
    EXPECT_EQ(ReadHostFile("stderr"),
              "quorvel-play: cannot start no-such-player: No such file or directory\n");
    EXPECT_FALSE(HostExists("record"));
    EXPECT_EQ(RunPlay(" record_args"), 2);
    EXPECT_EQ(ReadHostFile("stderr").rfind("quorvel-play: usage: quorvel-play", 0), 0u);
}

// A player name or a path with control bytes (from a configuration line, or a host name)
// never reaches the terminal raw: every line shows them as glyphs, ESC as a left arrow.
TEST_F(PlayTest, MessagesShowControlBytesAsVisibleText) {
    const std::string title = "\x1b]2;PWNED\x07";
    const std::string shown = "\u2190]2;PWNED\u2022";
    MakeTree({{"c/BIN/"}});
    std::filesystem::create_symlink(BuildDir + "/record_args", Host("c/BIN/rec" + title));
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("RECORD_EXIT", "3", 1);
    struct Case {
        Strings Args;
        std::string Line;
    } cases[] = {
        {{"/nonexistent" + title + "player", Host("c/MUSIC/SONG.MOD")},
         "cannot start /nonexistent" + shown + "player: No such file or directory"},
        {{Host("c/BIN/rec" + title), Host("c/MUSIC/SONG.MOD")},
         Host("c/BIN/rec") + shown + " ended with status 3"},
        {{"record_args", "@/none" + title + "\x9b\xc2\x9b"},
         "cannot read list file /none" + shown + "\u00a2\u252c\u00a2"},
    };
    for (const Case& c : cases) {
        int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        int err = open(Host("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EndOf(StartPlay(c.Args, in, err, err));
        close(in);
        close(err);
        EXPECT_EQ(ReadHostFile("stderr"), "quorvel-play: " + c.Line + "\n");
    }
    unsetenv("RECORD_EXIT");
    unsetenv("LC_ALL");
}

// Reads fd until text has come (or ten seconds pass without a byte); returns all read.
std::string ReadUntil(int fd, std::string_view text) {
    std::string got;
    pollfd ready{fd, POLLIN, 0};
    char buffer[256];
    while (got.find(text) == std::string::npos && poll(&ready, 1, 10000) == 1) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

// The rest of what the program wrote on the terminal: a terminal keeps the order of what
// is written on it, so all of it comes before a mark written after the program ended.
std::string ScreenRest(int master, int side) {
    const std::string mark = "<end of run>";
    if (write(side, mark.data(), mark.size()) != static_cast<ssize_t>(mark.size())) return "";
    std::string rest = ReadUntil(master, mark);
    return rest.ends_with(mark) ? rest.substr(0, rest.size() - mark.size()) : rest;
}

// A pseudo-terminal: the test types on and reads the screen of the master side, the program
// has the other side as its terminal.
class Terminal {
  public:
    Terminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            side_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~Terminal() {
        close(side_);
        close(master_);
    }
    int Master() const { return master_; }
    int Side() const { return side_; }

  private:
    int master_ = -1, side_ = -1;
};

// The terminal's modes that the hold changes for its wait.
std::string ModesOf(int fd) {
    termios modes{};
    tcgetattr(fd, &modes);
    return std::to_string(modes.c_iflag) + " " + std::to_string(modes.c_lflag) + " " +
           std::to_string(modes.c_cc[VMIN]) + " " + std::to_string(modes.c_cc[VTIME]);
}

// The bytes typed on the terminal that no one has read, whole lines or not.
std::string Unread(int side) {
    termios modes{};
    tcgetattr(side, &modes);
    termios raw = modes;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(side, TCSANOW, &raw);
    std::string unread;
    char buffer[64];
    for (ssize_t n; (n = read(side, buffer, sizeof buffer)) > 0;)
        unread.append(buffer, static_cast<size_t>(n));
    tcsetattr(side, TCSANOW, &modes);
    return unread;
}

// Without a terminal there is no key to wait for: the line is all a failure leaves. The
// run ends as the player's did, by its status or by its signal.
TEST_F(PlayTest, FailedRunLeavesOneLineAndEndsAsThePlayer) {
    struct Case {
        const char* What;
        const char* Variable;  // set to Value for the run
        const char* Value;
        std::string Player;
        std::string End;
        std::string Line;
    };
    const Case cases[] = {
        {"not found", "RECORD_EXIT", "0", "no-such-player", "exit 127",
         "quorvel-play: cannot start no-such-player: No such file or directory\n"},
        {"not a program", "RECORD_EXIT", "0", Host("c/MUSIC/SONG.MOD"), "exit 127",
         "quorvel-play: cannot start " + Host("c/MUSIC/SONG.MOD") + ": Permission denied\n"},
        {"failed", "RECORD_EXIT", "3", "record_args", "exit 3",
         "quorvel-play: record_args ended with status 3\n"},
        {"killed", "RECORD_SIGNAL", "9", "record_args", "signal 9",
         "quorvel-play: record_args ended by signal 9 (Killed)\n"},
        {"ended well", "RECORD_EXIT", "0", "record_args", "exit 0", ""},
        {"interrupted by its user", "RECORD_SIGNAL", "2", "record_args", "signal 2", ""},
    };
    for (const Case& c : cases) {
        setenv(c.Variable, c.Value, 1);
        int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        int err = open(Host("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_EQ(EndOf(StartPlay({c.Player, Host("c/MUSIC/SONG.MOD")}, in, err, err)), c.End)
            << c.What;
        close(in);
        close(err);
        EXPECT_EQ(ReadHostFile("stderr"), c.Line) << c.What;
        unsetenv(c.Variable);
    }
}

// On a terminal a failure's line stays until a key comes or the hold's time is up; the
// key is left unread, sequence and all, for the shell (whose pause between the runs of
// Ctrl-P stops its ring on an Esc that ended a hold), and the terminal's modes are put back.
TEST_F(PlayTest, FailureOnATerminalIsHeldUntilAKeyOrItsTime) {
    struct Case {
        const char* What;
        const char* HoldMs;
        const char* Key;  // typed once the line shows, or none
        const char* Variable;
        const char* Value;
        std::string End;
        std::string Screen;  // what the run left on the terminal
    };
    const Case cases[] = {
        {"a key ends the hold", "20000", "\033[A", "RECORD_EXIT", "3", "exit 3",
         "quorvel-play: record_args ended with status 3\r\n"},
        {"Esc ends the hold", "20000", "\033", "RECORD_EXIT", "3", "exit 3",
         "quorvel-play: record_args ended with status 3\r\n"},
        {"the time ends the hold", "1", nullptr, "RECORD_SIGNAL", "9", "signal 9",
         "quorvel-play: record_args ended by signal 9 (Killed)\r\n"},
        {"a run that ended well is not held", "20000", nullptr, "RECORD_EXIT", "0", "exit 0", ""},
    };
    for (const Case& c : cases) {
        Terminal terminal;
        ASSERT_GE(terminal.Side(), 0);
        const std::string modes = ModesOf(terminal.Side());
        setenv("QUORVEL_PLAY_HOLD_MS", c.HoldMs, 1);
        setenv(c.Variable, c.Value, 1);
        int side = terminal.Side();
        pid_t pid = StartPlay({"record_args", Host("c/MUSIC/SONG.MOD")}, side, side, side);
        std::string screen;
        if (c.Key) {
            screen = ReadUntil(terminal.Master(), c.Screen);
            ASSERT_EQ(write(terminal.Master(), c.Key, strlen(c.Key)),
                      static_cast<ssize_t>(strlen(c.Key)));
        }
        EXPECT_EQ(EndOf(pid), c.End) << c.What;
        EXPECT_EQ(screen + ScreenRest(terminal.Master(), side), c.Screen) << c.What;
        EXPECT_EQ(Unread(side), c.Key ? c.Key : "") << c.What;
        EXPECT_EQ(ModesOf(terminal.Side()), modes) << c.What;
        unsetenv(c.Variable);
    }
}

// While the player runs, the terminal's interrupt (sent to the whole process group) is the
// player's alone, and terminate or hang-up sent to quorvel-play reaches the player.
TEST_F(PlayTest, SignalsDuringTheRunAreThePlayers) {
    struct Case {
        int Signal;
        bool ToGroup;
    };
    for (const Case& c : {Case{SIGINT, true}, Case{SIGTERM, false}, Case{SIGHUP, false}}) {
        setenv("RECORD_WAIT", Host("caught").c_str(), 1);
        std::filesystem::remove(Host("caught"));
        int out[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        int err = open(Host("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        pid_t pid = StartPlay({"record_args", Host("c/MUSIC/SONG.MOD")}, in, out[1], err);
        close(out[1]);
        close(in);
        close(err);
        EXPECT_EQ(ReadUntil(out[0], "\n"), "ready\n") << c.Signal;
        kill(c.ToGroup ? -pid : pid, c.Signal);
        ReadUntil(out[0], "no more");  // the end of the run, or ten seconds without it
        kill(-pid, SIGKILL);           // a run that is still there has failed
        EXPECT_EQ(EndOf(pid), "exit 0") << c.Signal;
        EXPECT_EQ(ReadHostFile("caught"), std::to_string(c.Signal));
        EXPECT_EQ(ReadHostFile("stderr"), "") << c.Signal;
        close(out[0]);
    }
}

}  // namespace
