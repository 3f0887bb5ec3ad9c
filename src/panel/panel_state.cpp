// The panel's globals and their start values.
#include "panel/panel.h"

GrowingTable<DirEntry> EntryTable;
int32_t EntryCount;
// Includes the parent entry, so the files occupy DirCount + 1 to EntryCount.
int32_t DirCount;
GrowingTable<ShortString<12>> TagMemory;
int32_t TagCount;
PageEntry PageGrid[3 + 1][ColumnRows + 1];
bool AllTagged;

// Indexed by column number 1 to 3, hence the one extra element.
int ColumnX[3 + 1];
int PanelTopRow;
int PanelLastRow;
int32_t PageTop;
bool RedrawFrames;
int32_t CursorIndex;
int BarX;
int BarY;
ShortString<24> HighlightText;

ShortString<255> CurrentDir;
char CurrentDrive;
ShortString<255> DriveDirs[26 + 1];
ShortString<26> DriveLetters;
ShortString<12> FileMask;

void InitPanelGlobals() {
    EntryTable.Clear();
    for (auto& column : PageGrid)
        for (PageEntry& e : column) e = PageEntry{};
    TagMemory.Clear();
    EntryCount = 0;
    DirCount = 0;
    TagCount = 0;
    AllTagged = false;
    // Columns lie 26 apart, two more than the 24 characters of a slot, so neighbouring slots stay
    // separate.
    ColumnX[1] = 4;
    ColumnX[2] = 30;
    ColumnX[3] = 56;
    PanelTopRow = 6;
    PanelLastRow = 20;
    PageTop = 1;
    RedrawFrames = true;
    CursorIndex = 0;
    // Repeats ColumnX[1] and PanelTopRow, so change them together.
    BarX = 4;
    BarY = 6;
    HighlightText.Clear();
    CurrentDir.Clear();
    CurrentDrive = ' ';
    for (auto& dir : DriveDirs) dir.Clear();
    DriveLetters.Clear();
    FileMask = "*.*";
}
