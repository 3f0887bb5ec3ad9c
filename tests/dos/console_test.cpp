/*
 * Checks the in-memory text screen through its public calls, then the tables that translate its
 * colours and characters for a terminal. The screen tests write cells or move the cursor and read
 * the result back, with the headless presenter giving each a fresh screen. The terminal tests call
 * only lookup functions, so they need no presenter and no fixture.
 */
#include "dos/console.h"

#include <gtest/gtest.h>

#include "dos/cp437.h"
#include "dos/internal/terminal.h"

namespace {

class HeadlessConsole : public ::testing::Test {
  protected:
    void SetUp() override { dos::UseHeadlessPresenter(); }
};

TEST_F(HeadlessConsole, StartsBlankWithTheCursorHome) {
    dos::PutCell(5, 5, 'x', 0x1E);
    dos::SetCursor(10, 10);
    // Selecting the presenter again is the step under test: it must wipe the cell and cursor
    // position set just above.
    dos::UseHeadlessPresenter();
    dos::Cell cell = dos::GetCell(5, 5);
    EXPECT_EQ(cell.Char, ' ');
    EXPECT_EQ(cell.Attr, 0x07);
    EXPECT_EQ(dos::CursorX(), 1);
    EXPECT_EQ(dos::CursorY(), 1);
    EXPECT_FALSE(dos::InFullScreen());
}

TEST_F(HeadlessConsole, CellsReadBackAsWritten) {
    // The 256 codes fill rows 1 to 4; code 200 lands at column 41 of row 3. Reading waits for a
    // second loop, so a write that spoils another cell is noticed.
    for (int b = 0; b < 256; ++b)
        dos::PutCell(1 + b % 80, 1 + b / 80, b, static_cast<uint8_t>(b & 0x7F));
    for (int b = 0; b < 256; ++b) {
        dos::Cell cell = dos::GetCell(1 + b % 80, 1 + b / 80);
        EXPECT_EQ(cell.Char, b);
        EXPECT_EQ(cell.Attr, b & 0x7F);
    }
    dos::PutCell(80, 25, 0xDB, dos::MakeAttr(15, 1));
    EXPECT_EQ(dos::GetCell(80, 25).Attr, 0x1F);
}

TEST_F(HeadlessConsole, WritesOffTheScreenAreDroppedAndRowsDoNotWrap) {
    dos::WriteCells(78, 3, "ABCDE", 0x70);
    EXPECT_EQ(dos::GetCell(78, 3).Char, 'A');
    EXPECT_EQ(dos::GetCell(80, 3).Char, 'C');
    EXPECT_EQ(dos::GetCell(1, 4).Char, ' ');
    dos::WriteCells(-1, 5, "ABC", 0x70);  // starts left of the screen: only "C" lands
    EXPECT_EQ(dos::GetCell(1, 5).Char, 'C');
    dos::PutCell(0, 1, 'x', 0x07);
    dos::PutCell(81, 1, 'x', 0x07);
    dos::PutCell(1, 26, 'x', 0x07);
    dos::WriteCells(1, 0, "xyz", 0x07);
    EXPECT_EQ(dos::GetCell(0, 1).Char, ' ');  // reads off the screen give a blank
    // These two corners would hold an 'x' if positions off the screen were clamped to the edge
    // instead of dropped.
    EXPECT_EQ(dos::GetCell(1, 1).Char, ' ');
    EXPECT_EQ(dos::GetCell(80, 1).Char, ' ');
}

TEST_F(HeadlessConsole, ClearFillsEveryCell) {
    dos::WriteCells(1, 1, "text", 0x1F);
    dos::ClearCells(0x17);
    for (int y = 1; y <= dos::ScreenRows; ++y)
        for (int x = 1; x <= dos::ScreenColumns; ++x) {
            // ASSERT stops at the first wrong cell instead of reporting up to 2000 of them.
            ASSERT_EQ(dos::GetCell(x, y).Char, ' ');
            ASSERT_EQ(dos::GetCell(x, y).Attr, 0x17);
        }
}

TEST_F(HeadlessConsole, CursorIgnoresPositionsOffTheScreen) {
    dos::SetCursor(80, 25);
    // The cursor starts in the far corner, so neither a clamped position nor a jump home could
    // pass for an ignored one.
    for (auto [x, y] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}, {-3, -3}}) dos::SetCursor(x, y);
    EXPECT_EQ(dos::CursorX(), 80);
    EXPECT_EQ(dos::CursorY(), 25);
    dos::SetCursorVisible(false);
    EXPECT_FALSE(dos::CursorVisible());
}

TEST_F(HeadlessConsole, AttributesKeepForegroundAndBackgroundApart) {
    // The background takes the high four bits: 1 * 16 + 14 = 30, which is 0x1E.
    EXPECT_EQ(dos::MakeAttr(14, 1), 0x1E);
    EXPECT_EQ(dos::MakeAttr(15, 7), 0x7F);
    EXPECT_EQ(dos::MakeAttr(0, 15), 0x70);  // no bright backgrounds: blink bit stays clear
}

TEST(TerminalPresenter, DosColoursMapToCursesColours) {
    // DOS orders the colour bits blue-green-red, curses red-green-blue.
    const int curses[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    const char* names[16] = {"black",     "blue",          "green",       "cyan",
                             "red",       "magenta",       "brown",       "light grey",
                             "dark grey", "light blue",    "light green", "light cyan",
                             "light red", "light magenta", "yellow",      "white"};
    // The loop variable hides the namespace name only in plain use; before :: the compiler looks
    // up namespaces and types, so dos::terminal still resolves. Colour 11 (binary 1011) swaps its
    // lowest and third bits and becomes 14 (1110).
    for (int dos = 0; dos < 16; ++dos)
        EXPECT_EQ(dos::terminal::CursesColour(dos), curses[dos]) << names[dos];
}

TEST(TerminalPresenter, WithoutUtf8EveryByteHasAPrintableStandIn) {
    for (int b = 0; b < 256; ++b) {
        char c = dos::AsciiStandIn(static_cast<uint8_t>(b));
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << b;
    }
    EXPECT_EQ(dos::AsciiStandIn('A'), 'A');
    EXPECT_EQ(dos::AsciiStandIn(0x10), '>');
    EXPECT_EQ(dos::AsciiStandIn(0x82), 'e');
}

// Double and single pieces share a letter, as 0xC9 and 0xDA both give 'l'. A result of 0 means the
// byte has no line-drawing letter.
TEST(TerminalPresenter, BoxPiecesUseTheLineDrawingSet) {
    struct Case {
        uint8_t Byte;
        char Letter;
    };
    const Case cases[] = {
        {0xC9, 'l'}, {0xBB, 'k'}, {0xC8, 'm'}, {0xBC, 'j'}, {0xCD, 'q'}, {0xBA, 'x'}, {0xCB, 'w'},
        {0xCA, 'v'}, {0xCC, 't'}, {0xB9, 'u'}, {0xCE, 'n'}, {0xDA, 'l'}, {0xC4, 'q'}, {0xB3, 'x'},
        {0xB1, 'a'}, {0xDB, '0'}, {'A', 0},    {0xAF, 0},   {0xDC, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dos::LineDrawingLetter(c.Byte), c.Letter) << "byte " << int(c.Byte);
}

}  // namespace
