// The panel's globals; InitGlobals (shell/globals.cpp) gives each its start value.
#include "panel/panel.h"

GrowingTable<DirEntry> EntryTable;
int32_t EntryCount;
int32_t DirCount;
GrowingTable<ShortString<12>> TagMemory;
int32_t TagCount;
PageEntry PageGrid[3 + 1][ColumnRows + 1];
bool AllTagged;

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
