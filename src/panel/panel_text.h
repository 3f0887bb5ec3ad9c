// Texts the panel writes and the pens it writes them in: runs of blanks and the 24
// characters of one slot.
#pragma once

#include <string_view>

#include "panel/panel.h"
#include "tools/tools.h"

constexpr int SlotWidth = 24;

// A foreground and a background colour number.
struct Pen {
    int Fore;
    int Back;
};
constexpr Pen SlotPen = {15, 0};      // white on black: a slot, the tag mark beside the bar
constexpr Pen BarPen = {15, 3};       // white on cyan: the bar, the tag mark inside it
constexpr Pen PathLinePen = {12, 0};  // light red on black: row 4, CurrentDir + FileMask

inline void WriteAt(int x, int y, std::string_view s, Pen pen) {
    WriteAt(x, y, s, pen.Fore, pen.Back);
}

// n blanks, n up to 80.
inline std::string_view Blanks(int n) {
    static constexpr std::string_view Line =
        "                                                                                ";
    return Line.substr(0, static_cast<size_t>(n));
}

// The slot text of an entry: tag mark, name, arrow for the parent and subdirectories,
// size of a file; 24 blanks for an empty slot.
ShortString<SlotWidth> SlotText(const PageEntry& entry);
