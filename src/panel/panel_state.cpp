#include "panel/panel.h"

DirEntry EntryTable[MaxEntries + 1];
int16_t EntryCount;
int16_t DirCount;
ShortString<12> TagMemory[MaxEntries + 1];
int16_t TagCount;
DirEntry PageGrid[3 + 1][ColumnRows + 1];
bool AllTagged;

int ColumnX[3 + 1] = {0, 4, 30, 56};
int PanelTopRow = 6;
int PanelLastRow = 20;
int16_t PageTop = 1;
bool RedrawFrames = true;
int16_t CursorIndex;
int BarX = 4;
int BarY = 6;
ShortString<24> HighlightText;

ShortString<255> CurrentDir;
char CurrentDrive = ' ';
ShortString<255> DriveDirs[26 + 1];
ShortString<26> DriveLetters;
ShortString<12> FileMask = "*.*";
