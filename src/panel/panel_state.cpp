// The panel's globals; InitGlobals (shell/globals.cpp) gives each its start value.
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
