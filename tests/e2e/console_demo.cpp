// A small program on the terminal presenter for the end-to-end test: a start-up line, then a
// screen of code page 437 glyphs in colours. Each key is shown by its code on row 22; 'b'
// moves a 24-cell bar down one row (as the shell's panel does) and shows what that cost on
// the wire on row 20; 'c' runs a child program that writes a line on the terminal and
// leaves it in raw mode; 'q' ends the program.
#include <cstdio>
#include <string>

#include "dos/console.h"
#include "dos/exec.h"
#include "dos/keyboard.h"

namespace {

void Text(int x, int y, const std::string& s, int fore, int back) {
    dos::WriteCells(x, y, s, dos::MakeAttr(fore, back));
}

void DrawScreen() {
    dos::ClearCells(dos::MakeAttr(7, 0));
    Text(1, 1, "\xC9\xCD\xCD Console demo \xCD\xCD\xBB", 14, 1);
    std::string controls, upper1, upper2;
    for (int b = 1; b < 0x20; ++b) controls += static_cast<char>(b);
    controls += '\x7F';
    for (int b = 0x80; b < 0xC0; ++b) upper1 += static_cast<char>(b);
    for (int b = 0xC0; b <= 0xFF; ++b) upper2 += static_cast<char>(b);
    Text(1, 3, controls, 10, 0);
    Text(1, 4, upper1, 15, 0);
    Text(1, 5, upper2, 11, 4);
    for (int c = 0; c < 16; ++c) Text(1 + 2 * c, 7, "\xDB\xDB", c, 0);  // every foreground
    for (int c = 0; c < 8; ++c) Text(1 + 2 * c, 8, "  ", 0, c);         // every background
    for (int r = 0; r < 4; ++r)
        Text(4, 10 + r, "FILE" + std::to_string(r) + ".MOD       1234  ", 15, 0);
    dos::SetCursorVisible(false);
}

void MoveBar(int* barRow) {
    auto paint = [](int row, int back) {
        for (int x = 3; x <= 26; ++x)
            dos::PutCell(x, row, dos::GetCell(x, row).Char, dos::MakeAttr(15, back));
    };
    paint(*barRow, 0);
    *barRow = *barRow == 13 ? 10 : *barRow + 1;
    paint(*barRow, 3);
}

}  // namespace

int main() {
    dos::UseTerminalPresenter();
    dos::WriteStdoutLine("console demo: start-up line");
    DrawScreen();
    int barRow = 10;
    MoveBar(&barRow);
    for (;;) {
        dos::KeyCode key = dos::GetKey();
        if (key == "nq") break;
        char line[40];
        std::snprintf(line, sizeof line, "key %c %d   ", key.Class, key.Code);
        Text(1, 22, line, 7, 0);
        if (key == "nc") {
            // A child that writes on the terminal, notes the terminal modes it was given and
            // leaves the terminal in raw mode without echo.
            dos::RunProgram("/bin/sh",
                            "-c \"echo a child program wrote this; "
                            "stty -g > ${DEMO_CHILD_MODES:-/dev/null}; stty raw -echo\"");
        }
        if (key == "nb") {
            dos::Present();
            uint64_t before = dos::TerminalBytesWritten();
            MoveBar(&barRow);
            dos::Present();
            std::snprintf(line, sizeof line, "bar move bytes %llu   ",
                          static_cast<unsigned long long>(dos::TerminalBytesWritten() - before));
            Text(1, 20, line, 7, 0);
        }
    }
    dos::LeaveFullScreen();
    dos::WriteStdoutLine("console demo: done");
    return 0;
}
