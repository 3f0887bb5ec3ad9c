// The terminal presenter: shows the 80 x 25 video memory in the user's terminal as the PC's
// colour text screen would look, at the top left, and reads the keyboard raw.
// The screen is taken only when the program first waits, so start-up messages stay ordinary
// lines; it lives on the alternate screen, so the user's own lines are back after exit.
// Only cells that differ from what the terminal already shows are sent (a shadow copy keeps
// what it shows). Every byte is shown as its code page 437 glyph, one column wide, never as a
// control code; outside a UTF-8 locale box pieces come from the terminal's line-drawing set
// and the rest from plain ASCII stand-ins. The escape sequences come from terminfo. A
// terminal without colours shows the attributes as a monochrome PC screen does: a bright
// foreground bold, a coloured background in reverse video, so the bar stays visible.
#include "dos/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>

#include "dos/cp437.h"
#include "dos/names.h"
#include "dos/paths.h"
#include "dos/pending.h"

// terminfo's header defines a macro for every capability name; it comes last so that none
// of them can change the code above.
#include <term.h>

namespace dos::terminal {

namespace {

// DOS colour numbers to ANSI (curses) colour numbers. The PC orders the colour bits
// blue-green-red, ANSI red-green-blue; bit 3 (bright) is the same in both.
constexpr int AnsiColour[16] = {
    0,   // 0 black
    4,   // 1 blue
    2,   // 2 green
    6,   // 3 cyan
    1,   // 4 red
    5,   // 5 magenta
    3,   // 6 brown (ANSI yellow)
    7,   // 7 light grey
    8,   // 8 dark grey
    12,  // 9 light blue
    10,  // 10 light green
    14,  // 11 light cyan
    9,   // 12 light red
    13,  // 13 light magenta
    11,  // 14 yellow
    15,  // 15 white
};

constexpr const char* EnlargeRequest =
    "Please enlarge the terminal to at least 80 columns and 25 rows.";

// Escape sequences of this terminal (terminfo), or ANSI ones where it has none.
struct Capabilities {
    const char* Cup;    // move the cursor to row, column
    const char* Cuf;    // cursor forward n columns
    const char* Sgr0;   // all attributes off
    const char* Setaf;  // foreground colour
    const char* Setab;  // background colour
    const char* Bold;
    const char* Reverse;
    const char* Clear;  // clear the screen, cursor home
    const char* Civis;  // cursor invisible
    const char* Cnorm;  // cursor normal
    const char* Smcup;  // to the alternate screen
    const char* Rmcup;  // back from it
    const char* Smacs;  // line-drawing set on
    const char* Rmacs;  // and off
    const char* Enacs;  // enable the line-drawing set
    // What a program may leave switched on, put back after every child run and at exit.
    const char* Rmir;  // insert mode off
    const char* Csr;   // scroll region (top, bottom)
    const char* Smam;  // autowrap on
    const char* Rmkx;  // cursor and keypad keys in their normal mode
    const char* Op;    // the terminal's own colours
    // xterm's own modes (no terminfo capability): save the Meta key's mode and have it send
    // Esc before the key, as Alt+key arrives from other terminals, then restore it. Without
    // this, xterm in a UTF-8 locale sends Alt-X as the character U+00F8.
    const char* MetaSendsEscape;
    const char* MetaRestore;
    int Colours;
    char LineDrawing[128];  // VT100 line-drawing letter -> this terminal's character
};

Capabilities Caps;
bool CapsLoaded = false;
std::list<std::string> CapTexts;  // what the Caps pointers point into
bool Utf8 = true;

// The terminal's state as far as we know it (-1: unknown).
volatile sig_atomic_t FullScreen = 0;  // read by the signal handlers
Cell Shown[ScreenRows][ScreenColumns];
bool ShownValid = false;
bool EnlargeShown = false;
int AtX = -1, AtY = -1;  // cursor, 0-based
// How the terminal draws an attribute: ANSI colours (-1: the terminal's own, as after all
// attributes off), bold and reverse video.
struct Pen {
    int Fore;
    int Back;
    bool Bold;
    bool Reverse;
    bool operator==(const Pen&) const = default;
};
Pen CurPen;
bool CurPenKnown = false;
bool LineDrawingOn = false;
int CursorVisibility = -1;
int TerminalColumns = 0, TerminalRows = 0;

termios SavedModes;
bool SavedModesValid = false;
// What undoes full-screen mode, and what puts back the modes a child may have left on,
// ready for the signal handlers, which may not format.
char LeaveBytes[512];
size_t LeaveLength = 0;
char ModeResetBytes[384];
size_t ModeResetLength = 0;

std::string Out;
uint64_t BytesSent = 0;

volatile sig_atomic_t ResizeSeen = 0;
volatile sig_atomic_t ContinueSeen = 0;
// Stopped (SIGTSTP) from full screen: take it again when continued.
volatile sig_atomic_t ResumeFullScreen = 0;
// The program a run is waiting for (0: none), for the handlers that end the program.
volatile sig_atomic_t RunningChild = 0;
int WakePipe[2] = {-1, -1};
bool HandlersInstalled = false;

// A capability without its padding ("$<5>", "$<2*/>"): a delay that tputs would make for a
// slow hardware terminal, not bytes for the terminal, and shown as text if sent.
std::string WithoutPadding(const char* s) {
    std::string out;
    for (size_t i = 0; s[i] != 0; ++i) {
        if (s[i] == '$' && s[i + 1] == '<') {
            size_t end = i + 2;
            while (s[end] != 0 && std::strchr("0123456789.*/", s[end]) != nullptr) ++end;
            if (s[end] == '>' && end > i + 2) {
                i = end;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// The entry's string capability, or null when it has none.
const char* TerminfoString(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

const char* Cap(const char* name, const char* fallback) {
    if (!CapsLoaded) return fallback;
    const char* s = TerminfoString(name);
    if (s == nullptr) return nullptr;
    CapTexts.push_back(WithoutPadding(s));
    return CapTexts.back().c_str();
}

void LoadLineDrawing(const char* acsc) {
    std::memset(Caps.LineDrawing, 0, sizeof Caps.LineDrawing);
    if (acsc == nullptr) return;
    for (size_t i = 0; acsc[i] && acsc[i + 1]; i += 2) {
        unsigned char letter = static_cast<unsigned char>(acsc[i]);
        if (letter < 128) Caps.LineDrawing[letter] = acsc[i + 1];
    }
}

void LoadCapabilities() {
    int status = 0;
    CapsLoaded = setupterm(nullptr, STDOUT_FILENO, &status) == 0;
    // An entry that cannot place the cursor (TERM=dumb) is no more use to a full screen than
    // an unknown terminal type: both get ANSI sequences.
    if (CapsLoaded && TerminfoString("cup") == nullptr) {
        del_curterm(cur_term);
        CapsLoaded = false;
    }
    if (!CapsLoaded) CapsLoaded = setupterm(const_cast<char*>("ansi"), STDOUT_FILENO, &status) == 0;
    CapTexts.clear();
    Caps.Cup = Cap("cup", "\033[%i%p1%d;%p2%dH");
    Caps.Cuf = Cap("cuf", "\033[%p1%dC");
    Caps.Sgr0 = Cap("sgr0", "\033[m");
    Caps.Setaf = Cap("setaf", "\033[3%p1%dm");
    Caps.Setab = Cap("setab", "\033[4%p1%dm");
    Caps.Bold = Cap("bold", "\033[1m");
    Caps.Reverse = Cap("rev", "\033[7m");
    Caps.Clear = Cap("clear", "\033[H\033[J");
    Caps.Civis = Cap("civis", nullptr);
    Caps.Cnorm = Cap("cnorm", nullptr);
    Caps.Smcup = Cap("smcup", nullptr);
    Caps.Rmcup = Cap("rmcup", nullptr);
    Caps.Smacs = Cap("smacs", nullptr);
    Caps.Rmacs = Cap("rmacs", nullptr);
    Caps.Enacs = Cap("enacs", nullptr);
    Caps.Rmir = Cap("rmir", "\033[4l");
    Caps.Csr = Cap("csr", "\033[%i%p1%d;%p2%dr");
    Caps.Smam = Cap("smam", "\033[?7h");
    Caps.Rmkx = Cap("rmkx", "\033[?1l\033>");
    Caps.Op = Cap("op", "\033[39;49m");
    const char* term = std::getenv("TERM");
    bool xterm = term != nullptr && std::strncmp(term, "xterm", 5) == 0;
    Caps.MetaSendsEscape = xterm ? "\033[?1036s\033[?1036h" : nullptr;
    Caps.MetaRestore = xterm ? "\033[?1036r" : nullptr;
    Caps.Colours = CapsLoaded ? tigetnum(const_cast<char*>("colors")) : 8;
    LoadLineDrawing(Cap("acsc", nullptr));
}

bool LocaleIsUtf8() {
    setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// ---- output ----

void Emit(const char* s) {
    if (s != nullptr) Out += s;
}

void EmitParam(const char* s, int a) {
    if (s != nullptr) Out += tiparm(s, a);
}

void Flush() {
    BytesSent += WriteStdout(Out.data(), Out.size());
    Out.clear();
}

void ForgetTerminalState() {
    AtX = AtY = -1;
    CurPenKnown = false;
    LineDrawingOn = false;
    CursorVisibility = -1;
    ShownValid = false;
    EnlargeShown = false;
}

void AttributesOff() {
    if (LineDrawingOn) Emit(Caps.Rmacs);
    LineDrawingOn = false;
    Emit(Caps.Sgr0);
    CurPen = {-1, -1, false, false};
    CurPenKnown = true;
}

// Sixteen colours of their own; eight, whose bright half is the dark colour in bold; or none
// to set, where bold and reverse video stand in for the colours.
Pen PenFor(uint8_t attr) {
    int fore = attr & 0x0F;
    int back = (attr >> 4) & 0x07;
    bool bright = fore >= 8;
    if (Caps.Setaf == nullptr || Caps.Setab == nullptr || Caps.Colours < 8)
        return {-1, -1, bright, back != 0};
    if (Caps.Colours >= 16) return {AnsiColour[fore], AnsiColour[back], false, false};
    return {AnsiColour[fore & 7], AnsiColour[back], bright, false};
}

// True when the terminal already draws in attr, so SetAttribute(attr) would send nothing.
bool AttributeInEffect(uint8_t attr) {
    return CurPenKnown && PenFor(attr) == CurPen;
}

void SetAttribute(uint8_t attr) {
    Pen pen = PenFor(attr);
    // Bold and reverse video only end with all attributes.
    if (!CurPenKnown || (CurPen.Bold && !pen.Bold) || (CurPen.Reverse && !pen.Reverse))
        AttributesOff();
    if (pen.Bold && !CurPen.Bold) Emit(Caps.Bold);
    if (pen.Reverse && !CurPen.Reverse) Emit(Caps.Reverse);
    if (pen.Fore != CurPen.Fore) EmitParam(Caps.Setaf, pen.Fore);
    if (pen.Back != CurPen.Back) EmitParam(Caps.Setab, pen.Back);
    CurPen = pen;
}

// The characters that show one byte, and whether they come from the line-drawing set.
size_t GlyphBytes(uint8_t ch, char* buffer, bool* lineDrawing) {
    *lineDrawing = false;
    if (Utf8) return EncodeUtf8(Cp437ToUnicode(ch), buffer);
    char letter = LineDrawingLetter(ch);
    if (letter != 0 && Caps.Smacs != nullptr && Caps.LineDrawing[static_cast<int>(letter)] != 0) {
        buffer[0] = Caps.LineDrawing[static_cast<int>(letter)];
        *lineDrawing = true;
        return 1;
    }
    buffer[0] = AsciiStandIn(ch);
    return 1;
}

void EmitCell(int x, int y, const Cell& cell) {
    SetAttribute(cell.Attr);
    char glyph[4];
    bool lineDrawing = false;
    size_t n = GlyphBytes(cell.Char, glyph, &lineDrawing);
    if (lineDrawing != LineDrawingOn) {
        Emit(lineDrawing ? Caps.Smacs : Caps.Rmacs);
        LineDrawingOn = lineDrawing;
    }
    Out.append(glyph, n);
    Shown[y][x] = cell;
    // After the last column the cursor waits to wrap: its place is not to be trusted.
    AtX = x + 1 < TerminalColumns ? x + 1 : -1;
    AtY = y;
}

// The shorter of an absolute move and a move forward along the row.
std::string MoveSequence(int x, int y) {
    std::string cup = tiparm(Caps.Cup, y, x);
    if (y == AtY && AtX >= 0 && x > AtX && Caps.Cuf != nullptr) {
        std::string cuf = tiparm(Caps.Cuf, x - AtX);
        if (cuf.size() < cup.size()) return cuf;
    }
    return cup;
}

void MoveTo(int x, int y) {
    if (x == AtX && y == AtY) return;
    Out += MoveSequence(x, y);
    AtX = x;
    AtY = y;
}

// A short run of unchanged cells between two changes costs less sent again than skipped,
// when it needs no attribute change.
bool CheaperToResend(const VideoMemory& cells, int y, int from, int to) {
    if (y != AtY || from != AtX) return false;
    size_t bytes = 0;
    for (int x = from; x < to; ++x) {
        const Cell& c = cells[y][x];
        char glyph[4];
        bool lineDrawing = false;
        bytes += GlyphBytes(c.Char, glyph, &lineDrawing);
        if (lineDrawing != LineDrawingOn || !AttributeInEffect(c.Attr)) return false;
    }
    return bytes <= MoveSequence(to, y).size();
}

bool RowAsShown(const VideoMemory& cells, int y) {
    static_assert(sizeof(Cell) == 2, "cells compare as bytes");
    return std::memcmp(cells[y], Shown[y], sizeof Shown[y]) == 0;
}

void SendChangedCells(const VideoMemory& cells) {
    for (int y = 0; y < ScreenRows; ++y) {
        // Most rows are as shown: a progress line or the bar changes one or two of them.
        if (ShownValid && RowAsShown(cells, y)) continue;
        int x = 0;
        while (x < ScreenColumns) {
            const Cell& c = cells[y][x];
            if (ShownValid && c.Char == Shown[y][x].Char && c.Attr == Shown[y][x].Attr) {
                ++x;
                continue;
            }
            if (ShownValid && AtY == y && AtX >= 0 && AtX < x &&
                CheaperToResend(cells, y, AtX, x)) {
                for (int k = AtX; k < x; ++k) EmitCell(k, y, cells[y][k]);
            }
            MoveTo(x, y);
            EmitCell(x, y, c);
            ++x;
        }
    }
    ShownValid = true;
}

void ShowCursor(int cursorX, int cursorY, bool visible) {
    if (visible) MoveTo(cursorX - 1, cursorY - 1);
    // A terminal that cannot hide the cursor gets it out of the way, in the corner.
    if (!visible && Caps.Civis == nullptr) MoveTo(ScreenColumns - 1, ScreenRows - 1);
    int wanted = visible ? 1 : 0;
    if (wanted != CursorVisibility) {
        Emit(visible ? Caps.Cnorm : Caps.Civis);
        CursorVisibility = wanted;
    }
}

void ClearTerminal() {
    AttributesOff();
    Emit(Caps.Clear);
    AtX = AtY = 0;
    ShownValid = false;
    EnlargeShown = false;
}

// ---- terminal modes and signals ----

void Keep(const std::string& s, char* bytes, size_t capacity, size_t* length) {
    *length = s.size() < capacity ? s.size() : 0;
    std::memcpy(bytes, s.data(), *length);
}

// Insert mode, origin mode and a scroll region garble every later redraw; mouse reporting
// and bracketed paste turn clicks and pastes into keys; application cursor and keypad
// modes change what the keys send; a character set or colours stay on the user's terminal.
// Terminfo has strings for some; the others are the VT and xterm private modes.
std::string ModeResets() {
    std::string s;
    auto add = [&s](const char* cap) {
        if (cap != nullptr) s += cap;
    };
    add(Caps.Rmir);
    s += "\033[?6l";  // origin mode off (it also homes the cursor)
    if (Caps.Csr != nullptr) s += tiparm(Caps.Csr, 0, std::max(TerminalRows, 1) - 1);
    add(Caps.Smam);
    s += "\033[?1000l\033[?1002l\033[?1003l\033[?1005l\033[?1006l\033[?1015l";  // mouse
    s += "\033[?2004l";                                                         // paste
    add(Caps.Rmkx);
    add(Caps.Rmacs);
    s += "\033(B";  // G0 is ASCII
    add(Caps.Sgr0);
    add(Caps.Op);
    return s;
}

void MeasureTerminal() {
    winsize ws;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        TerminalColumns = ws.ws_col;
        TerminalRows = ws.ws_row;
    } else {
        TerminalColumns = ScreenColumns;
        TerminalRows = ScreenRows;
    }
}

void PrepareLeaveBytes() {
    std::string resets = ModeResets();
    Keep(resets, ModeResetBytes, sizeof ModeResetBytes, &ModeResetLength);
    std::string s = resets;
    if (Caps.Cnorm) s += Caps.Cnorm;
    if (Caps.MetaRestore) s += Caps.MetaRestore;
    if (Caps.Rmcup) s += Caps.Rmcup;
    // Without an alternate screen the shell's screen would stay under the user's next lines.
    if (!Caps.Rmcup && Caps.Clear) s += Caps.Clear;
    Keep(s, LeaveBytes, sizeof LeaveBytes, &LeaveLength);
}

// Async-signal-safe: writes prepared bytes and sets the saved modes back.
void RestoreTerminal() {
    if (!FullScreen) return;
    FullScreen = 0;
    BytesSent += WriteStdout(LeaveBytes, LeaveLength);
    if (SavedModesValid) tcsetattr(STDIN_FILENO, TCSADRAIN, &SavedModes);
}

// How long a program that the ending signal was passed on to may take to end, in steps of
// ChildStepNs; after that it is killed.
constexpr int ChildEndSteps = 500;
constexpr long ChildStepNs = 10000000;

// Async-signal-safe: passes the signal to the running program and waits for it to end.
// It ran on the user's screen in its own modes: those are put back, as after any run.
void EndRunningChild(int sig) {
    pid_t child = RunningChild;
    if (child <= 0) return;
    RunningChild = 0;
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
    BytesSent += WriteStdout(ModeResetBytes, ModeResetLength);
    if (SavedModesValid) tcsetattr(STDIN_FILENO, TCSADRAIN, &SavedModes);
}

void EndOnSignal(int sig) {
    int saved = errno;
    SettlePendingOnSignal();
    EndRunningChild(sig);
    RestoreTerminal();
    errno = saved;
    // The handler was reset to the default action on entry: raised again, the signal ends
    // the program as it would have without us (core dump included) once this returns.
    raise(sig);
}

void WakeWaiter() {
    if (WakePipe[1] >= 0) {
        ssize_t ignored = write(WakePipe[1], "w", 1);
        (void)ignored;
    }
}

void NoteResize(int) {
    int saved = errno;
    ResizeSeen = 1;
    WakeWaiter();
    errno = saved;
}

// Job control: the terminal is given back before the program stops, and taken again (raw
// mode, a full redraw) when it is continued.
void StopOnSignal(int sig) {
    int saved = errno;
    if (FullScreen) {
        RestoreTerminal();
        ResumeFullScreen = 1;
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

void NoteContinue(int) {
    int saved = errno;
    ContinueSeen = 1;
    WakeWaiter();
    errno = saved;
}

void InstallHandlers() {
    if (HandlersInstalled) return;
    HandlersInstalled = true;
    if (pipe(WakePipe) == 0) {
        for (int fd : WakePipe) {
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
    if (!SavedModesValid) SavedModesValid = tcgetattr(STDIN_FILENO, &SavedModes) == 0;
    if (!SavedModesValid) return;
    termios raw = SavedModes;
    // Every key arrives as bytes: no line editing, no echo, no signals from Ctrl-C, Ctrl-Z
    // or Ctrl-\, no flow control from Ctrl-S and Ctrl-Q, CR stays CR.
    raw.c_iflag &= ~(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | PARMRK);
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
}

void EnterFullScreen() {
    InstallHandlers();
    EnterRawMode();
    MeasureTerminal();
    PrepareLeaveBytes();
    ForgetTerminalState();
    Emit(Caps.Smcup);
    // A child run may have left modes on; on the alternate screen their resets (some of
    // which home the cursor) cost nothing, as the whole screen is painted next.
    Out.append(ModeResetBytes, ModeResetLength);
    Emit(Caps.Enacs);
    Emit(Caps.MetaSendsEscape);
    FullScreen = 1;
    ResumeFullScreen = 0;
    ResizeSeen = 1;  // measure the terminal now
}

// Continued after a stop: full screen is taken again and painted whole. Stopped by SIGSTOP,
// which cannot be caught, the program is still in full screen but the terminal may have
// been set to other modes in the meantime.
void TakeTerminalAfterStop() {
    ContinueSeen = 0;
    if (ResumeFullScreen) {
        ResumeFullScreen = 0;
        dos::Present();
    } else if (FullScreen) {
        EnterRawMode();
        ResizeSeen = 1;
        dos::Present();
    }
}

void ShowEnlargeRequest() {
    ClearTerminal();
    size_t room = TerminalColumns > 1 ? static_cast<size_t>(TerminalColumns - 1) : 0;
    Out.append(EnlargeRequest, std::min(room, std::strlen(EnlargeRequest)));
    AtX = AtY = -1;
    EnlargeShown = true;
}

void DrainWakePipe() {
    char buffer[64];
    while (WakePipe[0] >= 0 && read(WakePipe[0], buffer, sizeof buffer) > 0) {
    }
}

[[noreturn]] void EndOnHangup() {
    Leave();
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
        pollfd fds[2] = {{watchInput ? STDIN_FILENO : -1, POLLIN, 0}, {WakePipe[0], POLLIN, 0}};
        int n = poll(fds, 2, wait);
        if (n > 0 && fds[1].revents != 0) DrainWakePipe();
        if (ContinueSeen) TakeTerminalAfterStop();
        if (ResizeSeen && FullScreen) dos::Present();
        if (n < 0 && errno != EINTR) return false;
        if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) return true;
        if (wait == 0) return false;
    }
}

}  // namespace

int CursesColour(int dosColour) {
    return AnsiColour[dosColour & 0x0F];
}

void Reset() {
    Leave();
    Utf8 = LocaleIsUtf8();
    LoadCapabilities();
    ForgetTerminalState();
}

void Show(const VideoMemory& cells, int cursorX, int cursorY, bool cursorVisible) {
    if (!FullScreen) EnterFullScreen();
    if (ResizeSeen) {
        ResizeSeen = 0;
        DrainWakePipe();
        MeasureTerminal();
        PrepareLeaveBytes();
        // Whatever the terminal did to its contents while resizing, paint it all afresh.
        ClearTerminal();
    }
    if (TerminalColumns < ScreenColumns || TerminalRows < ScreenRows) {
        if (!EnlargeShown) ShowEnlargeRequest();
        ShowCursor(1, 1, false);
        Flush();
        return;
    }
    EnlargeShown = false;
    SendChangedCells(cells);
    ShowCursor(cursorX, cursorY, cursorVisible);
    Flush();
}

void Leave() {
    if (!FullScreen) return;
    Flush();
    RestoreTerminal();
    ForgetTerminalState();
}

void SetRunningChild(int pid) {
    RunningChild = pid;
}

bool Active() {
    return FullScreen;
}
uint64_t BytesWritten() {
    return BytesSent;
}

size_t WriteStdout(const char* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = write(STDOUT_FILENO, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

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
    if (capacity == 0) return 0;
    pollfd fd = {STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0) return 0;
    ssize_t n = read(STDIN_FILENO, buffer, capacity);
    if (n > 0) return static_cast<size_t>(n);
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
