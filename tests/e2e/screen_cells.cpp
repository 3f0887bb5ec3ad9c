// The end-to-end tests' view of a screen as the user sees it: 80 x 25 cells, each a glyph, a
// DOS foreground (0-15) and a DOS background (0-7). It reads what `tmux capture-pane -p -e -N`
// prints for an 80 x 25 pane (UTF-8 text with SGR colour changes that carry over from one
// line to the next) and maps the terminal's colours back to DOS colour numbers: 30-37 and
// 40-47 are the dark half in ANSI order (red-green-blue bits, where the PC has blue-green-red),
// 90-97 and 38;5;8-15 the bright half, and bold with 30-37 the bright half on a terminal of
// eight colours. The terminal's default colours, which the shell never asks for, show as '.'.
//
// An expectation is a short list of drawing steps, one a line, in the terms the shell's screen
// is described in (1-based columns and rows, DOS colour numbers, strings between the first
// and the last double quote of the line, taken as they stand):
//   clear                               every cell a blank, light grey on black
//   box X1 Y1 X2 Y2 FORE BACK           a double-line frame with its inside blank;
//                                       X1 = X2 is a vertical line
//   text X Y FORE BACK "S"              S from (X, Y)
//   centre X1 Y X2 FORE BACK "S"        the columns strictly between X1 and X2 blanked and S
//                                       centred in them (an odd blank goes to the right)
//   paint X1 Y1 X2 Y2 FORE BACK         new colours, the characters kept
//   any X1 Y1 X2 Y2                     cells not compared
//   # ...                               a comment
// The foreground of a blank is not compared: it cannot be seen.
//
// Usage: screen_cells check EXPECT CAPTURE: exit 0 when the capture shows the expectation;
// 1 and the rows that differ (text, then foreground and background as hex digits) when not;
// 2 when an input cannot be read.
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int Cols = 80;
constexpr int Rows = 25;
constexpr int Default = -1;  // the terminal's own colour
constexpr int Unknown = -2;  // a colour no DOS number maps to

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
    if (ansi < 0 || ansi > 15) return Unknown;
    return FromAnsi[ansi & 7] | (ansi & 8);
}

struct Sgr {
    int Fore = Default;  // ANSI index 0-15, Default or Unknown
    int Back = Default;
    bool Bold = false;
    bool Reverse = false;

    void Reset() { *this = Sgr(); }

    // One SGR sequence's parameters, ';'-separated (':' sub-parameters read alike).
    void Apply(const std::string& params) {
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
        for (size_t i = 0; i < p.size(); ++i) {
            if (p[i] == 38 || p[i] == 48) {
                (p[i] == 38 ? Fore : Back) = ExtendedColour(p, i);
            } else {
                ApplyOne(p[i]);
            }
        }
    }

    void ApplyOne(int v) {
        if (v == 0) Reset();
        if (v == 1 || v == 22) Bold = v == 1;
        if (v == 7 || v == 27) Reverse = v == 7;
        if (v >= 30 && v <= 37) Fore = v - 30;
        if (v >= 90 && v <= 97) Fore = v - 90 + 8;
        if (v == 39) Fore = Default;
        if (v >= 40 && v <= 47) Back = v - 40;
        if (v >= 100 && v <= 107) Back = v - 100 + 8;
        if (v == 49) Back = Default;
    }

    // 38;5;N or 48;5;N names colour N; only 0-15 have DOS numbers, and a direct colour
    // (38;2;R;G;B) has none. Moves i past the sequence's parameters.
    static int ExtendedColour(const std::vector<int>& p, size_t& i) {
        if (i + 2 < p.size() && p[i + 1] == 5) {
            i += 2;
            return p[i] < 16 ? p[i] : Unknown;
        }
        if (i + 4 < p.size() && p[i + 1] == 2) i += 4;
        return Unknown;
    }

    void Colours(int& fore, int& back) const {
        int f = Fore, b = Back;
        if (Bold && f >= 0 && f < 8) f += 8;
        fore = f < 0 ? f : DosColour(f);
        back = b < 0 ? b : DosColour(b);
        if (Reverse) std::swap(fore, back);
    }
};

bool ReadFile(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// The capture's cells; a line shorter than 80 cells is filled with the terminal's blanks.
Screen ParseCapture(const std::string& text) {
    Screen screen;
    for (auto& row : screen)
        for (auto& cell : row) cell.Fore = cell.Back = Default;
    Sgr sgr;
    int x = 0, y = 0;
    for (size_t i = 0; i < text.size() && y < Rows;) {
        unsigned char c = text[i];
        if (c == '\n') {
            x = 0;
            ++y;
            ++i;
        } else if (c == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
            size_t end = i + 2;
            while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) ++end;
            if (end < text.size() && text[end] == 'm') sgr.Apply(text.substr(i + 2, end - i - 2));
            i = end + 1;
        } else if (c == 0x1B && i + 1 < text.size() && text[i + 1] == ']') {
            size_t end = text.find('\a', i);  // an operating-system command carries no cell
            i = end == std::string::npos ? text.size() : end + 1;
        } else if (c == 0x1B) {
            i += 2;
        } else if (c < 0x20) {
            ++i;  // shift in or out: the line-drawing set, which a UTF-8 screen does not use
        } else {
            size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            if (x < Cols) {
                Cell& cell = screen[y][x];
                cell.Glyph = text.substr(i, len);
                sgr.Colours(cell.Fore, cell.Back);
            }
            ++x;
            i += len;
        }
    }
    return screen;
}

std::vector<std::string> Glyphs(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(s.substr(i, len));
        i += len;
    }
    return out;
}

void Put(Screen& s, int x, int y, const std::string& glyph, int fore, int back) {
    if (x < 1 || x > Cols || y < 1 || y > Rows) return;
    s[y - 1][x - 1].Glyph = glyph;
    s[y - 1][x - 1].Fore = fore;
    s[y - 1][x - 1].Back = back;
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

void Centre(Screen& s, int x1, int y, int x2, const std::string& text, int fore, int back) {
    int width = x2 - x1 - 1;
    if (width <= 0) return;
    for (int x = x1 + 1; x < x2; ++x) Put(s, x, y, " ", fore, back);
    std::vector<std::string> g = Glyphs(text);
    if (static_cast<int>(g.size()) > width) g.resize(width);
    int x = x1 + 1 + (width - static_cast<int>(g.size())) / 2;
    for (const std::string& one : g) Put(s, x++, y, one, fore, back);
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
        auto wants = [&](size_t count) {
            if (n.size() == count) return true;
            error = "line " + std::to_string(number) + ": " + op + " takes " +
                    std::to_string(count) + " numbers";
            return false;
        };
        if (op == "clear") {
            if (!wants(0)) return false;
            for (int y = 1; y <= Rows; ++y)
                for (int x = 1; x <= Cols; ++x) Put(s, x, y, " ", 7, 0);
        } else if (op == "box") {
            if (!wants(6)) return false;
            Box(s, n[0], n[1], n[2], n[3], n[4], n[5]);
        } else if (op == "text") {
            if (!wants(4)) return false;
            Text(s, n[0], n[1], quoted, n[2], n[3]);
        } else if (op == "centre") {
            if (!wants(5)) return false;
            Centre(s, n[0], n[1], n[2], quoted, n[3], n[4]);
        } else if (op == "paint" || op == "any") {
            if (!wants(op == "paint" ? 6 : 4)) return false;
            for (int y = n[1]; y <= n[3]; ++y)
                for (int x = n[0]; x <= n[2]; ++x) {
                    if (x < 1 || x > Cols || y < 1 || y > Rows) continue;
                    Cell& cell = s[y - 1][x - 1];
                    if (op == "any") {
                        cell.Compared = false;
                    } else {
                        cell.Fore = n[4];
                        cell.Back = n[5];
                    }
                }
        } else {
            error = "line " + std::to_string(number) + ": unknown step " + op;
            return false;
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

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    std::string capture, script, error;
    if (mode == "check" && argc == 4 && ReadFile(argv[2], script) && ReadFile(argv[3], capture)) {
        Screen want;
        if (!Paint(script, want, error)) {
            std::fprintf(stderr, "screen_cells: %s: %s\n", argv[2], error.c_str());
            return 2;
        }
        return Check(want, ParseCapture(capture));
    }
    std::fprintf(stderr, "usage: screen_cells check EXPECT CAPTURE\n");
    return 2;
}
