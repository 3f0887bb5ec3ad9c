// The directory panel: the entry table and its reading and sorting, the three-column page,
// the highlight bar and the cursor keys, the directory, drive and mask commands, tagging.
#pragma once

#include <cstdint>

#include "dos/pod_array.h"
#include "tools/shortstring.h"

constexpr int PageSlots = 42;
constexpr int ColumnRows = 14;

// One panel entry. A folder's entries are all held, so the record is kept small: the size
// text is made for the page on screen only (PageEntry).
struct DirEntry {
    ShortString<12> Name;  // 8.3 name as the search returns it, ".." for the parent
    char Kind = ' ';       // 'P' parent, 'D' subdirectory, 'N' file, ' ' empty slot
    uint8_t Tagged = 0;    // 1 when the file is tagged
};

// An entry as a page slot shows it.
struct PageEntry : DirEntry {
    ShortString<8> SizeText;  // files only: size as decimal text, asked of the host when drawn
};

// A table indexed from 1, as the shell's fixed arrays are, that grows to hold every entry of
// a folder: slot 0 is the spare one, slots 1..Last() are in use.
template <typename T>
class GrowingTable {
  public:
    GrowingTable() { Clear(); }
    T& operator[](int32_t i) { return slots_[static_cast<size_t>(i)]; }
    const T& operator[](int32_t i) const { return slots_[static_cast<size_t>(i)]; }
    int32_t Last() const { return static_cast<int32_t>(slots_.Size()) - 1; }
    // Puts item after the last slot in use; returns its index.
    int32_t Add(const T& item) {
        slots_.Push(item);
        return Last();
    }
    // Puts an empty item after the last slot in use, to be filled in place: a folder's
    // reading builds its entries there, with no copy of each through a record of its own.
    // Null when the host has no memory for it, and the reading ends there.
    T* AddEmpty() {
        if (!slots_.TryPush(T{})) return nullptr;
        return &slots_[slots_.Size() - 1];
    }
    // Back to the spare slot alone; the memory of a large folder is given back.
    void Clear() {
        slots_.Resize(0, T{});
        slots_.Push(T{});
        slots_.ShrinkToFit();
    }
    T* begin() { return slots_.Data() + 1; }
    T* end() { return slots_.Data() + slots_.Size(); }

  private:
    dos::PodArray<T> slots_;
};

// Entry table and tags.
extern GrowingTable<DirEntry> EntryTable;          // parent, sorted subdirectories, sorted files
extern int32_t EntryCount;                         // entries in the table (EntryTable.Last())
extern int32_t DirCount;                           // entries before the first file
extern GrowingTable<ShortString<12>> TagMemory;    // names of tagged files
extern int32_t TagCount;                           // tagged file entries
extern PageEntry PageGrid[3 + 1][ColumnRows + 1];  // the page on screen, [column][row]
extern bool AllTagged;                             // the last Alt-T tagged every file

// Panel geometry and the bar.
extern int ColumnX[3 + 1];             // 4, 30, 56: screen column of the name in each column
extern int PanelTopRow;                // 6: the frames' top edge; slot row r is PanelTopRow + r
extern int PanelLastRow;               // 20: screen row of slot row 14
extern int32_t PageTop;                // entry in the page's first slot
extern bool RedrawFrames;              // the next ClearPanel draws the three frames
extern int32_t CursorIndex;            // highlighted entry, 0 when none
extern int BarX;                       // bar column: ColumnX of its panel column
extern int BarY;                       // bar row: PanelTopRow + slot row (PanelTopRow at start)
extern ShortString<24> HighlightText;  // the slot text the bar is leaving

// Directory, drive and mask.
extern ShortString<255> CurrentDir;         // the directory shown, ending in '\'
extern char CurrentDrive;                   // its drive letter
extern ShortString<255> DriveDirs[26 + 1];  // directory last shown per drive ('A' = 1)
extern ShortString<26> DriveLetters;        // drives ListDrives reported last
extern ShortString<12> FileMask;            // filespec mask, "*.*" at start-up

// Gives the globals above their start values (InitGlobals calls it).
void InitPanelGlobals();

// Reading and sorting.
void ReadDirectory();
void SortEntries(int32_t lo, int32_t hi);
void SwapEntries(int32_t a, int32_t b);
ShortString<8> SizeToText(uint64_t size);  // digits up to 99999999, then scaled (120563K)
// Entry index as its page slot shows it: a file's size text is asked of the host.
PageEntry PageEntryOf(int32_t index);
// CurrentDir + name held whole: cut at 255 characters it could name another file.
ShortString<255 + 12> EntryPath(const ShortString<12>& name);

// Drawing.
void ClearPanel();
void DrawPage();         // the page from PageTop, as the entry table holds it
void ReadAndDrawPage();  // ReadDirectory, then DrawPage
void WritePathLine();    // row 4: CurrentDir + FileMask in light red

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
// The mask field's characters: a DOS name's (dos::IsDosNameChar) and the wildcard '*'.
bool IsMaskChar(uint8_t c);

// Tagging.
void ToggleTag();      // Space
void ToggleAllTags();  // Alt-T
// A file the shell has removed from the current directory takes its tag with it: its name
// leaves TagMemory, so the next read tags no other file that has the name by then (a new
// file may take a freed name). TagCount is set by the CollectTagged after that read.
void ForgetTag(std::string_view name);
