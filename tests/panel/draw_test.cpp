// Drawing the panel: the slot text cell for cell, whole and partial pages, the two ways
// ClearPanel leaves the slots blank.
#include <unistd.h>

#include <string>

#include "panel_test.h"

namespace paneltest {
namespace {

using qtest::BackAt;
using qtest::CharAt;
using qtest::ForeAt;
using qtest::Snapshot;

using DrawTest = PanelTest;

// The slot text as laid out: position 1 the tag mark, 2..13 the name, 15 the arrow,
// 17..24 the size.
std::string Slot(char mark, const std::string& name, char arrow, const std::string& size) {
    // The positions above count from 1 and the string from 0, so the arrow at 15 is s[14] and the
    // size starts at index 16, aligned to the left.
    std::string s(24, ' ');
    s[0] = mark;
    s.replace(1, name.size(), name);
    s[14] = arrow;
    s.replace(16, size.size(), size);
    return s;
}

// Checks all 24 cells, blanks included, so a bar or colour that covers only part of a slot is
// caught.
void ExpectSlotColours(int column, int row, int fore, int back) {
    for (int x = SlotX(column); x < SlotX(column) + 24; ++x) {
        ASSERT_EQ(ForeAt(x, SlotY(row)), fore) << x;
        ASSERT_EQ(BackAt(x, SlotY(row)), back) << x;
    }
}

TEST_F(DrawTest, SlotTextCellForCell) {
    MakeTree(
        {{"c/A/SUBDIR/"}, {"c/A/ABCDEFGH.TXT", 1048576}, {"c/A/SMALL.DAT", 512}, {"c/A/HUGE.BIN"}});
    ASSERT_EQ(truncate(Host("c/A/HUGE.BIN").c_str(), 123456789), 0);  // sparse: no disk used
    StartIn("c/A");
    // The parent entry stands under the bar after start-up.
    EXPECT_EQ(SlotOnScreen(1, 1), Slot(' ', "..", 24, ""));
    ExpectSlotColours(1, 1, 15, 3);
    // The name is remembered before the read, so the mark in slot 3 shows that reading puts the
    // tag back and drawing displays it.
    TagMemory.Add("ABCDEFGH.TXT");
    ReadAndDrawPage();
    ASSERT_EQ(EntryCount, 5);
    EXPECT_EQ(SlotOnScreen(1, 2), Slot(' ', "SUBDIR", 25, ""));
    EXPECT_EQ(SlotOnScreen(1, 3), Slot(16, "ABCDEFGH.TXT", ' ', "1048576"));
    // Nine digits do not fit the eight of the size field, so the size is shown in units of 1024,
    // rounded down: 123456789 / 1024 = 120563.
    EXPECT_EQ(SlotOnScreen(1, 4), Slot(' ', "HUGE.BIN", ' ', "120563K"));
    EXPECT_EQ(SlotOnScreen(1, 5), Slot(' ', "SMALL.DAT", ' ', "512"));
    EXPECT_EQ(SlotOnScreen(1, 6), std::string(24, ' '));
    EXPECT_EQ(SlotOnScreen(1, 1), Slot(' ', "..", 24, ""));
    // ReadAndDrawPage leaves the bar out, so slot 1 is back on black as well.
    for (int r = 1; r <= 14; ++r) ExpectSlotColours(1, r, 15, 0);
}

TEST_F(DrawTest, FullPageFillsColumnByColumn) {
    StartWithEntries(42);
    // A column holds 14 entries: column 2, row 1 is entry 14 + 1 = 15, and column 3, row 14 is 28
    // + 14 = 42. The substr skips the tag mark.
    EXPECT_EQ(SlotOnScreen(2, 1).substr(1, 10), "F00015.DAT");
    EXPECT_EQ(SlotOnScreen(3, 14).substr(1, 10), "F00042.DAT");
    EXPECT_EQ(PageGrid[2][1].Name.Str(), "F00015.DAT");
    EXPECT_EQ(PageGrid[3][14].Name.Str(), "F00042.DAT");
    ExpectPanelConsistent();
}

TEST_F(DrawTest, PartialPageBlanksTheSlotsPastTheEnd) {
    StartWithEntries(60);
    // The last slot must hold text first, or finding it blank later would prove nothing.
    ASSERT_NE(SlotOnScreen(3, 14), std::string(24, ' '));
    // Entries 20 to 60 are 41, one fewer than the 42 slots, so only column 3, row 14 is left over.
    PageTop = 20;
    DrawPage();
    EXPECT_EQ(SlotOnScreen(1, 1).substr(1, 10), "F00020.DAT");
    EXPECT_EQ(SlotOnScreen(3, 13).substr(1, 10), "F00060.DAT");
    EXPECT_EQ(SlotOnScreen(3, 14), std::string(24, ' '));
    EXPECT_EQ(PageGrid[3][14].Kind, ' ');
    ExpectSlotColours(3, 14, 15, 0);
}

TEST_F(DrawTest, EmptyTableDrawsNothingAndShowsNoBar) {
    StartIn("d");
    ASSERT_EQ(EntryCount, 0);
    for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= 14; ++r) {
            ASSERT_EQ(SlotOnScreen(c, r), std::string(24, ' '));
            ASSERT_EQ(BackAt(SlotX(c), SlotY(r)), 0);
        }
    auto before = Snapshot();
    DrawPage();
    EXPECT_TRUE(qtest::SameScreen(before, Snapshot()));
}

TEST_F(DrawTest, RedrawFramesBringsBackTheThreeFramesWithBlankInsides) {
    StartWithEntries(42);
    auto start = Snapshot();
    // Covers the whole panel area with a foreign character and colour, so any cell that ClearPanel
    // fails to restore stands out.
    for (int y = 6; y <= 21; ++y)
        for (int x = 1; x <= 80; ++x) dos::PutCell(x, y, '#', dos::MakeAttr(4, 2));
    RedrawFrames = true;
    ClearPanel();
    // The request holds for one call: ClearPanel resets the flag once the frames are drawn.
    EXPECT_FALSE(RedrawFrames);
    auto after = Snapshot();
    // Screen positions count from 1 in rows of 80 cells, so column 1 of row 6 is cell 5 * 80 =
    // 400.
    auto cell = [](const std::vector<dos::Cell>& s, int x, int y) {
        return s[(y - 1) * 80 + x - 1];
    };
    for (int c = 1; c <= 3; ++c) {
        // The frame columns stand directly on either side of the 24 slot characters.
        int left = SlotX(c) - 1, right = SlotX(c) + 24;
        for (int x = left; x <= right; ++x)
            for (int y : {6, 21}) {
                EXPECT_EQ(cell(after, x, y).Char, cell(start, x, y).Char) << x << "," << y;
                EXPECT_EQ(ForeAt(x, y), 9) << x << "," << y;
            }
        // Rows 6 and 21 are the frame's edges; the 14 rows between them hold the slots, so y - 6
        // is the slot row.
        for (int y = 7; y <= 20; ++y) {
            EXPECT_EQ(CharAt(left, y), cell(start, left, y).Char);
            EXPECT_EQ(CharAt(right, y), cell(start, right, y).Char);
            EXPECT_EQ(ForeAt(left, y), 9);
            EXPECT_EQ(SlotOnScreen(c, y - 6), std::string(24, ' '));
        }
    }
    // The next clear blanks the slots and leaves the frames alone.
    DrawPage();
    ClearPanel();
    // DrawPage had put entry 14 + 5 = 19 here, so the blanks come from the second clear.
    EXPECT_EQ(SlotOnScreen(2, 5), std::string(24, ' '));
    EXPECT_EQ(ForeAt(28, 6), 9);
}

}  // namespace
}  // namespace paneltest
