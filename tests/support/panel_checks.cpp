/*
 * Compares the panel's global state with the cells in video memory and reports the first
 * disagreement as text, an empty string meaning none. PanelFault checks PageTop first, because
 * slot numbers are counted from it. It then walks the slots through SlotFault while counting
 * highlighted ones, and asks BarFault about the bar last. TagCountFault stands apart and recounts
 * the table.
 */
#include "support/panel_checks.h"

#include <algorithm>

#include "panel/panel.h"
#include "support/screen_reading.h"

namespace qtest {

namespace {

constexpr int BarFore = 15, BarBack = 3;

// Entries fill a column downwards before the next one starts: with PageTop 1 and 14 rows, column
// 2, row 3 holds entry 1 + 14 + 2 = 17. Past EntryCount the slot must be blank.
std::string SlotFault(int c, int r) {
    int index = PageTop + ColumnRows * (c - 1) + (r - 1);
    std::string name = Trimmed(RowSpan(SlotY(r), SlotX(c) + 1, SlotX(c) + 12));
    std::string expected = index <= EntryCount ? EntryTable[index].Name.Str() : "";
    if (name == expected) return "";
    return "slot " + std::to_string(c) + "," + std::to_string(r) + " shows '" + name +
           "' instead of '" + expected + "'";
}

std::string BarFault() {
    int c = BarColumnNow();
    int r = BarRowNow();
    if (c < 1 || r < 1 || r > ColumnRows)
        return "the bar stands on no slot: BarX " + std::to_string(BarX) + ", BarY " +
               std::to_string(BarY);
    int slotIndex = PageTop + ColumnRows * (c - 1) + (r - 1);
    if (CursorIndex != slotIndex)
        return "CursorIndex " + std::to_string(CursorIndex) + " but the bar's slot holds entry " +
               std::to_string(slotIndex);
    // Agreeing with the slot is not enough: with 5 entries, a bar on slot 6 and CursorIndex 6
    // would match. Returning here keeps EntryTable from being read past its last entry below.
    if (CursorIndex > std::min<int>(PageTop + PageSlots - 1, EntryCount))
        return "CursorIndex " + std::to_string(CursorIndex) + " is past the page or the table";
    for (int x = BarX - 1; x <= BarX + 22; ++x) {
        if (ForeAt(x, BarY) != BarFore || BackAt(x, BarY) != BarBack)
            return "the bar's column " + std::to_string(x) + " is not in the bar colours";
    }
    std::string name = Trimmed(RowSpan(BarY, BarX, BarX + 11));
    if (name != EntryTable[CursorIndex].Name.Str())
        return "the bar shows '" + name + "' instead of '" + EntryTable[CursorIndex].Name.Str() +
               "'";
    return "";
}

}  // namespace

int BarColumnNow() {
    for (int c = 1; c <= 3; ++c)
        if (ColumnX[c] == BarX) return c;
    return 0;
}

int BarRowNow() {
    return BarY - PanelTopRow;
}

// Counts 'N' entries alone, so a Tagged flag on another kind does not add to the total.
int TaggedEntries() {
    int n = 0;
    for (int i = 1; i <= EntryCount; ++i)
        if (EntryTable[i].Kind == 'N' && EntryTable[i].Tagged == 1) ++n;
    return n;
}

std::string PanelFault() {
    if (PageTop < 1 || (EntryCount > 0 && PageTop > EntryCount))
        return "PageTop " + std::to_string(PageTop) + " is out of range for " +
               std::to_string(EntryCount) + " entries";
    int highlighted = 0;
    for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= ColumnRows; ++r) {
            // One cell per slot is enough for the count; BarFault checks the bar's full width.
            if (BackAt(SlotX(c), SlotY(r)) == BarBack) ++highlighted;
            std::string fault = SlotFault(c, r);
            if (!fault.empty()) return fault;
        }
    // An empty table has no entry for the bar to stand on, so BarFault is skipped.
    if (EntryCount == 0) return highlighted == 0 ? "" : "a slot is highlighted in an empty panel";
    std::string fault = BarFault();
    if (!fault.empty()) return fault;
    return highlighted == 1 ? "" : std::to_string(highlighted) + " slots are highlighted";
}

std::string TagCountFault() {
    int tagged = TaggedEntries();
    if (TagCount == tagged) return "";
    return "TagCount " + std::to_string(TagCount) + " but " + std::to_string(tagged) +
           " tagged entries";
}

}  // namespace qtest
