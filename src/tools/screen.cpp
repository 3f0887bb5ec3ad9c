// Screen and keyboard services on the runtime's video memory: text written at a position,
// centred text, double-line boxes, saved rectangles, the cursor and short notices.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/keyboard.h"
#include "tools/tools.h"

namespace {

// Double-line frame characters of code page 437.
constexpr uint8_t CornerTopLeft = 0xC9;
constexpr uint8_t CornerTopRight = 0xBB;
constexpr uint8_t CornerBottomLeft = 0xC8;
constexpr uint8_t CornerBottomRight = 0xBC;
constexpr uint8_t LineHorizontal = 0xCD;
constexpr uint8_t LineVertical = 0xBA;

// About two seconds of the 18.2-a-second clock.
constexpr int NoticeTicks = 36;

// Both ends are included: columns 2 to 79 make 78 cells. With x2 one less than x1 the count is 0,
// which DrawBox passes for a box two columns wide.
void FillRow(int x1, int x2, int y, uint8_t ch, uint8_t attr) {
    dos::FillCells(x1, y, x2 - x1 + 1, ch, attr);
}

// Clamps a rectangle to the screen; false when nothing of it is on the screen.
bool ClampRegion(int& x, int& y, int& width, int& height) {
    // The far edges are taken from the unclamped x and y, so what is cut off at the left or top
    // also shortens the size: x = -2 with width 10 ends at column 7, and becomes x = 1 with width
    // 7.
    int x2 = std::min(x + width - 1, dos::ScreenColumns);
    int y2 = std::min(y + height - 1, dos::ScreenRows);
    x = std::max(x, 1);
    y = std::max(y, 1);
    width = x2 - x + 1;
    height = y2 - y + 1;
    return width > 0 && height > 0;
}

}  // namespace

KeyCode GetKey() {
    return dos::GetKey();
}

uint8_t CharAtCursor() {
    return dos::GetCell(dos::CursorX(), dos::CursorY()).Char;
}

void WriteAt(int x, int y, std::string_view s, int fore, int back) {
    dos::WriteCells(x, y, s, dos::MakeAttr(fore, back));
}

// The columns x1 and x2 themselves stay untouched, so a frame there survives. Text too long for
// the gap loses its end. Between 1 and 80 the width is 78; a text of 11 gets left = 33 and starts
// at column 35, the odd blank falling on its right.
void WriteCentered(int x1, int y, int x2, std::string_view s, int fore, int back, int) {
    int width = x2 - x1 - 1;
    if (width <= 0) return;
    uint8_t attr = dos::MakeAttr(fore, back);
    FillRow(x1 + 1, x2 - 1, y, ' ', attr);
    std::string_view text = s.substr(0, std::min<size_t>(s.size(), width));
    int left = (width - static_cast<int>(text.size())) / 2;
    dos::WriteCells(x1 + 1 + left, y, text, attr);
}

void DrawBox(int x1, int y1, int x2, int y2, int fore, int back, int, int) {
    if (x2 < x1 || y2 < y1) return;
    uint8_t attr = dos::MakeAttr(fore, back);
    // A box one column wide or one row high has no room for corners and becomes a plain line; a
    // single cell counts as vertical.
    if (x1 == x2) {
        for (int y = y1; y <= y2; ++y) dos::PutCell(x1, y, LineVertical, attr);
        return;
    }
    if (y1 == y2) {
        FillRow(x1, x2, y1, LineHorizontal, attr);
        return;
    }
    dos::PutCell(x1, y1, CornerTopLeft, attr);
    FillRow(x1 + 1, x2 - 1, y1, LineHorizontal, attr);
    dos::PutCell(x2, y1, CornerTopRight, attr);
    for (int y = y1 + 1; y < y2; ++y) {
        dos::PutCell(x1, y, LineVertical, attr);
        FillRow(x1 + 1, x2 - 1, y, ' ', attr);
        dos::PutCell(x2, y, LineVertical, attr);
    }
    dos::PutCell(x1, y2, CornerBottomLeft, attr);
    FillRow(x1 + 1, x2 - 1, y2, LineHorizontal, attr);
    dos::PutCell(x2, y2, CornerBottomRight, attr);
}

// Cells are packed row by row at the clamped width, which RestoreRegion must use as well to find
// them again. InUse is set last, so a rectangle wholly off the screen leaves the buffer empty,
// even if it held one before.
void SaveRegion(int x, int y, int width, int height, int, SaveBuffer& buffer) {
    buffer.InUse = false;
    if (!ClampRegion(x, y, width, height)) return;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            buffer.Cells[row * width + col] = dos::GetCell(x + col, y + row);
    buffer.X = x;
    buffer.Y = y;
    buffer.Width = width;
    buffer.Height = height;
    buffer.InUse = true;
}

// Puts back the rectangle the buffer holds, where it was saved; an empty buffer puts nothing.
void RestoreRegion(int, int, int, int, int, SaveBuffer& buffer) {
    // Position and size come from the buffer, not from the arguments. Clearing InUse at the end
    // makes a second restore do nothing.
    if (!buffer.InUse) return;
    for (int row = 0; row < buffer.Height; ++row)
        for (int col = 0; col < buffer.Width; ++col) {
            const dos::Cell& cell = buffer.Cells[row * buffer.Width + col];
            dos::PutCell(buffer.X + col, buffer.Y + row, cell.Char, cell.Attr);
        }
    buffer.InUse = false;
}

void DiscardRegion(SaveBuffer& buffer) {
    buffer.InUse = false;
}

void ClearScreen() {
    dos::ClearCells(dos::MakeAttr(7, 0));
}

void CursorOff() {
    dos::SetCursorVisible(false);
}

void CursorOn() {
    dos::SetCursorVisible(true);
}

void GotoXY(int x, int y) {
    dos::SetCursor(x, y);
}

// Counts changes of the clock's reading instead of subtracting times, so a reading that wraps
// round to a lower value still counts as one. 36 changes at 18.2 a second last about 1.98 seconds.
bool HoldNotice(dos::LoneEsc rule) {
    int changes = 0;
    int last = dos::ClockHundredths();
    while (changes < NoticeTicks) {
        if (dos::KeyPressed(rule)) return dos::GetKey().Code == KeyEsc;
        dos::ClockIdle();
        int now = dos::ClockHundredths();
        if (now != last) {
            last = now;
            ++changes;
        }
    }
    return false;
}

void FatalError(std::string_view message) {
    dos::LeaveFullScreen();
    dos::WriteStdoutLine(message);
    CursorOn();
    std::fflush(stdout);
    std::exit(0);
}
