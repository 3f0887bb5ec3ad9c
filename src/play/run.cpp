#include "play/run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "dos/host_text.h"
#include "play/play.h"

namespace play {

namespace {

constexpr int CannotStartStatus = 127;
constexpr int DefaultHoldMs = 2000;

// The player's pid while it may still be signalled, for the handler that passes signals on.
volatile sig_atomic_t runningPlayer = 0;
volatile sig_atomic_t passedOnSignal = 0;

void PassOnToPlayer(int sig) {
    int savedErrno = errno;
    passedOnSignal = sig;
    if (runningPlayer > 0) kill(static_cast<pid_t>(runningPlayer), sig);
    errno = savedErrno;
}

struct Outcome {
    enum class End { NotStarted, Exited, Signalled } How = End::NotStarted;
    int Value = 0;  // the start's errno, the exit status or the signal
};

// What quorvel-play does with each signal during the run and its hold.
struct RunDisposition {
    int Signal;
    void (*Handler)(int);
};
const RunDisposition RunDispositions[] = {
    {SIGINT, SIG_IGN},  // the terminal's interrupt and quit keys are the player's
    {SIGQUIT, SIG_IGN},
    {SIGTERM, PassOnToPlayer},  // not restarted: one that comes during the hold ends its wait
    {SIGHUP, PassOnToPlayer},
    {SIGCHLD, SIG_DFL},  // so the player can be waited for
};

// The run's dispositions while this lives; the player gets the ones quorvel-play was
// started with.
class RunSignals {
  public:
    RunSignals() {
        struct sigaction action = {};
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(RunDispositions); ++i) {
            action.sa_handler = RunDispositions[i].Handler;
            sigaction(RunDispositions[i].Signal, &action, &saved_[i]);
        }
    }
    ~RunSignals() { Restore(); }
    RunSignals(const RunSignals&) = delete;
    RunSignals& operator=(const RunSignals&) = delete;

    // Async-signal-safe, for the forked child too.
    void Restore() const {
        for (size_t i = 0; i < std::size(RunDispositions); ++i)
            sigaction(RunDispositions[i].Signal, &saved_[i], nullptr);
    }

  private:
    struct sigaction saved_[std::size(RunDispositions)];
};

// A null-ended vector of the strings' characters, as exec takes them.
std::vector<char*> PointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// In the forked child: only async-signal-safe calls. Like execvp, but never hands a file
// without a known format to a shell; the errno of a start that fails goes into the pipe.
[[noreturn]] void StartPlayer(char* const* candidates, char* const* argv, const RunSignals& signals,
                              const sigset_t* mask, int errorPipe) {
    signals.Restore();
    sigprocmask(SIG_SETMASK, mask, nullptr);
    int error = ENOENT;
    for (char* const* candidate = candidates; *candidate; ++candidate) {
        execv(*candidate, argv);
        if (errno == EACCES) {
            error = EACCES;  // remembered, but later directories may still hold it
        } else if (errno != ENOENT && errno != ENOTDIR) {
            error = errno;
            break;
        }
    }
    if (write(errorPipe, &error, sizeof error) < 0) {
        // The parent then takes the run for one that could not start all the same.
    }
    _exit(CannotStartStatus);
}

// The errno the child sent when it could not start the player, or 0 once it did.
int StartError(int readEnd) {
    int error;
    for (;;) {
        ssize_t n = read(readEnd, &error, sizeof error);
        if (n < 0 && errno == EINTR) continue;
        return n == sizeof error ? error : 0;
    }
}

// The player is taken off runningPlayer before it is reaped, so a signal passed on never
// reaches another process that got its pid.
int WaitForEnd(pid_t pid) {
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    runningPlayer = 0;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Forks the child that starts the player: its pid, or -1 with errno set.
pid_t ForkPlayer(char* const* candidates, char* const* argv, const RunSignals& signals,
                 int errorPipe) {
    sigset_t all, mask;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &mask);  // no signal is passed on before runningPlayer is set
    pid_t pid = fork();
    if (pid == 0) StartPlayer(candidates, argv, signals, &mask, errorPipe);
    int forkError = errno;
    if (pid > 0) runningPlayer = pid;
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    errno = forkError;
    return pid;
}

Outcome StartAndWait(std::vector<std::string> args, const RunSignals& signals) {
    std::vector<std::string> candidates = ProgramCandidates(args[0], std::getenv("PATH"));
    std::vector<char*> candidatePointers = PointersTo(candidates);
    std::vector<char*> argv = PointersTo(args);
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return {Outcome::End::NotStarted, errno};
    pid_t pid = ForkPlayer(candidatePointers.data(), argv.data(), signals, pipeEnds[1]);
    int forkError = errno;
    close(pipeEnds[1]);
    int startError = pid > 0 ? StartError(pipeEnds[0]) : forkError;
    close(pipeEnds[0]);
    if (pid < 0) return {Outcome::End::NotStarted, startError};
    int status = WaitForEnd(pid);
    if (startError != 0) return {Outcome::End::NotStarted, startError};
    if (WIFSIGNALED(status)) return {Outcome::End::Signalled, WTERMSIG(status)};
    return {Outcome::End::Exited, WEXITSTATUS(status)};
}

// A failure the user did not ask for: the interrupt and quit keys, and a signal passed on
// to the player, end a run on purpose.
bool IsFailure(const Outcome& outcome) {
    if (passedOnSignal != 0) return false;
    switch (outcome.How) {
        case Outcome::End::NotStarted:
            return true;
        case Outcome::End::Exited:
            return outcome.Value != 0;
        case Outcome::End::Signalled:
            return outcome.Value != SIGINT && outcome.Value != SIGQUIT;
    }
    return true;
}

std::string FailureLine(const std::string& player, const Outcome& outcome) {
    switch (outcome.How) {
        case Outcome::End::NotStarted:
            return "cannot start " + player + ": " + std::strerror(outcome.Value);
        case Outcome::End::Exited:
            return player + " ended with status " + std::to_string(outcome.Value);
        case Outcome::End::Signalled:
            return player + " ended by signal " + std::to_string(outcome.Value) + " (" +
                   strsignal(outcome.Value) + ")";
    }
    return player + " failed";
}

int HoldMilliseconds() {
    const char* text = std::getenv(HoldTimeVariable);
    if (!text || !*text) return DefaultHoldMs;
    char* end = nullptr;
    long ms = std::strtol(text, &end, 10);
    if (*end != '\0' || ms < 0 || ms > 3600000) return DefaultHoldMs;
    return static_cast<int>(ms);
}

// The terminal on standard input, set for single keys without echo while this lives. Its
// interrupt and suspend keys are keys too, so the hold is never stopped with the modes set.
class KeyMode {
  public:
    KeyMode() {
        if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
        termios keys = saved_;
        keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
        keys.c_cc[VMIN] = 1;
        keys.c_cc[VTIME] = 0;
        active_ = tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
    }
    ~KeyMode() {
        if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }
    KeyMode(const KeyMode&) = delete;
    KeyMode& operator=(const KeyMode&) = delete;

    bool Active() const { return active_; }

  private:
    termios saved_{};
    bool active_ = false;
};

// Ends at the first key, at the time's end or at a signal passed on. The key is left
// unread: it is the shell's, whose pause between the runs of Ctrl-P reads an Esc there.
void WaitForKey(int ms) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    poll(&input, 1, ms);
}

// The modes are set before the line shows, so a key typed on seeing it is never echoed.
void Hold(const std::string& line) {
    KeyMode keys;
    std::fprintf(stderr, "quorvel-play: %s\n", dos::HostTextToPrintable(line).c_str());
    if (keys.Active()) WaitForKey(HoldMilliseconds());
}

// Ends quorvel-play as the player ended: by its signal (without a core file of its own to
// put in place of the player's), or with its status.
int EndLike(const Outcome& outcome) {
    if (outcome.How == Outcome::End::NotStarted) return CannotStartStatus;
    if (outcome.How == Outcome::End::Exited) return outcome.Value;
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(outcome.Value, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, outcome.Value);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(outcome.Value);
    return 128 + outcome.Value;  // a signal that does not end a process by default
}

}  // namespace

int RunPlayer(const std::vector<std::string>& argv) {
    Outcome outcome;
    {
        RunSignals signals;
        outcome = StartAndWait(argv, signals);
        if (IsFailure(outcome)) Hold(FailureLine(argv[0], outcome));
    }
    return EndLike(outcome);
}

}  // namespace play
