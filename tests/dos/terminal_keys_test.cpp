// The terminal backend's keys on a pseudo-terminal: while the terminal is too small to show
// the screen, what is typed is read and thrown away, and only keys typed once it is large
// enough again act. Each case runs in a child process of its own, which takes the
// pseudo-terminal as its standard input and output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "dos/console.h"
#include "dos/keyboard.h"

namespace {

// The test's side of the pseudo-terminal: it types there and reads what the program shows.
int Master = -1;

bool Resize(int columns, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    return ioctl(Master, TIOCSWINSZ, &ws) == 0;
}

// What the program has shown since the last call.
std::string Shown() {
    std::string shown;
    char buffer[4096];
    for (ssize_t n; (n = read(Master, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<size_t>(n));
    return shown;
}

// Types the bytes and waits (boundedly) until they can be read on the program's side.
bool Type(const std::string& bytes) {
    if (write(Master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return false;
    pollfd fd = {STDIN_FILENO, POLLIN, 0};
    return poll(&fd, 1, 10000) == 1;
}

bool InputWaiting() {
    pollfd fd = {STDIN_FILENO, POLLIN, 0};
    return poll(&fd, 1, 0) == 1;
}

// A terminal of columns x rows as the program's standard input and output.
bool TakePseudoTerminal(int columns, int rows) {
    Master = posix_openpt(O_RDWR | O_NOCTTY);
    if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0) return false;
    int side = open(ptsname(Master), O_RDWR | O_NOCTTY);
    if (side < 0 || !Resize(columns, rows)) return false;
    fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);
    setenv("TERM", "xterm-256color", 1);
    return dup2(side, STDIN_FILENO) >= 0 && dup2(side, STDOUT_FILENO) >= 0;
}

// The walk of the case in the child; what went wrong, or nothing.
std::string KeysWhileTooSmall() {
    if (!TakePseudoTerminal(80, 24)) return "no pseudo-terminal";
    dos::UseTerminalPresenter();
    dos::Present();
    if (Shown().find("Please enlarge the terminal") == std::string::npos)
        return "80 x 24 shows no request to enlarge the terminal";
    // D and y would erase a file at a question nobody sees.
    if (!Type("Dy")) return "the keys typed never arrived";
    if (dos::KeyPressed()) return "a key typed at 80 x 24 is waiting to act";
    if (InputWaiting()) return "the keys typed at 80 x 24 were left unread";
    // Large enough again: the screen is back, and the next key typed is the next key read.
    if (!Resize(80, 25) || raise(SIGWINCH) != 0) return "no resize";
    if (!Type("x")) return "the key typed at 80 x 25 never arrived";
    dos::KeyCode key = dos::GetKey();
    if (!(key == dos::Ordinary('x')))
        return "the first key read at 80 x 25 is " + std::to_string(key.Code) + ", not x";
    return "";
}

void RunInChild(std::string (*walk)()) {
    std::string failure = walk();
    std::fprintf(stderr, "%s\n", failure.c_str());
    _exit(failure.empty() ? 0 : 1);
}

TEST(TerminalKeysDeathTest, KeysTypedWhileTheTerminalIsTooSmallAreThrownAway) {
    EXPECT_EXIT(RunInChild(KeysWhileTooSmall), testing::ExitedWithCode(0), "^\n$");
}

}  // namespace
