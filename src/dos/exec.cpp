// Program runs, as DOS's EXEC (INT 21h AX=4B00h) with a C runtime in the child.
//
// EXEC takes the program file's path (no search along PATH, no default extension, no
// command interpreter) and a command tail of at most 126 characters; DOS keeps 79
// characters of the path. The tail reaches the child verbatim and the child's C runtime
// splits it into argv: blanks and tabs separate, double quotes group (also inside a word),
// and backslashes are literal unless they precede a quote: 2n backslashes and a quote give
// n backslashes and a grouping quote, 2n+1 give n backslashes and a literal quote.
//
// On the host the child is forked and exec'd directly. Arguments that are full DOS paths
// on mapped drives are handed over as host paths, since the child is a host program, and
// a run that hands over a list file names its host list in the child's environment. While
// it runs, the parent ignores interrupt and quit (the keys belong to the child) and the
// child gets their default actions; the child starts in the runtime's current directory,
// the one a DOS child inherits. Pending terminal input is left alone, so keys the child did
// not read are still there for the shell afterwards.
#include "dos/exec.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "dos/console.h"
#include "dos/drives.h"
#include "dos/hostlist.h"
#include "dos/internal/names.h"
#include "dos/internal/terminal.h"
#include "dos/paths.h"

extern char** environ;

namespace dos {

namespace {

constexpr size_t MaxPathChars = 79;
constexpr int ExecFailedStatus = 127;

// A NUL splits the tail as the blank it shows as would: no argument can hold one.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\0';
}

std::vector<std::string> SplitTail(std::string_view tail) {
    std::vector<std::string> args;
    size_t i = 0;
    const size_t n = tail.size();
    for (;;) {
        while (i < n && IsBlank(tail[i])) ++i;
        if (i == n) return args;
        std::string arg;
        bool quoted = false;
        while (i < n && (quoted || !IsBlank(tail[i]))) {
            if (tail[i] == '\\') {
                size_t first = i;
                while (i < n && tail[i] == '\\') ++i;
                size_t slashes = i - first;
                if (i < n && tail[i] == '"') {
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        arg += '"';
                        ++i;
                    }  // an even count leaves the quote to group
                } else {
                    arg.append(slashes, '\\');
                }
            } else if (tail[i] == '"') {
                quoted = !quoted;
                ++i;
            } else {
                arg += tail[i++];
            }
        }
        args.push_back(std::move(arg));
    }
}

std::string TranslateArgument(const std::string& arg) {
    std::string host;
    if (HostPathOfDosArgument(arg, &host)) return host;
    if (arg.size() > 1 && arg[0] == '@' &&
        HostPathOfDosArgument(std::string_view(arg).substr(1), &host))
        return "@" + host;
    return Cp437NameToHost(arg);
}

// The program file's host path: a host path as given, or an existing DOS path's host entry.
bool ProgramHostPath(std::string_view command, std::string* host) {
    std::string_view cut = command.substr(0, MaxPathChars);
    if (cut.starts_with('/')) {
        *host = Cp437NameToHost(cut);
        return true;
    }
    bool exists = false;
    return ResolveHostPath(cut, host, &exists) == 0 && exists;
}

// The program's host path and the tail's arguments after cutting, splitting and translation.
std::vector<std::string> ArgvOf(const std::string& program, std::string_view tail) {
    std::vector<std::string> argv{program};
    for (const std::string& arg : SplitTail(tail.substr(0, MaxTailChars)))
        argv.push_back(TranslateArgument(arg));
    return argv;
}

std::string WorkingDirectory() {
    std::string host;
    return ResolveHostPath(GetCurrentDir(0), &host) == 0 ? host : std::string();
}

// In the forked child: only async-signal-safe calls from here on. Handlers the shell caught
// would run the shell's code in the child, so they go back to their defaults, as do
// interrupt and quit; ignored signals other than those stay ignored, as across any exec.
[[noreturn]] void StartChild(const char* program, char* const* argv, char* const* envp,
                             const char* cwd, const sigset_t* mask, int errorPipe) {
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction current;
        if (sigaction(sig, nullptr, &current) != 0) continue;
        bool caught = current.sa_handler != SIG_IGN && current.sa_handler != SIG_DFL;
        if (caught || sig == SIGINT || sig == SIGQUIT) sigaction(sig, &byDefault, nullptr);
    }
    sigprocmask(SIG_SETMASK, mask, nullptr);
    if (cwd[0] != '\0' && chdir(cwd) != 0) {
        // The child keeps the shell's process directory.
    }
    execve(program, argv, envp);
    int error = errno;
    if (write(errorPipe, &error, sizeof error) < 0) {
        // The parent then sees a run that ended with the exec failure status.
    }
    _exit(ExecFailedStatus);
}

// True when the child reported through the pipe that its exec failed.
bool ExecFailed(int readEnd) {
    int error;
    for (;;) {
        ssize_t n = read(readEnd, &error, sizeof error);
        if (n < 0 && errno == EINTR) continue;
        return n > 0;
    }
}

int WaitFor(pid_t pid) {
    int status;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// Signal dispositions the parent sets aside for a run.
struct SavedSignals {
    struct sigaction Int, Quit, Child;
};

void SetAsideSignals(SavedSignals* saved) {
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_IGN;
    sigaction(SIGINT, &action, &saved->Int);
    sigaction(SIGQUIT, &action, &saved->Quit);
    action.sa_handler = SIG_DFL;  // so the child can be waited for
    sigaction(SIGCHLD, &action, &saved->Child);
}

void RestoreSignals(const SavedSignals& saved) {
    sigaction(SIGINT, &saved.Int, nullptr);
    sigaction(SIGQUIT, &saved.Quit, nullptr);
    sigaction(SIGCHLD, &saved.Child, nullptr);
}

// The process's environment for a child, less any host list named in it: a host list
// comes only with the run that hands over its list file.
std::vector<std::string> EnvironmentWithoutHostList() {
    const std::string prefix = std::string(HostListVariable) + "=";
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        if (!std::string_view(*entry).starts_with(prefix)) environment.push_back(*entry);
    }
    return environment;
}

// A null-ended vector of the strings' characters, as exec takes them.
std::vector<char*> PointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The run itself, with the child's whole environment given.
int RunWithEnvironment(std::string_view command, std::string_view tail,
                       std::vector<std::string> environment) {
    std::string program;
    if (!ProgramHostPath(command, &program)) return -1;
    std::vector<std::string> args = ArgvOf(program, tail);
    std::vector<char*> argv = PointersTo(args);
    std::vector<char*> envp = PointersTo(environment);
    std::string cwd = WorkingDirectory();

    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
    LeaveFullScreen();
    fflush(stdout);
    SavedSignals saved;
    SetAsideSignals(&saved);
    sigset_t all, mask;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &mask);  // no handler of ours may run in the child
    pid_t pid = fork();
    if (pid == 0)
        StartChild(program.c_str(), argv.data(), envp.data(), cwd.c_str(), &mask, pipeEnds[1]);
    if (pid > 0) terminal::SetRunningChild(pid);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    close(pipeEnds[1]);

    int status = -1;
    if (pid > 0) {
        bool failed = ExecFailed(pipeEnds[0]);
        int waited = WaitFor(pid);
        terminal::SetRunningChild(0);
        if (!failed) status = waited;
    }
    close(pipeEnds[0]);
    RestoreSignals(saved);
    return status;
}

}  // namespace

bool IsFullDosPathForm(std::string_view arg) {
    if (arg.size() < 3 || arg[1] != ':' || arg[2] != '\\') return false;
    const char lower = static_cast<char>(arg[0] | 0x20);
    return lower >= 'a' && lower <= 'z';
}

bool HostPathOfDosArgument(std::string_view arg, std::string* host) {
    if (!IsFullDosPathForm(arg)) return false;
    return ResolveHostPath(arg, host) == 0;  // fails for a drive that does not exist
}

std::vector<std::string> BuildArgv(std::string_view command, std::string_view tail) {
    std::string program;
    if (!ProgramHostPath(command, &program)) program = command.substr(0, MaxPathChars);
    return ArgvOf(program, tail);
}

int RunProgram(std::string_view command, std::string_view tail) {
    return RunWithEnvironment(command, tail, EnvironmentWithoutHostList());
}

int RunProgramWithList(std::string_view command, std::string_view tail, std::string_view listPath) {
    std::vector<std::string> environment = EnvironmentWithoutHostList();
    environment.push_back(std::string(HostListVariable) + "=" + HostListPath(listPath));
    return RunWithEnvironment(command, tail, std::move(environment));
}

}  // namespace dos
