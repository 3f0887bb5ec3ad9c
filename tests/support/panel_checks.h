// The panel's invariants between two commands, as plain checks without a test framework, so
// the unit tests and the key-sequence fuzzer share them: the bar, CursorIndex and PageTop
// agree, exactly the bar's slot is highlighted, every slot shows its entry, and TagCount
// counts the tagged file entries.
#pragma once

#include <string>

namespace qtest {

// Screen row of slot row r (1..14), screen column of the tag mark of panel column c (1..3);
// the name follows the mark.
inline int SlotY(int r) {
    return 6 + r;
}
inline int SlotX(int c) {
    return c == 1 ? 3 : (c == 2 ? 29 : 55);
}

// The bar's panel column (1..3, 0 when BarX is none of them) and slot row (0 in the start
// position).
int BarColumnNow();
int BarRowNow();

int TaggedEntries();  // file entries of the table whose Tagged flag is 1

// "" when PageTop is in range, every slot of the page shows its entry's name (or is blank
// past the table's end), the bar stands on EntryTable[CursorIndex] in the bar colours
// (15 on 3) and no other slot is highlighted; otherwise what disagrees.
std::string PanelFault();
// "" when TagCount equals TaggedEntries(); otherwise both numbers.
std::string TagCountFault();

}  // namespace qtest
