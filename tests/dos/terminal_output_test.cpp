// The encoder's bytes for whole frames, one table of cases: the cells drawn over a screen
// the terminal already shows, the terminal's capabilities (16, 8 and no colours, in and
// outside UTF-8, its width) and the exact bytes that must reach the terminal.
#include "dos/internal/terminal_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using dos::terminal::Capabilities;
using dos::terminal::Display;

// A 256-colour xterm: sixteen colours of its own, a cursor it can hide.
Capabilities Colours16() {
    Capabilities caps{};
    caps.Cup = "\033[%i%p1%d;%p2%dH";
    caps.Cuf = "\033[%p1%dC";
    caps.Sgr0 = "\033(B\033[m";
    caps.Setaf = "\033[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    caps.Setab = "\033[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
    caps.Bold = "\033[1m";
    caps.Reverse = "\033[7m";
    caps.Clear = "\033[H\033[2J";
    caps.Civis = "\033[?25l";
    caps.Cnorm = "\033[?12l\033[?25h";
    caps.Colours = 256;
    return caps;
}

// An ANSI console: eight colours, no way to hide the cursor.
Capabilities Colours8() {
    Capabilities caps{};
    caps.Cup = "\033[%i%p1%d;%p2%dH";
    caps.Cuf = "\033[%p1%dC";
    caps.Sgr0 = "\033[0;10m";
    caps.Setaf = "\033[3%p1%dm";
    caps.Setab = "\033[4%p1%dm";
    caps.Bold = "\033[1m";
    caps.Reverse = "\033[7m";
    caps.Clear = "\033[H\033[J";
    caps.Colours = 8;
    return caps;
}

// A VT100-like terminal: no colours, the line-drawing set behind shift-out and shift-in.
Capabilities NoColours() {
    Capabilities caps{};
    caps.Cup = "\033[%i%p1%d;%p2%dH";
    caps.Cuf = "\033[%p1%dC";
    caps.Sgr0 = "\033[m\017";
    caps.Bold = "\033[1m";
    caps.Reverse = "\033[7m";
    caps.Clear = "\033[H\033[J";
    caps.Civis = "\033[?25l";
    caps.Smacs = "\016";
    caps.Rmacs = "\017";
    caps.Colours = -1;
    for (char letter : std::string("`afgjklmnopqrstuvwxyz{|}~"))
        caps.LineDrawing[int(letter)] = letter;
    return caps;
}

// Control bytes made visible, so that a failure shows what was sent.
std::string Visible(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 0x1B) {
            out += "\\e";
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

struct Drawn {
    int X, Y;  // 1-based
    const char* Text;
    uint8_t Attr;
};

struct Case {
    const char* Name;
    Capabilities Caps;
    bool Utf8;
    std::vector<Drawn> Cells;  // drawn on a screen the terminal shows blank, grey on black
    int CursorX, CursorY;
    bool CursorVisible;
    int Columns;  // the terminal's width for this frame
    const char* Expected;
};

// The bytes of the frame that draws the case's cells over a blank screen already shown.
std::string Encode(const Case& c) {
    Display display{c.Caps, c.Utf8, dos::ScreenColumns, dos::ScreenRows};
    dos::VideoMemory cells;
    dos::terminal::ShownScreen shown;
    std::string out;
    dos::terminal::EncodeFrame(display, cells, 1, 1, false, shown, out);
    for (const Drawn& d : c.Cells)
        for (int i = 0; d.Text[i] != 0; ++i)
            cells[d.Y - 1][d.X - 1 + i] = dos::Cell{static_cast<uint8_t>(d.Text[i]), d.Attr};
    out.clear();
    display.Columns = c.Columns;
    dos::terminal::EncodeFrame(display, cells, c.CursorX, c.CursorY, c.CursorVisible, shown, out);
    return out;
}

TEST(TerminalOutput, FramesSendTheBytesOfTheTerminal) {
    const int W = dos::ScreenColumns;
    const Case cases[] = {
        {"16 colours: bright yellow on blue, a control byte as its glyph in UTF-8",
         Colours16(),
         true,
         {{1, 2,
           "\x10"
           "A",
           0x1E}},
         1,
         1,
         false,
         W,
         "\033[2;1H\033[93m\033[44m\xE2\x96\xBA"
         "A"},
        {"16 colours: dark grey on grey in the last cell",
         Colours16(),
         true,
         {{80, 25, "x", 0x78}},
         1,
         1,
         false,
         W,
         "\033[25;80H\033[90m\033[47mx"},
        {"8 colours: the bright half is the dark colour in bold; the cursor goes to the corner",
         Colours8(),
         true,
         {{1, 2, "AB", 0x1E}},
         1,
         1,
         false,
         W,
         "\033[2;1H\033[1m\033[33m\033[44mAB\033[25;80H"},
        {"8 colours: bold ends only with all attributes",
         Colours8(),
         true,
         {{1, 2, "A", 0x0F}, {2, 2, "B", 0x07}},
         1,
         1,
         false,
         W,
         "\033[2;1H\033[1mA\033[0;10m\033[37m\033[40mB\033[25;80H"},
        {"no colours: a coloured background in reverse video, a bright foreground bold",
         NoColours(),
         false,
         {{1, 2, "A", 0x70}, {2, 2, "B", 0x1F}, {3, 2, "C", 0x07}},
         1,
         1,
         false,
         W,
         "\033[2;1H\033[7mA\033[1mB\033[m\017C"},
        {"outside UTF-8: box pieces from the line-drawing set, the rest in ASCII",
         NoColours(),
         false,
         {{1, 2, "\xC9\xCD\x10", 0x07}},
         1,
         1,
         false,
         W,
         "\033[2;1H\016lq\017>"},
        {"a short unchanged run is sent again rather than moved over",
         Colours16(),
         true,
         {{1, 2, "A", 0x07}, {3, 2, "B", 0x07}},
         1,
         1,
         false,
         W,
         "\033[2;1HA B"},
        {"a longer unchanged run is moved over along the row",
         Colours16(),
         true,
         {{1, 2, "A", 0x07}, {20, 2, "B", 0x07}},
         1,
         1,
         false,
         W,
         "\033[2;1HA\033[18CB"},
        {"a visible cursor is placed and shown",
         Colours16(),
         true,
         {},
         5,
         3,
         true,
         W,
         "\033[3;5H\033[?12l\033[?25h"},
        {"nothing changed: nothing sent", Colours16(), true, {}, 1, 1, false, W, ""},
        {"a narrow terminal: the request to enlarge it, wrapped at blanks to its width",
         Colours16(),
         true,
         {{1, 2, "A", 0x07}},
         1,
         1,
         false,
         40,
         "\033(B\033[m\033[H\033[2JPlease enlarge the terminal to at least\033[2;1H80 columns "
         "and 25 rows."},
    };
    for (const Case& c : cases) EXPECT_EQ(Visible(Encode(c)), Visible(c.Expected)) << c.Name;
}

// What a terminal of this size shows, once it has shown the screen and shrunk, as its lines.
std::string EnlargeRequestOn(int columns, int rows) {
    Display display{Colours16(), true, dos::ScreenColumns, dos::ScreenRows};
    dos::VideoMemory cells{};
    dos::terminal::ShownScreen shown;
    std::string out;
    dos::terminal::EncodeFrame(display, cells, 1, 1, false, shown, out);
    out.clear();
    display.Columns = columns;
    display.Rows = rows;
    dos::terminal::EncodeFrame(display, cells, 1, 1, false, shown, out);
    std::string again;
    dos::terminal::EncodeFrame(display, cells, 1, 1, false, shown, again);
    EXPECT_EQ(again, "") << "a second frame at " << columns << " x " << rows;
    return out;
}

TEST(TerminalOutput, TheEnlargeRequestFitsTheTerminalAndNamesTheSize) {
    struct Case {
        int Columns, Rows;
        std::vector<std::string> Lines;  // each from column 1 of its row, the last column free
    };
    const Case cases[] = {
        {80, 24, {"Please enlarge the terminal to at least 80 columns and 25 rows."}},
        {64, 25, {"Please enlarge the terminal to at least 80 columns and 25 rows."}},
        {63, 30, {"Please enlarge the terminal to at least 80 columns and 25", "rows."}},
        {50, 25, {"Please enlarge the terminal to at least 80", "columns and 25 rows."}},
        {30, 3, {"Please enlarge the terminal", "to at least 80 columns and 25", "rows."}},
        // Too few rows for the whole sentence: a shorter one that still names the size.
        {30, 2, {"Please enlarge the terminal", "to 80x25."}},
        {10, 2, {"Enlarge", "to 80x25"}},
        {12, 1, {"80x25"}},
        {3, 2, {"80", "x2"}},
    };
    for (const Case& c : cases) {
        std::string expected = "\033(B\033[m\033[H\033[2J" + c.Lines[0];
        for (size_t row = 1; row < c.Lines.size(); ++row)
            expected += "\033[" + std::to_string(row + 1) + ";1H" + c.Lines[row];
        EXPECT_EQ(Visible(EnlargeRequestOn(c.Columns, c.Rows)), Visible(expected))
            << c.Columns << " x " << c.Rows;
    }
}

}  // namespace
