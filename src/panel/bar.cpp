// The highlight bar and the cursor keys. The bar is painted by reading its slot's
// characters back from the screen and writing them again in white on cyan, so it shows
// whatever was last written into the slot. CursorIndex always names the entry under the
// bar: PageTop + 14 * (column - 1) + (row - 1).
#include "panel/panel.h"
#include "panel/panel_text.h"
#include "tools/tools.h"

namespace {

constexpr int LastColumn = 3;

int BarColumn() {
    for (int c = 1; c <= LastColumn; ++c)
        if (ColumnX[c] == BarX) return c;
    return 1;
}

int BarRow() {
    return BarY - PanelTopRow;
}

// False in the start position (the frame row above the first slot).
bool BarOnSlot() {
    return BarRow() >= 1 && BarRow() <= ColumnRows;
}

bool BarOnEntry() {
    return CursorOnEntry() && BarOnSlot();
}

ShortString<SlotWidth> ReadSlot(int x, int y) {
    ShortString<SlotWidth> text;
    for (int col = x - 1; col <= x + SlotWidth - 2; ++col) {
        GotoXY(col, y);
        text.Append(static_cast<char>(CharAtCursor()));
    }
    return text;
}

void PlaceBar(int column, int row) {
    BarX = ColumnX[column];
    BarY = PanelTopRow + row;
}

void MoveBarToSlot(int column, int row) {
    if (BarOnSlot()) UnhighlightBar();
    PlaceBar(column, row);
    HighlightBar();
}

void RedrawWithBarAt(int column, int row) {
    ClearPanel();
    DrawPage();
    PlaceBar(column, row);
    HighlightBar();
}

// Moves the bar's position and CursorIndex one entry; true when something moved. The bar
// may stand one row short of its target (the frame row above with '+', below with '-').
bool StepBar(char direction) {
    int c = BarColumn();
    int r = BarRow();
    if (direction == '-' && CursorIndex > 1 && r >= 1 && r <= ColumnRows + 1) {
        --CursorIndex;
        if (c == 1 && r == 1) {
            --PageTop;
            DrawPage();
        } else if (r == 1) {
            PlaceBar(c - 1, ColumnRows);
        } else {
            PlaceBar(c, r - 1);
        }
        return true;
    }
    if (direction == '+' && CursorIndex < EntryCount && r >= 0 && r <= ColumnRows) {
        ++CursorIndex;
        if (c == LastColumn && r == ColumnRows) {
            ++PageTop;
            DrawPage();
        } else if (r == ColumnRows) {
            PlaceBar(c + 1, 1);
        } else {
            PlaceBar(c, r + 1);
        }
        return true;
    }
    return false;
}

}  // namespace

void HighlightBar() {
    WriteAt(BarX - 1, BarY, ReadSlot(BarX, BarY), BarPen);
}

void UnhighlightBar() {
    WriteAt(BarX - 1, BarY, ReadSlot(BarX, BarY), SlotPen);
}

// The slot left behind is written back only when it is a slot: from a frame row (the start
// position, or a row short of the target) nothing is rewritten, so the frames keep their
// colour.
void MoveBar(char direction) {
    int oldX = BarX;
    int oldY = BarY;
    bool oldOnSlot = BarOnSlot();
    HighlightText = ReadSlot(oldX, oldY);
    StepBar(direction);
    ShortString<SlotWidth> barText = ReadSlot(BarX, BarY);
    if (oldOnSlot) WriteAt(oldX - 1, oldY, HighlightText, SlotPen);
    if (BarOnSlot()) WriteAt(BarX - 1, BarY, barText, BarPen);
}

void ColumnLeft() {
    int c = BarColumn();
    int r = BarRow();
    if (c > 1) {
        CursorIndex -= ColumnRows;
        MoveBarToSlot(c - 1, r);
        return;
    }
    if (PageTop > ColumnRows) {
        PageTop -= ColumnRows;
        CursorIndex -= ColumnRows;
    } else {
        PageTop = 1;
        CursorIndex = r;
    }
    DrawPage();
    HighlightBar();
}

void ColumnRight() {
    int c = BarColumn();
    int r = BarRow();
    if (c < LastColumn) {
        CursorIndex += ColumnRows;
        MoveBarToSlot(c + 1, r);
    } else if (EntryCount - CursorIndex > 25) {
        PageTop += ColumnRows;
        CursorIndex += ColumnRows;
        DrawPage();
        HighlightBar();
    } else {
        MoveBar('+');
    }
}

void KeyUp() {
    if (EntryCount > 0 && CursorIndex > 1) MoveBar('-');
}

void KeyDown() {
    if (EntryCount > 0 && CursorIndex < EntryCount) MoveBar('+');
}

void KeyLeft() {
    if (!BarOnEntry()) return;
    if (CursorIndex > ColumnRows) {
        ColumnLeft();
    } else if (CursorIndex > 1) {
        MoveBar('-');
    }
}

void KeyRight() {
    if (!BarOnEntry()) return;
    if (EntryCount - CursorIndex > ColumnRows - 1) {
        ColumnRight();
    } else if (CursorIndex < EntryCount) {
        MoveBar('+');
    }
}

void KeyHome() {
    if (!BarOnEntry() || CursorIndex == 1) return;
    CursorIndex = 1;
    if (PageTop != 1) {
        PageTop = 1;
        RedrawWithBarAt(1, 1);
    } else {
        MoveBarToSlot(1, 1);
    }
}

void KeyEnd() {
    if (!BarOnEntry() || CursorIndex == EntryCount) return;
    CursorIndex = EntryCount;
    if (EntryCount - PageTop > PageSlots - 1) {
        PageTop = EntryCount - (PageSlots - 1);
        RedrawWithBarAt(LastColumn, ColumnRows);
    } else {
        int k = EntryCount - PageTop;
        MoveBarToSlot(k / ColumnRows + 1, k % ColumnRows + 1);
    }
}

void KeyPgUp() {
    if (!BarOnEntry() || CursorIndex == 1) return;
    int c = BarColumn();
    int r = BarRow();
    if (c > 1 && r > 1) {
        CursorIndex -= r - 1;
        MoveBarToSlot(c, 1);
    } else if (c > 1) {
        CursorIndex -= ColumnRows;
        MoveBarToSlot(c - 1, 1);
    } else if (PageTop == 1) {
        CursorIndex = 1;
        MoveBarToSlot(1, 1);
    } else {
        CursorIndex = CursorIndex < ColumnRows + 1 ? 1 : CursorIndex - ColumnRows;
        PageTop = CursorIndex;
        RedrawWithBarAt(1, 1);
    }
}

void KeyPgDn() {
    if (!BarOnEntry() || CursorIndex == EntryCount) return;
    int c = BarColumn();
    int r = BarRow();
    int following = EntryCount - CursorIndex;
    if (r < ColumnRows) {
        int target = CursorIndex + (ColumnRows - r);
        if (target > EntryCount) target = EntryCount;
        MoveBarToSlot(c, r + (target - CursorIndex));
        CursorIndex = target;
    } else if (c < LastColumn) {
        int step = following > ColumnRows - 1 ? ColumnRows : following;
        CursorIndex += step;
        MoveBarToSlot(c + 1, step);
    } else {
        int step = following > ColumnRows - 1 ? ColumnRows : following;
        PageTop += step;
        CursorIndex += step;
        RedrawWithBarAt(LastColumn, ColumnRows);
    }
}

void RereadWithBarOnFirst() {
    PageTop = 1;
    CursorIndex = 0;
    ReadAndDrawPage();
    PlaceBar(1, 0);
    if (EntryCount > 0) MoveBar('+');
}

bool CursorOnEntry() {
    return CursorIndex >= 1 && CursorIndex <= EntryCount;
}

bool HighlightedIsFile() {
    return CursorOnEntry() && EntryTable[CursorIndex].Kind == 'N';
}
