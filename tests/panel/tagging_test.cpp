// Space and Alt-T: the tag mark on screen, the bar, TagCount and TagMemory.
#include <string>

#include "panel_test.h"

namespace paneltest {
namespace {

using qtest::BackAt;
using qtest::CharAt;
using qtest::ForeAt;
using qtest::SameScreen;
using qtest::Snapshot;

using TaggingTest = PanelTest;

TEST_F(TaggingTest, SpaceTagsStepsOnAndUntags) {
    MakeTree({{"d/A.DAT", 1}, {"d/B.DAT", 1}, {"d/C.DAT", 1}});
    StartIn("d");
    // Down moves to B.DAT, and Space tags it and steps on to entry 3. The bar has then left row 2,
    // which is why the mark there has background 0.
    Press({Down, Space});
    EXPECT_EQ(TagCount, 1);
    EXPECT_EQ(EntryTable[2].Tagged, 1);
    EXPECT_EQ(TagMemory[1].Str(), "B.DAT");
    EXPECT_EQ(CursorIndex, 3);
    EXPECT_EQ(CharAt(SlotX(1), SlotY(2)), 16);
    EXPECT_EQ(BackAt(SlotX(1), SlotY(2)), 0);
    ExpectPanelConsistent();
    // Space has already moved the bar on, so Up is needed to return to B.DAT before the second
    // Space can untag it.
    Press({Up, Space});
    EXPECT_EQ(TagCount, 0);
    EXPECT_EQ(EntryTable[2].Tagged, 0);
    EXPECT_EQ(CharAt(SlotX(1), SlotY(2)), ' ');
    EXPECT_EQ(CursorIndex, 3);
    ExpectPanelConsistent();
}

TEST_F(TaggingTest, SpaceOnTheLastFileMarksInsideTheBar) {
    MakeTree({{"d/A.DAT", 1}, {"d/B.DAT", 1}});
    StartIn("d");
    Press({End, Space});
    // There is no entry to step on to, so the bar stays and the mark is drawn in the bar's
    // colours, 15 on 3. Untagging must leave that background in place.
    EXPECT_EQ(CursorIndex, 2);
    EXPECT_EQ(TagCount, 1);
    EXPECT_EQ(CharAt(SlotX(1), SlotY(2)), 16);
    EXPECT_EQ(ForeAt(SlotX(1), SlotY(2)), 15);
    EXPECT_EQ(BackAt(SlotX(1), SlotY(2)), 3);
    Press({Space});
    EXPECT_EQ(TagCount, 0);
    EXPECT_EQ(CharAt(SlotX(1), SlotY(2)), ' ');
    EXPECT_EQ(BackAt(SlotX(1), SlotY(2)), 3);
    ExpectPanelConsistent();
}

TEST_F(TaggingTest, SpaceOnADirectoryEntryOnlyStepsOn) {
    MakeTree({{"c/A/SUB/"}, {"c/A/X.DAT", 1}});
    StartIn("c/A");
    // The first Space is on the parent entry and the second on SUB. Both move the bar, but neither
    // may add to TagCount.
    Press({Space});
    EXPECT_EQ(CursorIndex, 2);
    Press({Space});
    EXPECT_EQ(CursorIndex, 3);
    EXPECT_EQ(TagCount, 0);
    EXPECT_EQ(TaggedEntries(), 0);
    ExpectPanelConsistent();

    MakeTree({{"d/ONLY/"}});
    StartIn("d");
    auto before = Snapshot();
    // With a single directory entry there is nothing to tag and nowhere to step, so the screen
    // must stay as it was.
    Press({Space});
    EXPECT_TRUE(SameScreen(before, Snapshot()));
}

TEST_F(TaggingTest, AltTAlternatesBetweenAllAndNone) {
    MakeTree({{"d/SUB/"}, {"d/A.DAT", 1}, {"d/B.DAT", 1}, {"d/C.DAT", 1}});
    StartIn("d");
    Press({Down, Space});  // A.DAT tagged by hand
    // One file tagged by hand does not count as all tagged, so the first Alt-T brings the count to
    // 3 instead of clearing it.
    const int expected[] = {3, 0, 3};
    for (int count : expected) {
        Press({AltT});
        EXPECT_EQ(TagCount, count);
        EXPECT_EQ(TaggedEntries(), count);
        for (int r = 2; r <= 4; ++r) EXPECT_EQ(CharAt(SlotX(1), SlotY(r)), count ? 16 : ' ');
        // Row 1 is the folder SUB, which gets no mark even when everything is tagged.
        EXPECT_EQ(CharAt(SlotX(1), SlotY(1)), ' ');
        ExpectPanelConsistent();
    }
}

TEST_F(TaggingTest, AltTAfterTaggingEveryFileByHandTagsFirst) {
    MakeTree({{"d/A.DAT", 1}, {"d/B.DAT", 1}});
    StartIn("d");
    Press({Space, Space});
    ASSERT_EQ(TagCount, 2);
    Press({AltT});
    // AllTagged decides what Alt-T does, not a comparison of TagCount with the number of files.
    // The first Alt-T therefore tags again, and the count must stay 2 rather than grow to 4.
    EXPECT_EQ(TagCount, 2);
    EXPECT_TRUE(AllTagged);
    Press({AltT});
    EXPECT_EQ(TagCount, 0);
    // Untagging one file by hand makes the next Alt-T tag all again.
    Press({AltT, Home, Space, AltT});
    EXPECT_EQ(TagCount, 2);
}

TEST_F(TaggingTest, AltTWithoutFilesChangesNothing) {
    MakeTree({{"d/ONE/"}, {"d/TWO/"}});
    StartIn("d");
    auto before = Snapshot();
    Press({AltT, AltT});
    EXPECT_TRUE(SameScreen(before, Snapshot()));
    EXPECT_EQ(TagCount, 0);

    MakeTree({{"e/"}});
    StartIn("e");
    // Here the table has no entries at all, so Alt-T must also cope without a first entry or a bar
    // position to work from.
    ASSERT_EQ(EntryCount, 0);
    before = Snapshot();
    Press({AltT});
    EXPECT_TRUE(SameScreen(before, Snapshot()));
    ExpectPanelConsistent();
}

}  // namespace
}  // namespace paneltest
