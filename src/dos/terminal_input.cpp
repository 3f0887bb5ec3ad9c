// The keyboard side of the terminal, as the BIOS keyboard buffer is to a DOS program: a wait
// until keys have arrived or the time is up, and a read of what has arrived that never
// waits. A resize or a continue after a stop is acted on while the program waits, since
// that is when the screen is its own to repaint. A terminal that has gone (hung up) ends
// the program, as nobody is left to answer it.
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "dos/internal/pending.h"
#include "dos/internal/run_files.h"
#include "dos/internal/terminal.h"
#include "dos/internal/terminal_session.h"

namespace dos::terminal {

namespace {

// As an ending signal does: the entry a file service holds under a name of its own is given
// back first.
[[noreturn]] void EndOnHangup() {
    SettlePendingOnSignal();
    Leave();
    EraseRunFilesOnSignal();
    signal(SIGHUP, SIG_DFL);
    raise(SIGHUP);
    _exit(129);
}

// Waits for the time (-1: no limit) or, when watchInput, for keyboard bytes; shows a resize
// of the terminal at once and goes on waiting. True when keyboard bytes are waiting.
bool Wait(int timeoutMs, bool watchInput) {
    long long deadline = MonotonicMs() + timeoutMs;
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0) {
            long long left = deadline - MonotonicMs();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        pollfd fds[2] = {{watchInput ? STDIN_FILENO : -1, POLLIN, 0}, {WakeFd(), POLLIN, 0}};
        int n = poll(fds, 2, wait);
        ActOnSignals(n > 0 && fds[1].revents != 0);
        if (n < 0 && errno != EINTR) return false;
        if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) return true;
        if (wait == 0) return false;
    }
}

}  // namespace

bool WaitForInput(int timeoutMs) {
    return Wait(timeoutMs, true);
}

void WaitForNewInput(int timeoutMs) {
    // Bytes nobody has read yet would end every wait at once and turn a caller's idle loop
    // into a busy one: then only the time counts.
    pollfd fd = {STDIN_FILENO, POLLIN, 0};
    Wait(timeoutMs, poll(&fd, 1, 0) <= 0);
}

size_t ReadInput(uint8_t* buffer, size_t capacity) {
    // A key test between the files of a long run costs no system call while nothing came.
    if (capacity == 0 || !TakeInputArrival()) return 0;
    pollfd fd = {STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0) return 0;
    ssize_t n = read(STDIN_FILENO, buffer, capacity);
    if (n > 0) {
        if (static_cast<size_t>(n) == capacity) NoteInputLeft();
        return static_cast<size_t>(n);
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
    // The terminal has gone: nobody can answer a prompt any more.
    EndOnHangup();
}

long long MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace dos::terminal
