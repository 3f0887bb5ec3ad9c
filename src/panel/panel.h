// The directory panel: the entry table and its reading and sorting, the three-column page,
// the highlight bar and the cursor keys, the directory, drive and mask commands, tagging.
#pragma once

#include <cstdint>

#include "tools/shortstring.h"

constexpr int MaxEntries = 1400;
constexpr int PageSlots = 42;
constexpr int ColumnRows = 14;

// One panel entry.
struct DirEntry {
    ShortString<12> Name;    // 8.3 name as the search returns it, ".." for the parent
    char Kind = ' ';         // 'P' parent, 'D' subdirectory, 'N' file, ' ' empty slot
    ShortString<8> SizeText;  // files only: size as decimal text (made when first drawn)
    uint8_t Tagged = 0;      // 1 when the file is tagged
};

// Entry table and tags. Arrays indexed from 1 have one spare slot at index 0.
extern DirEntry EntryTable[MaxEntries + 1];   // parent, sorted subdirectories, sorted files
extern int16_t EntryCount;                    // entries in the table, 0..1400
extern int16_t DirCount;                      // entries before the first file
extern ShortString<12> TagMemory[MaxEntries + 1];  // names of tagged files
extern int16_t TagCount;                      // tagged file entries
extern DirEntry PageGrid[3 + 1][ColumnRows + 1];  // the page on screen, [column][row]
extern bool AllTagged;                        // the last Alt-T tagged every file

// Panel geometry and the bar.
extern int ColumnX[3 + 1];       // 4, 30, 56: screen column of the name in each column
extern int PanelTopRow;          // 6: the frames' top edge; slot row r is PanelTopRow + r
extern int PanelLastRow;         // 20: screen row of slot row 14
extern int16_t PageTop;          // entry in the page's first slot
extern bool RedrawFrames;        // the next ClearPanel draws the three frames
extern int16_t CursorIndex;      // highlighted entry, 0 when none
extern int BarX;                 // bar column: ColumnX of its panel column
extern int BarY;                 // bar row: PanelTopRow + slot row (PanelTopRow at start)
extern ShortString<24> HighlightText;  // the slot text the bar is leaving

// Directory, drive and mask.
extern ShortString<255> CurrentDir;     // the directory shown, ending in '\'
extern char CurrentDrive;               // its drive letter
extern ShortString<255> DriveDirs[26 + 1];  // directory last shown per drive ('A' = 1)
extern ShortString<26> DriveLetters;    // drives ListDrives reported last
extern ShortString<12> FileMask;        // filespec mask, "*.*" at start-up

// Gives the globals above their start values (InitGlobals calls it).
void InitPanelGlobals();

// Reading and sorting.
void ReadDirectory();
void SortEntries(int16_t lo, int16_t hi);
void SwapEntries(int16_t a, int16_t b);
ShortString<8> SizeToText(uint64_t size);  // digits up to 99999999, then scaled (120563K)
void FillSizeText(int16_t index);  // a file entry's size text, asked of the host on first use
// CurrentDir + name held whole: cut at 255 characters it could name another file.
ShortString<255 + 12> EntryPath(const ShortString<12>& name);

// Drawing.
void ClearPanel();
void DrawPage(bool reread);
void WritePathLine();  // row 4: CurrentDir + FileMask in light red

// The bar and the cursor keys.
void MoveBar(char direction);  // '+' or '-'
void HighlightBar();
void UnhighlightBar();
void ColumnLeft();
void ColumnRight();
void KeyUp();
void KeyDown();
void KeyLeft();
void KeyRight();
void KeyHome();
void KeyEnd();
void KeyPgUp();
void KeyPgDn();
// Re-read with the bar on the first entry (the common end of Enter, L and F).
void RereadWithBarOnFirst();
// CursorIndex names an entry of the table (1..EntryCount).
bool CursorOnEntry();
// The bar is on an entry and that entry is a file (kind 'N').
bool HighlightedIsFile();

// Directory, drive and mask commands.
void EnterDirectory();  // Enter
void LogDrive();        // L
void ChangeMask();      // F

// Tagging.
void ToggleTag();      // Space
void ToggleAllTags();  // Alt-T
// A file the shell has removed from the current directory takes its tag with it: its name
// leaves TagMemory, so the next read tags no other file that has the name by then (a new
// file may take a freed name). TagCount is set by the CollectTagged after that read.
void ForgetTag(std::string_view name);
