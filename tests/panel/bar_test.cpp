// The highlight bar and the eight cursor keys: where each key puts the bar and the page,
// and that long key sequences over tables of many sizes keep bar, index and screen agreed.
#include <random>
#include <string>
#include <vector>

#include "panel_test.h"
#include "tools/tools.h"

namespace paneltest {
namespace {

using qtest::BackAt;
using qtest::Snapshot;

using BarTest = PanelTest;

// Several runs in a row build a position; PressTimes sends a run as single presses.
struct KeyRun {
    KeyCode key;
    int times;
};

// A case starts with the bar on entry 1 of page 1, in a directory of exactly that many files, so
// the key runs must lead from there to the position to test.
struct BarCase {
    const char* what;
    int entries;
    std::vector<KeyRun> keys;  // the last run is the key under test
    // All four count from 1 and must agree: a page is three columns of 14 slots, so cursor =
    // pageTop + 14 * (column - 1) + row - 1. With pageTop 15, column 3 and row 1 that is 15 + 28 +
    // 0 = 43.
    int pageTop, cursor, column, row;
};

// Many entry counts sit on the edge of a rule. From entry 29, in column 3, Right moves the page
// when 26 entries follow (55 in all) and acts as Down when 25 follow (54 in all). Left from column
// 1 keeps the row when the page cannot go back a whole column: with the page at 10 and the bar on
// entry 20, row 11, it opens page 1 and lands on entry 11, not on entry 6.
const BarCase BarCases[] = {
    {"Right from entry 3 jumps a column", 20, {{Down, 2}, {Right, 1}}, 1, 17, 2, 3},
    {"Right with 13 following acts as Down", 20, {{Down, 6}, {Right, 1}}, 1, 8, 1, 8},
    {"Right from column 3 moves the page", 100, {{Right, 3}}, 15, 43, 3, 1},
    {"Right from column 3 with 25 following acts as Down", 54, {{Right, 3}}, 1, 30, 3, 2},
    {"End on a partial page stays on the page", 55, {{Right, 3}, {End, 1}}, 15, 55, 3, 13},
    {"Down from the last slot scrolls one entry", 60, {{Down, 41}, {Down, 1}}, 2, 43, 3, 14},
    {"Up from the first slot scrolls back", 60, {{Down, 42}, {PgUp, 3}, {Up, 1}}, 1, 1, 1, 1},
    {"Left from column 1 near the top gives page 1",
     60,
     {{Down, 50}, {PgUp, 3}, {Down, 10}, {Left, 1}},
     1,
     11,
     1,
     11},
    {"Left from column 1 far down moves the page a column",
     100,
     {{Right, 3}, {Left, 2}, {Left, 1}},
     1,
     1,
     1,
     1},
    {"PgDn never lands on an empty slot", 20, {{Right, 1}, {PgDn, 1}}, 1, 20, 2, 6},
    {"PgDn in the last slot brings the last entry under the bar",
     50,
     {{Down, 41}, {PgDn, 1}},
     9,
     50,
     3,
     14},
    {"PgDn in the last slot moves the page a column", 100, {{Down, 41}, {PgDn, 1}}, 15, 56, 3, 14},
    {"PgDn at the bottom of column 1", 40, {{Down, 13}, {PgDn, 1}}, 1, 28, 2, 14},
    {"PgDn at the bottom of column 1 near the end", 20, {{Down, 13}, {PgDn, 1}}, 1, 20, 2, 6},
    {"End beyond the page puts the last entry in the last slot", 100, {{End, 1}}, 59, 100, 3, 14},
    {"PgUp goes to the top of the column first", 100, {{End, 1}, {PgUp, 1}}, 59, 87, 3, 1},
    {"PgUp from row 1 goes a column left", 100, {{End, 1}, {PgUp, 2}}, 59, 73, 2, 1},
    {"PgUp from column 1 opens the page 14 entries back", 100, {{End, 1}, {PgUp, 4}}, 45, 45, 1, 1},
    {"PgUp from column 1 near the top goes to entry 1", 60, {{Down, 42}, {PgUp, 4}}, 1, 1, 1, 1},
    {"Home from a later page", 100, {{End, 1}, {Home, 1}}, 1, 1, 1, 1},
    {"Home on page 1", 30, {{Down, 20}, {Home, 1}}, 1, 1, 1, 1},
    {"one entry: every key stays",
     1,
     {{Home, 1}, {End, 1}, {PgUp, 1}, {PgDn, 1}, {Down, 1}, {Up, 1}, {Left, 1}, {Right, 1}},
     1,
     1,
     1,
     1},
};

TEST_F(BarTest, KeysPlaceBarAndPage) {
    for (const BarCase& c : BarCases) {
        SCOPED_TRACE(c.what);
        // Ends the set-up of the framework or of the case before, so that files of a larger case
        // cannot upset the count StartWithEntries asserts. The framework's own TearDown ends the
        // last SetUp.
        TearDown();
        SetUp();
        StartWithEntries(c.entries);
        for (const KeyRun& run : c.keys) PressTimes(run.key, run.times);
        EXPECT_EQ(PageTop, c.pageTop);
        EXPECT_EQ(CursorIndex, c.cursor);
        EXPECT_EQ(BarColumnNow(), c.column);
        EXPECT_EQ(BarRowNow(), c.row);
        ExpectPanelConsistent();
    }
}

TEST_F(BarTest, KeysThatCannotMoveChangeNothingOnScreen) {
    StartWithEntries(30);
    auto top = Snapshot();
    for (KeyCode key : {Up, Left, Home, PgUp}) {
        Press({key});
        EXPECT_TRUE(qtest::SameScreen(top, Snapshot())) << int(key.Code);
    }
    Press({End});
    auto bottom = Snapshot();
    for (KeyCode key : {Down, Right, End, PgDn}) {
        Press({key});
        EXPECT_TRUE(qtest::SameScreen(bottom, Snapshot())) << int(key.Code);
    }
}

TEST_F(BarTest, EmptyTableKeysDoNothing) {
    StartIn("d");
    auto before = Snapshot();
    Press({Up, Down, Left, Right, Home, End, PgUp, PgDn});
    EXPECT_TRUE(qtest::SameScreen(before, Snapshot()));
    // Entries count from 1, so 0 means the bar stands on no entry.
    EXPECT_EQ(CursorIndex, 0);
}

// The bar shows whatever is in its slot on screen, and leaves it there in normal colours.
TEST_F(BarTest, BarCarriesTheSlotTextOnScreen) {
    StartWithEntries(5);
    // Changes the screen and not the table, so the letters can reach the bar just by being read
    // back from the slot.
    WriteAt(SlotX(1) + 20, SlotY(2), "ZZ", 15, 0);
    Press({Down});
    EXPECT_EQ(SlotOnScreen(1, 2).substr(20, 2), "ZZ");
    EXPECT_EQ(BackAt(SlotX(1) + 20, SlotY(2)), 3);
    Press({Down});
    EXPECT_EQ(SlotOnScreen(1, 2).substr(20, 2), "ZZ");
    EXPECT_EQ(BackAt(SlotX(1) + 20, SlotY(2)), 0);
    // The bar is on row 3 by now; HighlightText holds the text of the slot it has just left.
    EXPECT_EQ(HighlightText.Str(), SlotOnScreen(1, 2));
}

TEST_F(BarTest, LongKeySequencesKeepBarIndexAndScreenAgreed) {
    const KeyCode keys[] = {Up, Down, Left, Right, Home, End, PgUp, PgDn};
    for (int size : {1, 14, 20, 42, 55, 60, 100, 1400}) {
        SCOPED_TRACE("entries " + std::to_string(size));
        TearDown();
        SetUp();
        StartWithEntries(size);
        ExpectPanelConsistent("start");
        // The size is the seed, so a run repeats the same keys and a failure can be found again
        // from the size and step in its message.
        std::mt19937 random(size);
        for (int step = 0; step < 400; ++step) {
            // Runs of the same key reach the ends of the table and the page edges.
            KeyCode key = keys[random() % 8];
            int times = 1 + static_cast<int>(random() % 4);
            PressTimes(key, times);
            ExpectPanelConsistent("step " + std::to_string(step) + " key " +
                                  std::to_string(key.Code));
            // An ASSERT inside the helper returns from the helper alone; without this line the
            // loop would go on pressing keys on a panel already found broken.
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
}  // namespace paneltest
