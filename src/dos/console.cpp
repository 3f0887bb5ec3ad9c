// Video memory of the PC text console: 80 x 25 cells of a code page 437 byte and an
// attribute, written and read back exactly like the colour text buffer at B800:0000, with a
// text cursor that, as the BIOS's, ignores positions off the screen. Writes never wrap. A
// presenter shows the cells when the program is about to wait; the headless one shows
// nothing, for tests. Selecting a presenter selects its backend, keys and clock with it.
#include <algorithm>
#include <string>

#include "dos/host_text.h"
#include "dos/internal/backend.h"

namespace dos {

namespace {

VideoMemory Video;
int CursorColumn = 1;
int CursorRow = 1;
bool CursorShown = true;
const Backend* Active = &HeadlessBackend;
long long LastShownMs = 0;
constexpr long long FrameMs = 15;

bool OnScreen(int x, int y) {
    return x >= 1 && x <= ScreenColumns && y >= 1 && y <= ScreenRows;
}

void ResetVideo() {
    ClearCells(0x07);
    CursorColumn = 1;
    CursorRow = 1;
    CursorShown = true;
}

// The one place the backend is chosen.
void Select(const Backend& backend) {
    Active = &backend;
    ResetVideo();
    backend.Start();
}

}  // namespace

const Backend& ActiveBackend() {
    return *Active;
}

void PutCell(int x, int y, uint8_t ch, uint8_t attr) {
    if (OnScreen(x, y)) Video[y - 1][x - 1] = Cell{ch, attr};
}

Cell GetCell(int x, int y) {
    return OnScreen(x, y) ? Video[y - 1][x - 1] : Cell{};
}

namespace {

// Of count cells of row y from column x on, those on the screen: the first (0-based into the
// row) in *first, and how many; 0 when none is.
int CellsOnScreen(int x, int y, size_t count, int* first) {
    if (y < 1 || y > ScreenRows || count == 0) return 0;
    long long from = std::max(x, 1);
    long long to = std::min<long long>(x + static_cast<long long>(count) - 1, ScreenColumns);
    *first = static_cast<int>(from - 1);
    return to >= from ? static_cast<int>(to - from + 1) : 0;
}

}  // namespace

void WriteCells(int x, int y, std::string_view bytes, uint8_t attr) {
    int first;
    int count = CellsOnScreen(x, y, bytes.size(), &first);
    const char* from = bytes.data() + (first - (x - 1));
    for (int i = 0; i < count; ++i)
        Video[y - 1][first + i] = Cell{static_cast<uint8_t>(from[i]), attr};
}

void FillCells(int x, int y, int count, uint8_t ch, uint8_t attr) {
    int first;
    int cells = count > 0 ? CellsOnScreen(x, y, static_cast<size_t>(count), &first) : 0;
    for (int i = 0; i < cells; ++i) Video[y - 1][first + i] = Cell{ch, attr};
}

void ClearCells(uint8_t attr) {
    for (auto& row : Video)
        for (Cell& cell : row) cell = Cell{' ', attr};
}

void SetCursor(int x, int y) {
    if (!OnScreen(x, y)) return;
    CursorColumn = x;
    CursorRow = y;
}

int CursorX() {
    return CursorColumn;
}
int CursorY() {
    return CursorRow;
}
void SetCursorVisible(bool visible) {
    CursorShown = visible;
}
bool CursorVisible() {
    return CursorShown;
}

void UseTerminalPresenter() {
    Select(TerminalBackend);
}

void UseHeadlessPresenter() {
    Select(HeadlessBackend);
}

void Present() {
    Active->Show(Video, CursorColumn, CursorRow, CursorShown);
    LastShownMs = terminal::MonotonicMs();
}

void PresentAtFrameRate() {
    if (terminal::MonotonicMs() - LastShownMs >= FrameMs) Present();
}

void LeaveFullScreen() {
    terminal::Leave();
}
bool InFullScreen() {
    return terminal::Active();
}
uint64_t TerminalBytesWritten() {
    return terminal::BytesWritten();
}

void WriteStdoutLine(std::string_view text) {
    LeaveFullScreen();
    std::string line = Cp437ToPrintable(text);
    line += '\n';
    terminal::WriteStdout(line.data(), line.size());
}

}  // namespace dos
