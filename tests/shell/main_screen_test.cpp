/*
 * Compares the main screen with its expected picture, character by character and colour by colour.
 * The expected rows are composed from FrameRow and Put and held against what Row reads back after
 * a real start-up, and ExpectColours then walks over the cells. Further tests cover the longest
 * configuration line, a short line drawn over a long one, an empty directory, and the paths and
 * saved console that start-up leaves in the globals.
 */
#include <gtest/gtest.h>

#include <string>

#include "panel/panel.h"
#include "player/player.h"
#include "shell/globals.h"
#include "shell/shell.h"
#include "support/fixture.h"

namespace {

using qtest::BackAt;
using qtest::CharAt;
using qtest::ForeAt;
using qtest::Row;

// A row of the frame: left character, 78 fill characters, right character.
std::string FrameRow(char left, char fill, char right) {
    // 1 + 78 + 1 gives the 80 columns of the screen.
    return std::string(1, left) + std::string(78, fill) + std::string(1, right);
}

// Columns count from 1, so x - 1 is the index in the string. The text overwrites as many
// characters as it has, which keeps the row at 80 as long as it ends inside the row. The row is
// passed by value, so calls can be nested.
std::string Put(std::string row, int x, const std::string& text) {
    row.replace(x - 1, text.size(), text);
    return row;
}

// Both end columns are included.
void ExpectColours(int y, int x1, int x2, int fore, int back) {
    for (int x = x1; x <= x2; ++x) {
        EXPECT_EQ(ForeAt(x, y), fore) << "column " << x << " row " << y;
        EXPECT_EQ(BackAt(x, y), back) << "column " << x << " row " << y;
    }
}

class MainScreenTest : public qtest::ShellTest {};

TEST_F(MainScreenTest, FrameTextsAndColoursCellForCell) {
    WriteConfig("C:\\PLAYER\\PLAY.EXE /q -x\r\nC:\\OTHER\r\n");
    MakeTree({{"c/SONG.MOD", 10}});
    ASSERT_TRUE(Start());

    // The junctions in columns 28 and 52 continue through rows 2 and 3 and divide the heading into
    // three boxes.
    std::string row1 = Put(Put(FrameRow('\xC9', '\xCD', '\xBB'), 28, "\xCB"), 52, "\xCB");
    std::string row2 = FrameRow('\xBA', ' ', '\xBA');
    row2 = Put(row2, 3, " H = Help, Alt-X = Quit ");
    row2 = Put(row2, 28, "\xBAQuorvel v1.3");
    row2 = Put(row2, 52, "\xBA");
    row2 = Put(row2, 54, " F-Keys to choose config ");
    std::string row3 = Put(Put(FrameRow('\xCC', '\xCD', '\xB9'), 28, "\xCA"), 52, "\xCA");
    std::string row4 = Put(FrameRow('\xBA', ' ', '\xBA'), 3, "C:\\*.*");
    std::string row5 = FrameRow('\xCC', '\xCD', '\xB9');
    std::string row22 = FrameRow('\xCC', '\xCD', '\xB9');
    std::string row23 = Put(FrameRow('\xBA', ' ', '\xBA'), 27, " Current Configuration (#1) ");
    std::string row24 = Put(FrameRow('\xBA', ' ', '\xBA'), 3, " C:\\PLAYER\\PLAY.EXE /q -x");
    std::string row25 = FrameRow('\xC8', '\xCD', '\xBC');
    EXPECT_EQ(Row(1), row1);
    EXPECT_EQ(Row(2), row2);
    EXPECT_EQ(Row(3), row3);
    EXPECT_EQ(Row(4), row4);
    EXPECT_EQ(Row(5), row5);
    EXPECT_EQ(Row(22), row22);
    EXPECT_EQ(Row(23), row23);
    EXPECT_EQ(Row(24), row24);
    EXPECT_EQ(Row(25), row25);
    for (int y = 6; y <= 21; ++y) {
        // The panel draws its own frame in these rows, so a corner is accepted at the left edge as
        // well as a side.
        EXPECT_EQ(CharAt(1, y) == 0xBA || CharAt(1, y) == 0xC9 || CharAt(1, y) == 0xC8, true)
            << "left edge, row " << y;
    }

    // The frame is white on black; the coloured stretches below match their texts with the blanks
    // around them. " H = Help, Alt-X = Quit " has 24 characters and covers columns 3 to 26, and
    // the name has 12 and covers 29 to 40.
    for (int y : {1, 3, 5, 22, 25}) ExpectColours(y, 1, 80, 15, 0);
    ExpectColours(2, 1, 2, 15, 0);
    ExpectColours(2, 3, 26, 0, 3);
    ExpectColours(2, 27, 28, 15, 0);
    ExpectColours(2, 29, 40, 14, 4);
    ExpectColours(2, 41, 53, 15, 0);
    ExpectColours(2, 54, 78, 0, 3);
    ExpectColours(2, 79, 80, 15, 0);
    ExpectColours(23, 27, 54, 7, 4);
    ExpectColours(23, 55, 79, 15, 0);
    // The colour runs across the whole field up to column 79, beyond the end of the text.
    ExpectColours(24, 3, 79, 14, 0);
    EXPECT_FALSE(dos::CursorVisible());
    EXPECT_EQ(ConfigNumberText, "1");
}

TEST_F(MainScreenTest, LongestConfigurationLineEndsInsideTheFrame) {
    std::string command = "C:\\" + std::string(72, 'C');  // 75 characters, no arguments
    WriteConfig(command + "TOO LONG\r\n");
    ASSERT_TRUE(Start());
    // These 79 columns hold two blanks, the 75 characters kept, one blank and the frame. The added
    // words TOO LONG are cut off.
    EXPECT_EQ(qtest::RowSpan(24, 2, 80), "  " + command + " \xBA");
}

TEST_F(MainScreenTest, ShorterLineAfterLongerOneLeavesTheRestBlank) {
    WriteConfig("C:\\A_VERY_LONG_PLAYER_PATH\\PLAYER.EXE --with --many --options\r\nC:\\B.EXE\r\n");
    ASSERT_TRUE(Start());
    // The number is set directly and the line drawn by itself, so nothing else repaints the row
    // and could hide remains of the longer text.
    CurrentConfig = 2;
    ShowConfigLine();
    EXPECT_EQ(Row(24), Put(FrameRow('\xBA', ' ', '\xBA'), 3, " C:\\B.EXE "));
    ExpectColours(24, 3, 79, 14, 0);
}

TEST_F(MainScreenTest, EmptyDirectoryHasFrameButNoBar) {
    MakeTree({{"d/"}});
    ASSERT_TRUE(Start({"D:\\"}));
    EXPECT_EQ(EntryCount, 0);
    EXPECT_EQ(CursorIndex, 0);
    // Index 27 is column 28, where the heading's junction stands.
    EXPECT_EQ(Row(1).substr(27, 1), "\xCB");
    EXPECT_EQ(qtest::RowSpan(4, 3, 8), "D:\\*.*");
    // A bar would show as a background other than black. The first coloured cell ends the test, so
    // a failure is not repeated for the rest of the row.
    for (int y = 7; y <= 20; ++y)
        for (int x = 2; x <= 79; ++x) ASSERT_EQ(BackAt(x, y), 0) << x << "," << y << ": no bar";
}

TEST_F(MainScreenTest, StartUpPrintsNothingAndKeepsTheConsoleForTheExit) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Start({"/NE"}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(ScreenBuffer.InUse);
    EXPECT_EQ(ExeDir, "C:\\QUORVEL\\");
    EXPECT_EQ(ConfigPath, "C:\\QUORVEL\\QUORVEL.CFG");
    // ExeDir ends in a backslash, so the file name can be appended as it is.
    EXPECT_EQ(ListPath, ExeDir + ListFileName);
    EXPECT_EQ(OverlayPath, "C:\\QUORVEL\\quorvel.ovr");
}

}  // namespace
