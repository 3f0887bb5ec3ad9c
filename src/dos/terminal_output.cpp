// What the terminal presenter sends: the 80 x 25 video memory as the PC's colour text screen
// would look, at the top left of the user's terminal. Only cells that differ from what the
// terminal already shows are sent (a shadow copy keeps what it shows). Every byte is shown
// as its code page 437 glyph, one column wide, never as a control code; outside a UTF-8
// locale box pieces come from the terminal's line-drawing set and the rest from plain ASCII
// stand-ins. The escape sequences come from terminfo. A terminal without colours shows the
// attributes as a monochrome PC screen does: a bright foreground bold, a coloured background
// in reverse video, so the bar stays visible.
#include "dos/internal/terminal_output.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string_view>
#include <vector>

#include "dos/cp437.h"
#include "dos/internal/names.h"
#include "dos/internal/terminal_session.h"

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

// The request to enlarge too small a terminal, from the whole sentence to the bare size it
// asks for: the first that fits the terminal, wrapped at blanks, is shown.
constexpr std::string_view EnlargeRequests[] = {
    "Please enlarge the terminal to at least 80 columns and 25 rows.",
    "Please enlarge the terminal to 80x25.",
    "Enlarge to 80x25",
    "80x25",
};

// The terminal in use and what it shows.
struct OutputState {
    Display Term{};
    std::list<std::string> CapTexts;  // what Term.Caps points into
    ShownScreen Shown;
    std::string Pending;  // queued for the next Flush()
    uint64_t BytesSent = 0;
};

OutputState Output;

// ---- capabilities ----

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

void LoadLineDrawing(Capabilities& caps, const char* acsc) {
    std::memset(caps.LineDrawing, 0, sizeof caps.LineDrawing);
    if (acsc == nullptr) return;
    for (size_t i = 0; acsc[i] && acsc[i + 1]; i += 2) {
        unsigned char letter = static_cast<unsigned char>(acsc[i]);
        if (letter < 128) caps.LineDrawing[letter] = acsc[i + 1];
    }
}

// The capabilities of the terminal on standard output, kept in texts; ANSI sequences where
// no terminfo entry can be had.
Capabilities LoadCapabilities(std::list<std::string>& texts) {
    int status = 0;
    bool loaded = setupterm(nullptr, STDOUT_FILENO, &status) == 0;
    // An entry that cannot place the cursor (TERM=dumb) is no more use to a full screen than
    // an unknown terminal type: both get ANSI sequences.
    if (loaded && TerminfoString("cup") == nullptr) {
        del_curterm(cur_term);
        loaded = false;
    }
    if (!loaded) loaded = setupterm(const_cast<char*>("ansi"), STDOUT_FILENO, &status) == 0;
    auto cap = [&](const char* name, const char* fallback) -> const char* {
        if (!loaded) return fallback;
        const char* s = TerminfoString(name);
        if (s == nullptr) return nullptr;
        texts.push_back(WithoutPadding(s));
        return texts.back().c_str();
    };
    Capabilities caps{};
    caps.Cup = cap("cup", "\033[%i%p1%d;%p2%dH");
    caps.Cuf = cap("cuf", "\033[%p1%dC");
    caps.Sgr0 = cap("sgr0", "\033[m");
    caps.Setaf = cap("setaf", "\033[3%p1%dm");
    caps.Setab = cap("setab", "\033[4%p1%dm");
    caps.Bold = cap("bold", "\033[1m");
    caps.Reverse = cap("rev", "\033[7m");
    caps.Clear = cap("clear", "\033[H\033[J");
    caps.Civis = cap("civis", nullptr);
    caps.Cnorm = cap("cnorm", nullptr);
    caps.Smcup = cap("smcup", nullptr);
    caps.Rmcup = cap("rmcup", nullptr);
    caps.Smacs = cap("smacs", nullptr);
    caps.Rmacs = cap("rmacs", nullptr);
    caps.Enacs = cap("enacs", nullptr);
    caps.Rmir = cap("rmir", "\033[4l");
    caps.Csr = cap("csr", "\033[%i%p1%d;%p2%dr");
    caps.Smam = cap("smam", "\033[?7h");
    caps.Rmkx = cap("rmkx", "\033[?1l\033>");
    caps.Op = cap("op", "\033[39;49m");
    const char* term = std::getenv("TERM");
    bool xterm = term != nullptr && std::strncmp(term, "xterm", 5) == 0;
    caps.MetaSendsEscape = xterm ? "\033[?1036s\033[?1036h" : nullptr;
    caps.MetaRestore = xterm ? "\033[?1036r" : nullptr;
    caps.Colours = loaded ? tigetnum(const_cast<char*>("colors")) : 8;
    LoadLineDrawing(caps, cap("acsc", nullptr));
    return caps;
}

bool LocaleIsUtf8() {
    setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// ---- the encoder ----

// The text in lines of at most width characters, broken at blanks; a word longer than a line
// is broken where the line ends.
std::vector<std::string_view> WrappedLines(std::string_view text, size_t width) {
    std::vector<std::string_view> wrapped;
    while (!text.empty()) {
        size_t end = text.size();
        if (end > width) {
            size_t blank = text.rfind(' ', width);
            end = blank != std::string_view::npos && blank > 0 ? blank : width;
        }
        wrapped.push_back(text.substr(0, end));
        text.remove_prefix(end);
        while (!text.empty() && text[0] == ' ') text.remove_prefix(1);
    }
    return wrapped;
}

// One frame's worth of encoding: the display written for, what it shows, and the bytes.
class Encoder {
  public:
    Encoder(const Display& display, ShownScreen& shown, std::string& out)
        : Term(display), Caps(display.Caps), S(shown), Out(out) {}

    void Frame(const VideoMemory& cells, int cursorX, int cursorY, bool cursorVisible) {
        if (Term.Columns < ScreenColumns || Term.Rows < ScreenRows) {
            if (!S.EnlargeShown) ShowEnlargeRequest();
            ShowCursor(1, 1, false);
            return;
        }
        S.EnlargeShown = false;
        SendChangedCells(cells);
        ShowCursor(cursorX, cursorY, cursorVisible);
    }

    void Clear() {
        AttributesOff();
        Emit(Caps.Clear);
        S.AtX = S.AtY = 0;
        S.CellsValid = false;
        S.EnlargeShown = false;
    }

  private:
    void Emit(const char* s) {
        if (s != nullptr) Out += s;
    }

    void EmitParam(const char* s, int a) {
        if (s != nullptr) Out += tiparm(s, a);
    }

    void AttributesOff() {
        if (S.LineDrawingOn) Emit(Caps.Rmacs);
        S.LineDrawingOn = false;
        Emit(Caps.Sgr0);
        S.CurPen = Pen{};
        S.CurPenKnown = true;
    }

    // Sixteen colours of their own; eight, whose bright half is the dark colour in bold; or
    // none to set, where bold and reverse video stand in for the colours.
    Pen PenFor(uint8_t attr) const {
        int fore = attr & 0x0F;
        int back = (attr >> 4) & 0x07;
        bool bright = fore >= 8;
        if (Caps.Setaf == nullptr || Caps.Setab == nullptr || Caps.Colours < 8)
            return {-1, -1, bright, back != 0};
        if (Caps.Colours >= 16) return {AnsiColour[fore], AnsiColour[back], false, false};
        return {AnsiColour[fore & 7], AnsiColour[back], bright, false};
    }

    // True when the terminal already draws in attr, so SetAttribute(attr) would send nothing.
    bool AttributeInEffect(uint8_t attr) const { return S.CurPenKnown && PenFor(attr) == S.CurPen; }

    void SetAttribute(uint8_t attr) {
        Pen pen = PenFor(attr);
        // Bold and reverse video only end with all attributes.
        if (!S.CurPenKnown || (S.CurPen.Bold && !pen.Bold) || (S.CurPen.Reverse && !pen.Reverse))
            AttributesOff();
        if (pen.Bold && !S.CurPen.Bold) Emit(Caps.Bold);
        if (pen.Reverse && !S.CurPen.Reverse) Emit(Caps.Reverse);
        if (pen.Fore != S.CurPen.Fore) EmitParam(Caps.Setaf, pen.Fore);
        if (pen.Back != S.CurPen.Back) EmitParam(Caps.Setab, pen.Back);
        S.CurPen = pen;
    }

    // The characters that show one byte, and whether they come from the line-drawing set.
    size_t GlyphBytes(uint8_t ch, char* buffer, bool* lineDrawing) const {
        *lineDrawing = false;
        if (Term.Utf8) return EncodeUtf8(Cp437ToUnicode(ch), buffer);
        char letter = LineDrawingLetter(ch);
        if (letter != 0 && Caps.Smacs != nullptr &&
            Caps.LineDrawing[static_cast<int>(letter)] != 0) {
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
        if (lineDrawing != S.LineDrawingOn) {
            Emit(lineDrawing ? Caps.Smacs : Caps.Rmacs);
            S.LineDrawingOn = lineDrawing;
        }
        Out.append(glyph, n);
        S.Cells[y][x] = cell;
        // After the last column the cursor waits to wrap: its place is not to be trusted.
        S.AtX = x + 1 < Term.Columns ? x + 1 : -1;
        S.AtY = y;
    }

    // The shorter of an absolute move and a move forward along the row.
    std::string MoveSequence(int x, int y) const {
        std::string cup = tiparm(Caps.Cup, y, x);
        if (y == S.AtY && S.AtX >= 0 && x > S.AtX && Caps.Cuf != nullptr) {
            std::string cuf = tiparm(Caps.Cuf, x - S.AtX);
            if (cuf.size() < cup.size()) return cuf;
        }
        return cup;
    }

    void MoveTo(int x, int y) {
        if (x == S.AtX && y == S.AtY) return;
        Out += MoveSequence(x, y);
        S.AtX = x;
        S.AtY = y;
    }

    // A short run of unchanged cells between two changes costs less sent again than
    // skipped, when it needs no attribute change.
    bool CheaperToResend(const VideoMemory& cells, int y, int from, int to) const {
        if (y != S.AtY || from != S.AtX) return false;
        size_t bytes = 0;
        for (int x = from; x < to; ++x) {
            const Cell& c = cells[y][x];
            char glyph[4];
            bool lineDrawing = false;
            bytes += GlyphBytes(c.Char, glyph, &lineDrawing);
            if (lineDrawing != S.LineDrawingOn || !AttributeInEffect(c.Attr)) return false;
        }
        return bytes <= MoveSequence(to, y).size();
    }

    bool RowAsShown(const VideoMemory& cells, int y) const {
        static_assert(sizeof(Cell) == 2, "cells compare as bytes");
        return std::memcmp(cells[y], S.Cells[y], sizeof S.Cells[y]) == 0;
    }

    void SendChangedCells(const VideoMemory& cells) {
        for (int y = 0; y < ScreenRows; ++y) {
            // Most rows are as shown: a progress line or the bar changes one or two of them.
            if (S.CellsValid && RowAsShown(cells, y)) continue;
            int x = 0;
            while (x < ScreenColumns) {
                const Cell& c = cells[y][x];
                if (S.CellsValid && c.Char == S.Cells[y][x].Char && c.Attr == S.Cells[y][x].Attr) {
                    ++x;
                    continue;
                }
                if (S.CellsValid && S.AtY == y && S.AtX >= 0 && S.AtX < x &&
                    CheaperToResend(cells, y, S.AtX, x)) {
                    for (int k = S.AtX; k < x; ++k) EmitCell(k, y, cells[y][k]);
                }
                MoveTo(x, y);
                EmitCell(x, y, c);
                ++x;
            }
        }
        S.CellsValid = true;
    }

    void ShowCursor(int cursorX, int cursorY, bool visible) {
        if (visible) MoveTo(cursorX - 1, cursorY - 1);
        // A terminal that cannot hide the cursor gets it out of the way, in the corner.
        if (!visible && Caps.Civis == nullptr) MoveTo(ScreenColumns - 1, ScreenRows - 1);
        int wanted = visible ? 1 : 0;
        if (wanted != S.CursorVisibility) {
            Emit(visible ? Caps.Cnorm : Caps.Civis);
            S.CursorVisibility = wanted;
        }
    }

    void ShowEnlargeRequest() {
        Clear();
        // The last column stays free: a terminal wraps after a character written there.
        size_t width = Term.Columns > 1 ? static_cast<size_t>(Term.Columns - 1) : 1;
        size_t rows = Term.Rows > 0 ? static_cast<size_t>(Term.Rows) : 1;
        std::vector<std::string_view> request;
        for (std::string_view form : EnlargeRequests) {
            request = WrappedLines(form, width);
            if (request.size() <= rows) break;
        }
        request.resize(std::min(request.size(), rows));
        for (size_t y = 0; y < request.size(); ++y) {
            MoveTo(0, static_cast<int>(y));
            Out.append(request[y]);
            S.AtX = static_cast<int>(request[y].size());
        }
        S.EnlargeShown = true;
    }

    const Display& Term;
    const Capabilities& Caps;
    ShownScreen& S;
    std::string& Out;
};

}  // namespace

void EncodeFrame(const Display& display, const VideoMemory& cells, int cursorX, int cursorY,
                 bool cursorVisible, ShownScreen& shown, std::string& out) {
    Encoder(display, shown, out).Frame(cells, cursorX, cursorY, cursorVisible);
}

void EncodeClear(const Display& display, ShownScreen& shown, std::string& out) {
    Encoder(display, shown, out).Clear();
}

int CursesColour(int dosColour) {
    return AnsiColour[dosColour & 0x0F];
}

void Reset() {
    Leave();
    Output = {};
    Output.Term.Utf8 = LocaleIsUtf8();
    Output.Term.Caps = LoadCapabilities(Output.CapTexts);
}

void Show(const VideoMemory& cells, int cursorX, int cursorY, bool cursorVisible) {
    if (!Active()) EnterFullScreen();
    if (TakeResize()) {
        MeasureTerminal();
        PrepareLeaveBytes();
        // Whatever the terminal did to its contents while resizing, paint it all afresh.
        EncodeClear(Output.Term, Output.Shown, Output.Pending);
    }
    EncodeFrame(Output.Term, cells, cursorX, cursorY, cursorVisible, Output.Shown, Output.Pending);
    Flush();
}

uint64_t BytesWritten() {
    return Output.BytesSent;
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

bool EnlargeRequestShown() {
    return Output.Shown.EnlargeShown;
}

const Display& CurrentDisplay() {
    return Output.Term;
}

void MeasureTerminal() {
    winsize ws;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        Output.Term.Columns = ws.ws_col;
        Output.Term.Rows = ws.ws_row;
    } else {
        Output.Term.Columns = ScreenColumns;
        Output.Term.Rows = ScreenRows;
    }
}

void Queue(const char* bytes, size_t count) {
    Output.Pending.append(bytes, count);
}

void Queue(const char* s) {
    if (s != nullptr) Output.Pending += s;
}

void Flush() {
    SendNow(Output.Pending.data(), Output.Pending.size());
    Output.Pending.clear();
}

void ForgetShown() {
    Output.Shown = {};
}

void SendNow(const char* bytes, size_t count) {
    Output.BytesSent += WriteStdout(bytes, count);
}

}  // namespace dos::terminal
