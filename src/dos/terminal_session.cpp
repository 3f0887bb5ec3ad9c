// The full-screen session on the user's terminal, as a DOS program has the PC's screen to
// itself: the terminal is taken (raw keys, the alternate screen) only when the program
// first waits, so start-up messages stay ordinary lines, and given back as it was for every
// child run, at exit, on a stop from job control (taken again when continued) and on a
// signal that ends the program. What the signal handlers send is prepared beforehand, as a
// handler may not format.
#include "dos/internal/terminal_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/internal/pending.h"
#include "dos/internal/run_files.h"
#include "dos/internal/terminal_output.h"

// terminfo's header defines a macro for every capability name; it comes last so that none
// of them can change the code above.
#include <term.h>

namespace dos::terminal {

namespace {

// The session, much of it read and written by the signal handlers.
struct SessionState {
    volatile sig_atomic_t FullScreen = 0;
    termios SavedModes{};
    bool SavedModesValid = false;
    // What undoes full-screen mode, and what puts back the modes a child may have left on.
    char LeaveBytes[512] = {};
    size_t LeaveLength = 0;
    char ModeResetBytes[384] = {};
    size_t ModeResetLength = 0;
    volatile sig_atomic_t ResizeSeen = 0;
    volatile sig_atomic_t ContinueSeen = 0;
    // Stopped (SIGTSTP) from full screen: take it again when continued.
    volatile sig_atomic_t ResumeFullScreen = 0;
    // The program a run is waiting for (0: none), for the handlers that end the program.
    volatile sig_atomic_t RunningChild = 0;
    int WakePipe[2] = {-1, -1};
    bool HandlersInstalled = false;
    // Keyboard bytes may be waiting. While the terminal signals their arrival (SIGIO), the
    // handler raises it, so that a key test that finds it down costs no system call.
    volatile sig_atomic_t InputArrived = 1;
    volatile sig_atomic_t InputSignalled = 0;
};

SessionState Session;

void Keep(const std::string& s, char* bytes, size_t capacity, size_t* length) {
    *length = s.size() < capacity ? s.size() : 0;
    std::memcpy(bytes, s.data(), *length);
}

// Insert mode, origin mode and a scroll region garble every later redraw; mouse reporting
// and bracketed paste turn clicks and pastes into keys; application cursor and keypad
// modes change what the keys send; a character set or colours stay on the user's terminal.
// Terminfo has strings for some; the others are the VT and xterm private modes.
std::string ModeResets(const Display& display) {
    const Capabilities& caps = display.Caps;
    std::string s;
    auto add = [&s](const char* cap) {
        if (cap != nullptr) s += cap;
    };
    add(caps.Rmir);
    s += "\033[?6l";  // origin mode off (it also homes the cursor)
    if (caps.Csr != nullptr) s += tiparm(caps.Csr, 0, std::max(display.Rows, 1) - 1);
    add(caps.Smam);
    s += "\033[?1000l\033[?1002l\033[?1003l\033[?1005l\033[?1006l\033[?1015l";  // mouse
    s += "\033[?2004l";                                                         // paste
    add(caps.Rmkx);
    add(caps.Rmacs);
    s += "\033(B";  // G0 is ASCII
    add(caps.Sgr0);
    add(caps.Op);
    return s;
}

// The terminal signals each arrival of keyboard bytes while the program has it: a child or
// the user's shell gets it back as it was.
void SignalInputArrivals() {
    Session.InputArrived = 1;  // bytes may have come before the signal was asked for
    int flags = fcntl(STDIN_FILENO, F_GETFL);
    Session.InputSignalled = isatty(STDIN_FILENO) && flags >= 0 &&
                             fcntl(STDIN_FILENO, F_SETOWN, getpid()) == 0 &&
                             fcntl(STDIN_FILENO, F_SETFL, flags | O_ASYNC) == 0;
}

// Async-signal-safe.
void StopSignallingInput() {
    if (!Session.InputSignalled) return;
    Session.InputSignalled = 0;
    fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) & ~O_ASYNC);
}

// Async-signal-safe: writes prepared bytes and sets the saved modes back.
void RestoreTerminal() {
    if (!Session.FullScreen) return;
    Session.FullScreen = 0;
    StopSignallingInput();
    SendNow(Session.LeaveBytes, Session.LeaveLength);
    if (Session.SavedModesValid) tcsetattr(STDIN_FILENO, TCSADRAIN, &Session.SavedModes);
}

// How long a program that the ending signal was passed on to may take to end, in steps of
// ChildStepNs; after that it is killed.
constexpr int ChildEndSteps = 500;
constexpr long ChildStepNs = 10000000;

// Async-signal-safe: passes the signal to the running program and waits for it to end.
// It ran on the user's screen in its own modes: those are put back, as after any run.
void EndRunningChild(int sig) {
    pid_t child = Session.RunningChild;
    if (child <= 0) return;
    Session.RunningChild = 0;
    kill(child, sig);
    int status;
    timespec step = {0, ChildStepNs};
    int steps = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (++steps == ChildEndSteps) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        nanosleep(&step, nullptr);
    }
    SendNow(Session.ModeResetBytes, Session.ModeResetLength);
    if (Session.SavedModesValid) tcsetattr(STDIN_FILENO, TCSADRAIN, &Session.SavedModes);
}

void EndOnSignal(int sig) {
    int saved = errno;
    SettlePendingOnSignal();
    EndRunningChild(sig);
    EraseRunFilesOnSignal();  // after the player that may be reading them has ended
    RestoreTerminal();
    errno = saved;
    // The handler was reset to the default action on entry: raised again, the signal ends
    // the program as it would have without us (core dump included) once this returns.
    raise(sig);
}

void WakeWaiter() {
    if (Session.WakePipe[1] >= 0) {
        ssize_t ignored = write(Session.WakePipe[1], "w", 1);
        (void)ignored;
    }
}

void NoteResize(int) {
    int saved = errno;
    Session.ResizeSeen = 1;
    WakeWaiter();
    errno = saved;
}

// Job control: the terminal is given back before the program stops, and taken again (raw
// mode, a full redraw) when it is continued.
void StopOnSignal(int sig) {
    int saved = errno;
    if (Session.FullScreen) {
        RestoreTerminal();
        Session.ResumeFullScreen = 1;
    }
    struct sigaction byDefault, mine;
    std::memset(&byDefault, 0, sizeof byDefault);
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(sig, &byDefault, &mine);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, sig);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(sig);  // stops here until continued
    sigaction(sig, &mine, nullptr);
    errno = saved;
}

void NoteInput(int) {
    Session.InputArrived = 1;
}

void NoteContinue(int) {
    int saved = errno;
    Session.ContinueSeen = 1;
    WakeWaiter();
    errno = saved;
}

void InstallHandlers() {
    if (Session.HandlersInstalled) return;
    Session.HandlersInstalled = true;
    if (pipe(Session.WakePipe) == 0) {
        for (int fd : Session.WakePipe) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = NoteResize;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, nullptr);
    sa.sa_handler = NoteContinue;
    sigaction(SIGCONT, &sa, nullptr);
    sa.sa_handler = NoteInput;
    sigaction(SIGIO, &sa, nullptr);
    struct sigaction current;
    if (sigaction(SIGTSTP, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
        sa.sa_handler = StopOnSignal;
        sigaction(SIGTSTP, &sa, nullptr);
    }
    sa.sa_handler = EndOnSignal;
    sa.sa_flags = SA_RESETHAND;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &sa, nullptr);
    // Signals sent from outside end the program with the terminal given back, unless the
    // program was started with them ignored (nohup, a background job), which stays so.
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
    std::atexit(Leave);
}

void EnterRawMode() {
    // The user's modes are taken once, before the first full screen: a child run may leave
    // the terminal in any mode, and that is not what the next child or the user gets back.
    if (!Session.SavedModesValid)
        Session.SavedModesValid = tcgetattr(STDIN_FILENO, &Session.SavedModes) == 0;
    if (!Session.SavedModesValid) return;
    termios raw = Session.SavedModes;
    // Every key arrives as bytes: no line editing, no echo, no signals from Ctrl-C, Ctrl-Z
    // or Ctrl-\, no flow control from Ctrl-S and Ctrl-Q, CR stays CR.
    raw.c_iflag &= ~(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | PARMRK);
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
}

void DrainWakePipe() {
    char buffer[64];
    while (Session.WakePipe[0] >= 0 && read(Session.WakePipe[0], buffer, sizeof buffer) > 0) {
    }
}

// Continued after a stop: full screen is taken again and painted whole. Stopped by SIGSTOP,
// which cannot be caught, the program is still in full screen but the terminal may have
// been set to other modes in the meantime.
void TakeTerminalAfterStop() {
    Session.ContinueSeen = 0;
    if (Session.ResumeFullScreen) {
        Session.ResumeFullScreen = 0;
        dos::Present();
    } else if (Session.FullScreen) {
        EnterRawMode();
        Session.ResizeSeen = 1;
        dos::Present();
    }
}

}  // namespace

void EnterFullScreen() {
    InstallHandlers();
    EnterRawMode();
    SignalInputArrivals();
    MeasureTerminal();
    PrepareLeaveBytes();
    ForgetShown();
    const Capabilities& caps = CurrentDisplay().Caps;
    Queue(caps.Smcup);
    // A child run may have left modes on; on the alternate screen their resets (some of
    // which home the cursor) cost nothing, as the whole screen is painted next.
    Queue(Session.ModeResetBytes, Session.ModeResetLength);
    Queue(caps.Enacs);
    Queue(caps.MetaSendsEscape);
    Session.FullScreen = 1;
    Session.ResumeFullScreen = 0;
    Session.ResizeSeen = 1;  // measure the terminal now
}

bool TakeResize() {
    if (!Session.ResizeSeen) return false;
    Session.ResizeSeen = 0;
    DrainWakePipe();
    return true;
}

void PrepareLeaveBytes() {
    const Display& display = CurrentDisplay();
    const Capabilities& caps = display.Caps;
    std::string resets = ModeResets(display);
    Keep(resets, Session.ModeResetBytes, sizeof Session.ModeResetBytes, &Session.ModeResetLength);
    std::string s = resets;
    if (caps.Cnorm) s += caps.Cnorm;
    if (caps.MetaRestore) s += caps.MetaRestore;
    if (caps.Rmcup) s += caps.Rmcup;
    // Without an alternate screen the shell's screen would stay under the user's next lines.
    if (!caps.Rmcup && caps.Clear) s += caps.Clear;
    Keep(s, Session.LeaveBytes, sizeof Session.LeaveBytes, &Session.LeaveLength);
}

bool TakeInputArrival() {
    if (Session.InputSignalled && !Session.InputArrived) return false;
    Session.InputArrived = 0;
    return true;
}

void NoteInputLeft() {
    Session.InputArrived = 1;
}

int WakeFd() {
    return Session.WakePipe[0];
}

void ActOnSignals(bool woken) {
    if (woken) DrainWakePipe();
    if (Session.ContinueSeen) TakeTerminalAfterStop();
    if (Session.ResizeSeen && Session.FullScreen) dos::Present();
}

void Leave() {
    if (!Session.FullScreen) return;
    Flush();
    RestoreTerminal();
    ForgetShown();
}

void SetRunningChild(int pid) {
    Session.RunningChild = pid;
}

bool Active() {
    return Session.FullScreen;
}

}  // namespace dos::terminal
