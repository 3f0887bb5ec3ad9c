/*
 * Draws with the screen helpers on the headless console and reads the characters and colours back
 * from video memory. Several tests first fill rows with 'x', so a write outside the intended area,
 * or an interior left uncleared, shows up as a wrong character. The last two tests use the key
 * queue instead, to see how a notice ends with and without a key waiting.
 */
#include <gtest/gtest.h>

#include <string>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/keyboard.h"
#include "support/fixture.h"
#include "tools/tools.h"

namespace {

using qtest::BackAt;
using qtest::CharAt;
using qtest::ForeAt;
using qtest::RowSpan;

class ScreenTest : public qtest::TempDrives {};

TEST_F(ScreenTest, WriteAtWritesColoursAndIsCutAtColumn80) {
    // Columns 75 to 80 leave six cells, so "ABCDEF" is shown and "GHIJ" is dropped.
    WriteAt(75, 3, "ABCDEFGHIJ", 14, 4);
    EXPECT_EQ(RowSpan(3, 75, 80), "ABCDEF");
    EXPECT_EQ(ForeAt(80, 3), 14);
    EXPECT_EQ(BackAt(80, 3), 4);
    EXPECT_EQ(CharAt(1, 4), ' ') << "no wrap onto the next row";
    GotoXY(77, 3);
    EXPECT_EQ(CharAtCursor(), 'C');
}

TEST_F(ScreenTest, WriteCenteredClearsBetweenTheEdgesAndCentres) {
    struct Case {
        int x1, x2;
        const char* text;
        const char* expected;  // columns x1..x2
    };
    const Case cases[] = {
        {10, 17, "AB", "|  AB  |"},    // 6 columns, 2 on each side
        {10, 16, "AB", "| AB  |"},     // odd rest: the extra blank goes right
        {10, 14, "ABCDEFG", "|ABC|"},  // longer than the space: cut
        {10, 11, "AB", "||"},          // no room at all
        {10, 12, "", "| |"},           // empty text only clears
    };
    for (const Case& c : cases) {
        // The row is refilled for each case, so nothing from the previous one remains. The bars
        // stand on x1 and x2 themselves and must survive, since only the columns between them are
        // cleared.
        WriteAt(1, 5, std::string(80, 'x'), 7, 0);
        WriteAt(c.x1, 5, "|", 7, 0);
        WriteAt(c.x2, 5, "|", 7, 0);
        WriteCentered(c.x1, 5, c.x2, c.text, 15, 1, 0);
        EXPECT_EQ(RowSpan(5, c.x1, c.x2), c.expected) << c.text << " in " << c.x1 << ".." << c.x2;
        EXPECT_EQ(CharAt(c.x1 - 1, 5), 'x');
        EXPECT_EQ(CharAt(c.x2 + 1, 5), 'x');
        // With adjacent edges there is no column between them, and x1 + 1 would be the right bar,
        // which keeps background 0.
        if (c.x2 - c.x1 > 1) {
            EXPECT_EQ(BackAt(c.x1 + 1, 5), 1);
        }
    }
}

TEST_F(ScreenTest, DrawBoxDrawsDoubleFrameAndClearsInterior) {
    WriteAt(1, 2, std::string(80, 'x'), 7, 0);
    WriteAt(1, 3, std::string(80, 'x'), 7, 0);
    // The corners are (2,1) and (6,4), which leaves three interior columns; the 'x' cells in
    // columns 1 and 7 must stay.
    DrawBox(2, 1, 6, 4, 14, 1, 0, 1);
    EXPECT_EQ(RowSpan(1, 2, 6), "\xC9\xCD\xCD\xCD\xBB");
    EXPECT_EQ(RowSpan(2, 1, 7), "x\xBA   \xBAx");
    EXPECT_EQ(RowSpan(3, 2, 6), "\xBA   \xBA");
    EXPECT_EQ(RowSpan(4, 2, 6), "\xC8\xCD\xCD\xCD\xBC");
    for (int x = 2; x <= 6; ++x) {
        EXPECT_EQ(ForeAt(x, 2), 14);
        EXPECT_EQ(BackAt(x, 3), 1);
    }
}

TEST_F(ScreenTest, DrawBoxStylesEndWithTheSameCells) {
    DrawBox(10, 5, 40, 12, 15, 0, 0, 1);
    auto styleOne = qtest::Snapshot();
    // Without this the second box would be drawn over the first, and cells it failed to draw would
    // still match.
    dos::ClearCells();
    DrawBox(10, 5, 40, 12, 15, 0, 0, 0);
    EXPECT_TRUE(qtest::SameScreen(styleOne, qtest::Snapshot()));
}

TEST_F(ScreenTest, DrawBoxWithOneColumnIsAVerticalLine) {
    WriteAt(1, 9, std::string(80, 'x'), 7, 0);
    WriteAt(1, 14, std::string(80, 'x'), 7, 0);
    // Equal left and right columns give no corners: all four rows, ends included, hold the
    // vertical line character. The filler in rows 9 and 14 would reveal a line that runs too far.
    DrawBox(41, 10, 41, 13, 15, 0, 0, 0);
    for (int y = 10; y <= 13; ++y) {
        EXPECT_EQ(CharAt(41, y), 0xBA) << y;
        EXPECT_EQ(CharAt(40, y), ' ') << "nothing beside the line";
        EXPECT_EQ(CharAt(42, y), ' ');
    }
    EXPECT_EQ(CharAt(41, 9), 'x');
    EXPECT_EQ(CharAt(41, 14), 'x');
}

TEST_F(ScreenTest, SavedRegionComesBackAndBufferIsReleased) {
    WriteAt(1, 1, "0123456789", 3, 0);
    WriteAt(1, 2, "abcdefghij", 4, 1);
    SaveBuffer buffer;
    // The third and fourth arguments are a width and a height, not a corner: 4 by 2 from (2,1)
    // covers columns 2 to 5 of rows 1 and 2, as the restored text below shows.
    SaveRegion(2, 1, 4, 2, 0, buffer);
    EXPECT_TRUE(buffer.InUse);
    DrawBox(1, 1, 10, 2, 15, 0, 0, 1);
    WriteAt(12, 1, "outside", 7, 0);
    RestoreRegion(2, 1, 4, 2, 0, buffer);
    EXPECT_FALSE(buffer.InUse);
    // Columns 2 to 5 are back while the rest of the box's top edge stays. The literal is split
    // because the digits would otherwise be read as part of the hex escape.
    EXPECT_EQ(RowSpan(1, 1, 10),
              "\xC9"
              "1234\xCD\xCD\xCD\xCD\xBB");
    EXPECT_EQ(RowSpan(2, 2, 5), "bcde");
    EXPECT_EQ(ForeAt(2, 2), 4);
    EXPECT_EQ(BackAt(2, 2), 1);
    EXPECT_EQ(RowSpan(1, 12, 18), "outside");

    // A released buffer puts nothing back a second time.
    WriteAt(2, 1, "ZZZZ", 7, 0);
    RestoreRegion(2, 1, 4, 2, 0, buffer);
    EXPECT_EQ(RowSpan(1, 2, 5), "ZZZZ");
}

TEST_F(ScreenTest, DiscardReleasesWithoutRestoring) {
    WriteAt(1, 1, "before", 7, 0);
    SaveBuffer buffer;
    SaveRegion(1, 1, 80, 25, 0, buffer);
    WriteAt(1, 1, "after ", 7, 0);
    DiscardRegion(buffer);
    EXPECT_FALSE(buffer.InUse);
    EXPECT_EQ(RowSpan(1, 1, 6), "after ");
    DiscardRegion(buffer);  // already empty: nothing happens
    // Restoring from the discarded buffer must leave the screen alone; otherwise "before" would
    // return.
    RestoreRegion(1, 1, 80, 25, 0, buffer);
    EXPECT_EQ(RowSpan(1, 1, 6), "after ");
}

TEST_F(ScreenTest, ClearScreenAndCursor) {
    WriteAt(5, 5, "text", 14, 4);
    ClearScreen();
    EXPECT_EQ(CharAt(5, 5), ' ');
    EXPECT_EQ(ForeAt(5, 5), 7);
    EXPECT_EQ(BackAt(5, 5), 0);
    // A valid position is set first, so the ignored move can be recognised by the cursor still
    // standing there.
    GotoXY(10, 20);
    GotoXY(81, 26);  // off the screen: ignored
    EXPECT_EQ(dos::CursorX(), 10);
    EXPECT_EQ(dos::CursorY(), 20);
    CursorOff();
    EXPECT_FALSE(dos::CursorVisible());
    CursorOn();
    EXPECT_TRUE(dos::CursorVisible());
}

TEST_F(ScreenTest, HoldNoticeTakesTheFirstKey) {
    // Two keys are queued so that the one left over shows that the notice took exactly one, and
    // took it from the front.
    dos::PushKeys({dos::Ordinary('a'), dos::Ordinary('b')});
    HoldNotice();
    EXPECT_EQ(dos::PendingKeys(), 1u);
    EXPECT_EQ(GetKey(), dos::Ordinary('b'));
}

TEST_F(ScreenTest, HoldNoticeEndsByItselfWithoutAKey) {
    // The queue is empty, so a notice that insisted on a key would make it run dry.
    HoldNotice();
    EXPECT_FALSE(dos::KeyQueueRanDry());
}

}  // namespace
