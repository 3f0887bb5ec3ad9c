// The panel's globals and their start values.
#include "panel/panel.h"

DirEntry EntryTable[MaxEntries + 1];
int16_t EntryCount;
int16_t DirCount;
ShortString<12> TagMemory[MaxEntries + 1];
int16_t TagCount;
DirEntry PageGrid[3 + 1][ColumnRows + 1];
bool AllTagged;

int ColumnX[3 + 1];
int PanelTopRow;
int PanelLastRow;
int16_t PageTop;
bool RedrawFrames;
int16_t CursorIndex;
int BarX;
int BarY;
ShortString<24> HighlightText;

ShortString<255> CurrentDir;
char CurrentDrive;
ShortString<255> DriveDirs[26 + 1];
ShortString<26> DriveLetters;
ShortString<12> FileMask;

void InitPanelGlobals() {
    for (DirEntry& e : EntryTable) e = DirEntry{};
    for (auto& column : PageGrid)
        for (DirEntry& e : column) e = DirEntry{};
    for (auto& name : TagMemory) name.Clear();
    EntryCount = 0;
    DirCount = 0;
    TagCount = 0;
    AllTagged = false;
    ColumnX[1] = 4;
    ColumnX[2] = 30;
    ColumnX[3] = 56;
    PanelTopRow = 6;
    PanelLastRow = 20;
    PageTop = 1;
    RedrawFrames = true;
    CursorIndex = 0;
    BarX = 4;
    BarY = 6;
    HighlightText.Clear();
    CurrentDir.Clear();
    CurrentDrive = ' ';
    for (auto& dir : DriveDirs) dir.Clear();
    DriveLetters.Clear();
    FileMask = "*.*";
}
