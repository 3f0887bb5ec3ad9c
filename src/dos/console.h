// Text console: 80 x 25 video memory of code page 437 bytes and attributes, and the text
// cursor. The program writes cells; a presenter shows them. The terminal presenter shows the
// cells each time the program is about to wait (a key, a key test, the clock) or asks for it,
// and sends only what changed; the headless presenter shows nothing, for tests.
//
// Full-screen lifecycle: nothing of the full screen appears until the first Present(), so
// start-up messages stay ordinary lines in the user's terminal. LeaveFullScreen() hands the
// terminal back (child runs, exit); the next Present() takes it again and repaints it whole.
// On SIGTERM, SIGHUP and crash signals the terminal is restored before the program ends.
#pragma once

#include <cstdint>
#include <string_view>

namespace dos {

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;

// One screen cell: a code page 437 character byte and an attribute byte
// (foreground 0-15 in the low nibble, background 0-7 in the high nibble).
struct Cell {
    uint8_t Char = ' ';
    uint8_t Attr = 0x07;
};

constexpr uint8_t MakeAttr(int fore, int back) {
    return static_cast<uint8_t>((fore & 0x0F) | ((back & 0x07) << 4));
}

// Cells are addressed 1-based, column 1..80, row 1..25. Writes outside the screen are
// dropped; a write that runs past column 80 is cut there (no wrap).
void PutCell(int x, int y, uint8_t ch, uint8_t attr);
Cell GetCell(int x, int y);
void WriteCells(int x, int y, std::string_view bytes, uint8_t attr);
void FillCells(int x, int y, int count, uint8_t ch, uint8_t attr);  // count cells of ch from x on
void ClearCells(uint8_t attr = 0x07);  // the whole screen: blanks in attr

// Text cursor, 1-based. A position off the screen is ignored.
void SetCursor(int x, int y);
int CursorX();
int CursorY();
void SetCursorVisible(bool visible);
bool CursorVisible();

// Which presenter shows the video memory. Chosen once at start-up (the program: terminal;
// tests: headless). Selecting resets video memory to blanks in 0x07 and the cursor to (1,1).
void UseTerminalPresenter();
void UseHeadlessPresenter();

// Shows the current cells (terminal: enters full-screen mode on first use, then sends only
// the changed cells). Called by the keyboard and clock services before they wait, and by a
// long file operation so that its progress is seen.
void Present();
// As Present, at most once a frame: for a test whether a key is waiting and for progress
// shown between the files of a run, which would otherwise send every small file's name to
// the terminal, faster than anyone can read it and at a cost beside the copy itself.
void PresentAtFrameRate();

// Hands the terminal back in its normal mode (child runs and exit). Idempotent.
void LeaveFullScreen();
bool InFullScreen();

// Bytes the terminal presenter has written to the terminal so far (benchmarks, tests).
uint64_t TerminalBytesWritten();

// An ordinary line on standard output, for start-up messages before the full screen exists:
// CP437 text, printed as host text (host_text.h).
void WriteStdoutLine(std::string_view text);

}  // namespace dos
