// Texts the panel writes: runs of blanks and the 24 characters of one slot.
#pragma once

#include <string_view>

#include "panel/panel.h"

constexpr int SlotWidth = 24;

// n blanks, n up to 80.
inline std::string_view Blanks(int n) {
    static constexpr std::string_view Line =
        "                                                                                ";
    return Line.substr(0, static_cast<size_t>(n));
}

// The slot text of an entry: tag mark, name, arrow for the parent and subdirectories,
// size of a file; 24 blanks for an empty slot.
ShortString<SlotWidth> SlotText(const PageEntry& entry);
