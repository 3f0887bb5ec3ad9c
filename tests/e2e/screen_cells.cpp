// The end-to-end tests' one reader of the terminal: what `tmux capture-pane -p -e -N` prints
// for a pane (UTF-8 text with SGR changes that carry over from line to line, line-drawing
// cells as VT100 letters between SO and SI or after Esc ( 0), and what a program sent to it.
// Each cell of a capture is read as its character and its pen: ANSI colours (foreground and
// background 0-15, '-' for the terminal's own), bold and reverse video, and whether it is a
// line-drawing cell.
//
// Seen as the shell's screen, 80 x 25 cells of a glyph, a DOS foreground (0-15) and a DOS
// background (0-7): 30-37 and 40-47 are the dark half in ANSI order (red-green-blue bits,
// where the PC has blue-green-red), 90-97 and 38;5;8-15 the bright half, and bold with 30-37
// the bright half on a terminal of eight colours. The terminal's default colours, which the
// shell never asks for, show as '.'. The foreground of a blank is not compared: it cannot be
// seen.
//
//   screen_cells video DUMP CAPTURE     the capture shows the video memory in DUMP (2,000
//       cells of a code page 437 byte and an attribute, as screen_dump writes them)
//   screen_cells check EXPECT CAPTURE   the capture shows the screen that the drawing steps
//       in EXPECT paint, one a line, in the terms the shell's screen is described in (1-based
//       columns and rows, DOS colour numbers, strings between the first and the last double
//       quote of the line, taken as they stand):
//         clear                          every cell a blank, light grey on black
//         box X1 Y1 X2 Y2 FORE BACK      a double-line frame with its inside blank;
//                                        X1 = X2 is a vertical line
//         text X Y FORE BACK "S"         S from (X, Y)
//         paint X1 Y1 X2 Y2 FORE BACK    new colours, the characters kept
//         any X1 Y1 X2 Y2                cells not compared (until a later step draws them)
//         # ...                          a comment
//   screen_cells pen CAPTURE X Y        prints the cell's pen: "FORE/BACK/BOLD/REVERSE"
//   screen_cells same KIND REF CAPTURE  the capture shows what REF (xterm-256color in UTF-8)
//       shows, as a terminal of this kind can: utf8-16, utf8-8, utf8-0, c-16, c-8, c-0
//       (locale, then colours: 16 or more, 8, none). Outside UTF-8 every character is
//       ASCII, the same where REF has ASCII, and a line-drawing cell where REF has a box
//       piece or a shade. With 8 colours the bright half is bold; without colours a bright
//       foreground is bold and a coloured background is reverse video.
//   screen_cells wire KIND CAPS RECORDING   the bytes a program sent (RECORDING, between the
//       lines "before-the-shell" and "after-the-shell" where it has them) hold only escape
//       sequences of the shapes in CAPS (hex lines, one expanded capability of the
//       terminal's entry each; digit runs stand for any number), no control byte other than
//       those the capabilities hold, no padding text, no UTF-8 outside a UTF-8 locale and no
//       colour the terminal does not have.
// Exit status 0 when the check holds; 1, with what differs, when it does not; 2 when an
// input cannot be read.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dos/cp437.h"

namespace {

constexpr int Cols = 80;
constexpr int Rows = 25;
constexpr int Default = -1;  // the terminal's own colour
constexpr int Unknown = -2;  // a direct colour, which has no number

// ---- reading a capture ----

struct Pen {
    int Fore = Default;  // ANSI index
    int Back = Default;
    bool Bold = false;
    bool Reverse = false;
    bool operator==(const Pen&) const = default;
};

struct TermCell {
    std::string Glyph = " ";
    char32_t Code = U' ';
    Pen Ink;
    bool LineDrawing = false;
};

// The capture's rows, as many as it has, each with as many cells as the line has.
using Capture = std::vector<std::vector<TermCell>>;

std::vector<int> SgrParameters(const std::string& params) {
    std::vector<int> p;
    std::string number;
    for (char c : params + ";") {
        if (c == ';' || c == ':') {
            p.push_back(number.empty() ? 0 : std::stoi(number));
            number.clear();
        } else {
            number += c;
        }
    }
    return p;
}

// 38;5;N or 48;5;N names colour N; a direct colour (38;2;R;G;B) has no number. Moves i past
// the sequence's parameters.
int ExtendedColour(const std::vector<int>& p, size_t& i) {
    if (i + 2 < p.size() && p[i + 1] == 5) {
        i += 2;
        return p[i];
    }
    if (i + 4 < p.size() && p[i + 1] == 2) i += 4;
    return Unknown;
}

void ApplySgr(Pen& pen, const std::string& params) {
    std::vector<int> p = SgrParameters(params);
    for (size_t i = 0; i < p.size(); ++i) {
        int v = p[i];
        if (v == 38 || v == 48) {
            (v == 38 ? pen.Fore : pen.Back) = ExtendedColour(p, i);
            continue;
        }
        if (v == 0) pen = Pen();
        if (v == 1 || v == 22) pen.Bold = v == 1;
        if (v == 7 || v == 27) pen.Reverse = v == 7;
        if (v >= 30 && v <= 37) pen.Fore = v - 30;
        if (v >= 90 && v <= 97) pen.Fore = v - 90 + 8;
        if (v == 39) pen.Fore = Default;
        if (v >= 40 && v <= 47) pen.Back = v - 40;
        if (v >= 100 && v <= 107) pen.Back = v - 100 + 8;
        if (v == 49) pen.Back = Default;
    }
}

size_t Utf8Length(unsigned char c) {
    return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
}

char32_t Utf8Code(const std::string& s) {
    unsigned char c = s[0];
    if (s.size() == 1) return c;
    char32_t code = c & (0x7F >> s.size());
    for (size_t i = 1; i < s.size(); ++i) code = code << 6 | (s[i] & 0x3F);
    return code;
}

Capture ReadCapture(const std::string& text) {
    Capture rows(1);
    Pen pen;
    bool lineDrawing = false;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = text[i];
        if (c == '\n') {
            rows.emplace_back();
            ++i;
        } else if (c == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
            size_t end = i + 2;
            while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) ++end;
            if (end < text.size() && text[end] == 'm')
                ApplySgr(pen, text.substr(i + 2, end - i - 2));
            i = end + 1;
        } else if (c == 0x1B && i + 1 < text.size() && text[i + 1] == ']') {
            size_t end = text.find('\a', i);  // an operating-system command carries no cell
            i = end == std::string::npos ? text.size() : end + 1;
        } else if (c == 0x1B && i + 2 < text.size() && text[i + 1] == '(') {
            lineDrawing = text[i + 2] == '0';
            i += 3;
        } else if (c == 0x1B) {
            i += 2;
        } else if (c == 0x0E || c == 0x0F) {
            lineDrawing = c == 0x0E;
            ++i;
        } else if (c < 0x20) {
            ++i;
        } else {
            TermCell cell;
            cell.Glyph = text.substr(i, Utf8Length(c));
            cell.Code = Utf8Code(cell.Glyph);
            cell.Ink = pen;
            cell.LineDrawing = lineDrawing;
            rows.back().push_back(cell);
            i += cell.Glyph.size();
        }
    }
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

// A cell beyond the capture's lines: the terminal's blank.
TermCell CellAt(const Capture& capture, int x, int y) {
    if (y < 1 || y > static_cast<int>(capture.size())) return TermCell();
    const std::vector<TermCell>& row = capture[y - 1];
    return x >= 1 && x <= static_cast<int>(row.size()) ? row[x - 1] : TermCell();
}

// ---- the shell's view: DOS colours ----

struct Cell {
    std::string Glyph = " ";
    int Fore = 7;
    int Back = 0;
    bool Compared = true;
};

using Screen = std::array<std::array<Cell, Cols>, Rows>;

// ANSI colour index (red-green-blue bits) to DOS colour number (blue-green-red bits).
int DosColour(int ansi) {
    static constexpr int FromAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (ansi == Default) return Default;
    if (ansi < 0 || ansi > 15) return Unknown;
    return FromAnsi[ansi & 7] | (ansi & 8);
}

Screen DosView(const Capture& capture) {
    Screen screen;
    for (int y = 1; y <= Rows; ++y)
        for (int x = 1; x <= Cols; ++x) {
            TermCell t = CellAt(capture, x, y);
            int fore = t.Ink.Fore;
            if (t.Ink.Bold && fore >= 0 && fore < 8) fore += 8;
            Cell& cell = screen[y - 1][x - 1];
            cell.Glyph = t.Glyph;
            cell.Fore = DosColour(fore);
            cell.Back = DosColour(t.Ink.Back);
            if (t.Ink.Reverse) std::swap(cell.Fore, cell.Back);
        }
    return screen;
}

bool ReadFile(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

std::string Utf8(char32_t code) {
    std::string s;
    if (code < 0x80) {
        s += static_cast<char>(code);
    } else if (code < 0x800) {
        s += static_cast<char>(0xC0 | code >> 6);
        s += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        s += static_cast<char>(0xE0 | code >> 12);
        s += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | code >> 18);
        s += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (code & 0x3F));
    }
    return s;
}

// The video memory of a dump, each byte as the terminal presenter shows it in UTF-8.
bool VideoScreen(const std::string& dump, Screen& s) {
    if (dump.size() != 2 * Rows * Cols) return false;
    for (int y = 0; y < Rows; ++y)
        for (int x = 0; x < Cols; ++x) {
            size_t at = 2 * (y * Cols + x);
            uint8_t attr = static_cast<uint8_t>(dump[at + 1]);
            s[y][x].Glyph = Utf8(dos::Cp437ToUnicode(static_cast<uint8_t>(dump[at])));
            s[y][x].Fore = attr & 0x0F;
            s[y][x].Back = attr >> 4 & 0x07;
        }
    return true;
}

std::vector<std::string> Glyphs(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size(); i += Utf8Length(s[i]))
        out.push_back(s.substr(i, Utf8Length(s[i])));
    return out;
}

void Put(Screen& s, int x, int y, const std::string& glyph, int fore, int back) {
    if (x < 1 || x > Cols || y < 1 || y > Rows) return;
    s[y - 1][x - 1] = Cell{glyph, fore, back, true};
}

void Text(Screen& s, int x, int y, const std::string& text, int fore, int back) {
    for (const std::string& g : Glyphs(text)) Put(s, x++, y, g, fore, back);
}

void Box(Screen& s, int x1, int y1, int x2, int y2, int fore, int back) {
    if (x1 == x2) {
        for (int y = y1; y <= y2; ++y) Put(s, x1, y, "║", fore, back);
        return;
    }
    for (int y = y1; y <= y2; ++y) {
        bool edge = y == y1 || y == y2;
        for (int x = x1; x <= x2; ++x) {
            bool side = x == x1 || x == x2;
            std::string g = edge ? "═" : side ? "║" : " ";
            if (edge && side) g = y == y1 ? (x == x1 ? "╔" : "╗") : (x == x1 ? "╚" : "╝");
            Put(s, x, y, g, fore, back);
        }
    }
}

// The cells of a rectangle, clipped to the screen.
template <typename Action>
void EachCell(Screen& s, const std::vector<int>& n, Action action) {
    for (int y = std::max(n[1], 1); y <= std::min(n[3], Rows); ++y)
        for (int x = std::max(n[0], 1); x <= std::min(n[2], Cols); ++x) action(s[y - 1][x - 1]);
}

bool Paint(const std::string& script, Screen& s, std::string& error) {
    std::istringstream lines(script);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::string quoted;
        size_t open = line.find('"'), close = line.rfind('"');
        if (open != std::string::npos && close > open) {
            quoted = line.substr(open + 1, close - open - 1);
            line = line.substr(0, open);
        }
        std::istringstream words(line);
        std::string op;
        if (!(words >> op) || op[0] == '#') continue;
        std::vector<int> n;
        for (int v; words >> v;) n.push_back(v);
        static const std::pair<const char*, size_t> Steps[] = {
            {"clear", 0}, {"box", 6}, {"text", 4}, {"paint", 6}, {"any", 4}};
        size_t wanted = SIZE_MAX;
        for (const auto& [name, count] : Steps)
            if (op == name) wanted = count;
        if (wanted == SIZE_MAX || n.size() != wanted) {
            error = "line " + std::to_string(number) + ": " + op +
                    (wanted == SIZE_MAX ? " is no step"
                                        : " takes " + std::to_string(wanted) + " numbers");
            return false;
        }
        if (op == "clear") {
            for (auto& row : s) row.fill(Cell());
        } else if (op == "box") {
            Box(s, n[0], n[1], n[2], n[3], n[4], n[5]);
        } else if (op == "text") {
            Text(s, n[0], n[1], quoted, n[2], n[3]);
        } else if (op == "paint") {
            EachCell(s, n, [&](Cell& cell) {
                cell.Fore = n[4];
                cell.Back = n[5];
            });
        } else {
            EachCell(s, n, [](Cell& cell) { cell.Compared = false; });
        }
    }
    return true;
}

char Digit(int colour) {
    if (colour == Default) return '.';
    if (colour < 0) return '?';
    return "0123456789ABCDEF"[colour];
}

std::string RowText(const Screen& s, int y) {
    std::string out;
    for (const Cell& c : s[y]) out += c.Glyph;
    return out;
}

std::string RowColours(const Screen& s, int y, bool fore) {
    std::string out;
    for (const Cell& c : s[y]) out += Digit(fore ? c.Fore : c.Back);
    return out;
}

bool SameCell(const Cell& want, const Cell& got) {
    if (!want.Compared) return true;
    if (want.Glyph != got.Glyph || want.Back != got.Back) return false;
    return want.Glyph == " " || want.Fore == got.Fore;
}

int Check(const Screen& want, const Screen& got) {
    int differing = 0, shown = 0;
    for (int y = 0; y < Rows; ++y) {
        std::string marks;
        bool differs = false;
        for (int x = 0; x < Cols; ++x) {
            bool same = SameCell(want[y][x], got[y][x]);
            marks += same ? (want[y][x].Compared ? ' ' : '~') : '^';
            if (!same) {
                differs = true;
                ++differing;
            }
        }
        if (!differs || ++shown > 6) continue;
        std::printf("row %d:\n", y + 1);
        std::printf("  expected |%s|\n", RowText(want, y).c_str());
        std::printf("  got      |%s|\n", RowText(got, y).c_str());
        std::printf("  exp fore |%s|\n", RowColours(want, y, true).c_str());
        std::printf("  got fore |%s|\n", RowColours(got, y, true).c_str());
        std::printf("  exp back |%s|\n", RowColours(want, y, false).c_str());
        std::printf("  got back |%s|\n", RowColours(got, y, false).c_str());
        std::printf("           |%s|\n", marks.c_str());
    }
    if (differing == 0) return 0;
    std::printf("%d cells differ%s\n", differing, shown > 6 ? " (the first six rows shown)" : "");
    return 1;
}

// ---- one terminal type against the reference ----

int Fail(const std::string& why) {
    std::printf("%s\n", why.c_str());
    return 1;
}

std::string Number(int colour) {
    if (colour == Default) return "-";
    if (colour == Unknown) return "?";
    return std::to_string(colour);
}

std::string PenText(const Pen& pen) {
    return Number(pen.Fore) + "/" + Number(pen.Back) + "/" + std::to_string(pen.Bold) + "/" +
           std::to_string(pen.Reverse);
}

// The pen a terminal of this many colours ("16", "8", "0") shows for a pen of the reference.
Pen ExpectedPen(const std::string& colours, const Pen& ref) {
    if (colours == "16") return ref;
    bool bright = ref.Fore >= 8;
    if (colours == "8") return Pen{ref.Fore < 0 ? ref.Fore : ref.Fore & 7, ref.Back, bright, false};
    return Pen{Default, Default, bright, ref.Back != Default && ref.Back != 0};
}

// What of a pen shows: the colour and boldness of a blank cannot be seen.
std::string VisiblePen(const Pen& pen, bool blank) {
    return blank ? "/" + Number(pen.Back) + "//" + std::to_string(pen.Reverse) : PenText(pen);
}

bool Printable(char32_t c) {
    return c >= 0x20 && c <= 0x7E;
}

int Same(const std::string& kind, const Capture& ref, const Capture& screen) {
    std::string locale = kind.substr(0, kind.find('-'));
    std::string colours = kind.substr(kind.find('-') + 1);
    if (screen.size() != Rows)
        return Fail("the screen has " + std::to_string(screen.size()) + " rows");
    for (int y = 1; y <= Rows; ++y) {
        if (screen[y - 1].size() > Cols)
            return Fail("row " + std::to_string(y) + " has " +
                        std::to_string(screen[y - 1].size()) + " cells");
        for (int x = 1; x <= Cols; ++x) {
            TermCell r = CellAt(ref, x, y), c = CellAt(screen, x, y);
            std::string where = "cell (" + std::to_string(x) + ", " + std::to_string(y) + "), '" +
                                r.Glyph + "' in the reference";
            if (locale == "utf8") {
                if (c.Glyph != r.Glyph) return Fail(where + " shows '" + c.Glyph + "'");
            } else {
                if (!Printable(c.Code)) return Fail(where + " shows a non-ASCII character");
                if (Printable(r.Code) && c.Glyph != r.Glyph)
                    return Fail(where + " shows '" + c.Glyph + "'");
                bool box = r.Code >= 0x2500 && r.Code <= 0x259F;
                if (c.LineDrawing != box)
                    return Fail(where + ": line-drawing cell " + std::to_string(c.LineDrawing) +
                                ", expected " + std::to_string(box));
                if (r.Code != U' ' && c.Code == U' ') return Fail(where + " shows a blank");
            }
            bool blank = r.Code == U' ';
            std::string want = VisiblePen(ExpectedPen(colours, r.Ink), blank);
            std::string got = VisiblePen(c.Ink, blank);
            if (got != want) return Fail(where + " has pen " + got + ", expected " + want);
        }
    }
    return 0;
}

// ---- what a program sent ----

bool Between(unsigned char c, unsigned char low, unsigned char high) {
    return c >= low && c <= high;
}

// The length of the escape sequence at bytes[i] (an Esc), 0 when none begins there: a
// control sequence (CSI), an operating system command, or Esc with intermediate bytes and a
// final one (a character set, a save or restore).
size_t EscapeLength(const std::string& bytes, size_t i) {
    size_t j = i + 1;
    auto at = [&](size_t k) -> unsigned char { return k < bytes.size() ? bytes[k] : 0; };
    if (at(j) == '[') {
        ++j;
        while (j < bytes.size() && Between(at(j), 0x30, 0x3F)) ++j;
        while (j < bytes.size() && Between(at(j), 0x20, 0x2F)) ++j;
        return j < bytes.size() && Between(at(j), 0x40, 0x7E) ? j + 1 - i : 0;
    }
    if (at(j) == ']') {
        ++j;
        while (j < bytes.size() && at(j) != 0x07 && at(j) != 0x1B) ++j;
        if (at(j) == 0x07) return j + 1 - i;
        return j + 1 < bytes.size() && at(j) == 0x1B && at(j + 1) == '\\' ? j + 2 - i : 0;
    }
    while (j < bytes.size() && Between(at(j), 0x20, 0x2F)) ++j;
    return j < bytes.size() && Between(at(j), 0x30, 0x7E) ? j + 1 - i : 0;
}

bool IsControl(unsigned char c) {
    return c <= 0x1A || Between(c, 0x1C, 0x1F) || c == 0x7F;
}

// The escape sequences of a string of bytes, each with its digit runs as '#', and the control
// bytes outside them.
struct Pieces {
    std::vector<std::string> Shapes;
    std::string Controls;
};

Pieces Split(const std::string& bytes) {
    Pieces p;
    for (size_t i = 0; i < bytes.size();) {
        size_t n = bytes[i] == 0x1B ? EscapeLength(bytes, i) : 0;
        if (n == 0) {
            if (IsControl(bytes[i])) p.Controls += bytes[i];
            ++i;
            continue;
        }
        std::string shape;
        for (size_t k = i; k < i + n; ++k) {
            bool digit = Between(bytes[k], '0', '9');
            bool runGoesOn = digit && k > i && Between(bytes[k - 1], '0', '9');
            if (!runGoesOn) shape += digit ? '#' : bytes[k];
        }
        p.Shapes.push_back(shape);
        i += n;
    }
    return p;
}

std::string Printable(const std::string& s) {
    std::string out;
    char hex[8];
    for (unsigned char c : s) {
        if (Between(c, 0x21, 0x7E)) {
            out += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "<%02X>", c);
            out += hex;
        }
    }
    return out;
}

std::string FromHex(const std::string& line) {
    std::string bytes, digits;
    for (char c : line)
        if (!std::isspace(static_cast<unsigned char>(c))) digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return bytes;
}

// False at the first byte that is not part of well-formed UTF-8; *c1 tells whether a C1
// control (U+0080 to U+009F) was among the characters.
bool WellFormedUtf8(const std::string& s, bool* c1) {
    *c1 = false;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        size_t n = c < 0x80                 ? 1
                   : Between(c, 0xC2, 0xDF) ? 2
                   : Between(c, 0xE0, 0xEF) ? 3
                   : Between(c, 0xF0, 0xF4) ? 4
                                            : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((s[i + k] & 0xC0) != 0x80) return false;
        char32_t code = Utf8Code(s.substr(i, n));
        if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        if (code >= 0x80 && code <= 0x9F) *c1 = true;
        i += n;
    }
    return true;
}

// The run's own bytes: after the line before it and up to the line after it.
std::string RunBytes(std::string recording) {
    const std::string before = "before-the-shell\r\n", after = "after-the-shell\r\n";
    if (recording.rfind(before, 0) == 0) recording.erase(0, before.size());
    if (recording.size() >= after.size() &&
        recording.compare(recording.size() - after.size(), after.size(), after) == 0)
        recording.erase(recording.size() - after.size());
    return recording;
}

// The colour codes of the SGR sequences sent.
std::vector<int> ColourCodes(const std::string& wire) {
    std::vector<int> codes;
    for (size_t i = wire.find("\x1b["); i != std::string::npos; i = wire.find("\x1b[", i + 1)) {
        size_t end = wire.find_first_not_of("0123456789;", i + 2);
        if (end == std::string::npos || wire[end] != 'm' || end == i + 2) continue;
        for (int v : SgrParameters(wire.substr(i + 2, end - i - 2)))
            if (Between(v, 30, 49) || Between(v, 90, 107)) codes.push_back(v);
    }
    return codes;
}

int Wire(const std::string& kind, const std::string& caps, const std::string& recording) {
    std::string locale = kind.substr(0, kind.find('-'));
    std::string colours = kind.substr(kind.find('-') + 1);
    std::set<std::string> declared;
    std::set<char> controls;
    std::istringstream lines(caps);
    for (std::string hex; std::getline(lines, hex);) {
        Pieces p = Split(FromHex(hex));
        declared.insert(p.Shapes.begin(), p.Shapes.end());
        controls.insert(p.Controls.begin(), p.Controls.end());
    }
    // The shell moves the cursor by address only: a CR, LF, backspace, tab, bell or NUL of its
    // own would move it where the shadow copy does not expect, or sound.
    for (char c : {'\r', '\n', '\b', '\t', '\a', '\0'}) controls.erase(c);
    std::string wire = RunBytes(recording);
    if (wire.find("$<") != std::string::npos) return Fail("padding text in the output");
    Pieces sent = Split(wire);
    for (const std::string& shape : sent.Shapes)
        if (!declared.count(shape)) return Fail("undeclared sequence " + Printable(shape));
    for (char c : sent.Controls)
        if (!controls.count(c)) return Fail("control byte " + Printable(std::string(1, c)));
    if (locale == "c") {
        for (unsigned char c : wire)
            if (c >= 0x80) return Fail("a byte above 7Fh outside UTF-8");
    } else {
        bool c1 = false;
        if (!WellFormedUtf8(wire, &c1)) return Fail("invalid UTF-8 in the output");
        if (c1) return Fail("a C1 control in the output");
    }
    std::vector<int> codes = ColourCodes(wire);
    for (int v : codes) {
        if (colours == "0") return Fail("colours sent to a terminal without colours");
        if (colours != "16" && v >= 90) return Fail("bright colour codes on eight colours");
        if (v == 38 || v == 48) return Fail("256-colour codes");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    std::string a, b;
    if (mode == "check" && argc == 4 && ReadFile(argv[2], a) && ReadFile(argv[3], b)) {
        Screen want;
        std::string error;
        if (!Paint(a, want, error)) {
            std::fprintf(stderr, "screen_cells: %s: %s\n", argv[2], error.c_str());
            return 2;
        }
        return Check(want, DosView(ReadCapture(b)));
    }
    if (mode == "video" && argc == 4 && ReadFile(argv[2], a) && ReadFile(argv[3], b)) {
        Screen want;
        if (!VideoScreen(a, want)) {
            std::fprintf(stderr, "screen_cells: %s holds no screen of video memory\n", argv[2]);
            return 2;
        }
        return Check(want, DosView(ReadCapture(b)));
    }
    if (mode == "pen" && argc == 5 && ReadFile(argv[2], a)) {
        TermCell cell = CellAt(ReadCapture(a), std::atoi(argv[3]), std::atoi(argv[4]));
        std::printf("%s\n", PenText(cell.Ink).c_str());
        return 0;
    }
    if (mode == "same" && argc == 5 && ReadFile(argv[3], a) && ReadFile(argv[4], b))
        return Same(argv[2], ReadCapture(a), ReadCapture(b));
    if (mode == "wire" && argc == 5 && ReadFile(argv[3], a) && ReadFile(argv[4], b))
        return Wire(argv[2], a, b);
    std::fprintf(
        stderr,
        "usage: screen_cells video DUMP CAPTURE | check EXPECT CAPTURE | pen CAPTURE X Y |\n"
        "       same KIND REF CAPTURE | wire KIND CAPS RECORDING\n");
    return 2;
}
