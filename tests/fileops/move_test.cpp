// M: moving the highlighted file. Room counts only on another drive, the attribute flags go
// with the file, the panel follows the removal, and a failed move leaves the file as it was.
#include <unistd.h>

#include <string>
#include <vector>

#include "dos/faults.h"
#include "fileops/fileops.h"
#include "shell/globals.h"
#include "single_entry_fixture.h"

namespace qtest {
namespace {

// Each test builds a host tree, opens the panel on a directory, puts the bar on a file and runs
// the move with its answers already queued: y to the question, the destination path, Enter, and a
// further y or n where a target exists. Type sends the m as well, while tests that call MoveEntry
// directly start their keys at the y. The results are then read from two sides, the host files and
// the panel's state. File sizes differ within a tree, so a size tells which file ended up under a
// name.
class MoveTest : public SingleEntryTest {};

TEST_F(MoveTest, ReadOnlyHiddenFileKeepsBothFlagsOnAnotherDrive) {
    MakeTree({{"d/.secret", 40, ReadOnly}, {"d/A.MOD", 5}, {"c/OUT/"}});
    StartIn("d");
    // The panel lists .secret under a DOS name, so that alias is needed both to place the bar and
    // to check afterwards that the entry has gone.
    std::string alias = DosNameOf("d/.secret");
    BarTo(alias);
    Type("myc:\\out\r");
    EXPECT_FALSE(HostExists("d/.secret"));
    ASSERT_TRUE(HostExists("c/OUT/.secret")) << "the host name, and so the hidden flag, stays";
    EXPECT_TRUE(HostReadOnly("c/OUT/.secret"));
    EXPECT_EQ(ReadHostFile("c/OUT/.secret").size(), 40u);
    for (int i = 1; i <= EntryCount; ++i) EXPECT_NE(EntryTable[i].Name.Str(), alias);
}

TEST_F(MoveTest, WithinOneDriveNoRoomIsNeeded) {
    MakeTree({{"e/BIG.MOD", 5000}, {"e/SUB/"}});
    StartIn("e");
    BarTo("BIG.MOD");
    Type("mye:\\sub\r");
    // The same 5000 bytes set NoRoom in the next test, where they come from D:.
    EXPECT_FALSE(NoRoom);
    EXPECT_EQ(ReadHostFile("e/SUB/BIG.MOD").size(), 5000u);
    EXPECT_FALSE(HostExists("e/BIG.MOD"));
}

TEST_F(MoveTest, TooSmallOtherDriveLeavesTheFileWhereItWas) {
    // The 3-byte file of the same name adds a clash to the lack of room, so the test also shows
    // that room is checked before overwriting is asked about.
    MakeTree({{"d/BIG.MOD", 5000}, {"e/BIG.MOD", 3}});
    StartIn("d");
    BarTo("BIG.MOD");
    std::vector<dos::Cell> before = Snapshot();
    // The last 'y' would answer an overwrite question; the notice takes it instead.
    dos::PushText("ye:\\\ry");
    MoveEntry();
    EXPECT_EQ(dos::PendingKeys(), 0u);
    EXPECT_TRUE(NoRoom);
    EXPECT_TRUE(SameScreen(before, Snapshot()));
    EXPECT_EQ(ReadHostFile("d/BIG.MOD").size(), 5000u);
    EXPECT_EQ(ReadHostFile("e/BIG.MOD").size(), 3u);
}

TEST_F(MoveTest, MovedTaggedFileNoLongerCounts) {
    MakeTree({{"d/A.MOD", 1}, {"d/B.MOD", 2}, {"d/C.MOD", 3}, {"c/OUT/"}});
    StartIn("d");
    BarTo("A.MOD");
    Type("  ");  // tags A.MOD and B.MOD; the bar ends on C.MOD
    BarTo("B.MOD");
    ASSERT_EQ(TagCount, 2);
    Type("myc:\\out\r");
    EXPECT_EQ(TagCount, 1);
    EXPECT_EQ(TagMemory[1], "A.MOD");
    // A, B and C stood at 1, 2 and 3; with B gone, C slides into index 2, where the bar stayed.
    EXPECT_EQ(EntryTable[CursorIndex].Name, "C.MOD") << "the bar marks the entry that followed";
    EXPECT_TRUE(BarShown());
}

TEST_F(MoveTest, MoveFailingHalfWayLeavesTheSourceWithItsFlags) {
    MakeTree({{"d/A.MOD", 3000, ReadOnly}, {"c/OUT/"}});
    StartIn("d");
    BarTo("A.MOD");
    std::vector<dos::Cell> before = Snapshot();
    int32_t index = CursorIndex;
    dos::faults::MoveAcrossFileSystems();
    dos::faults::FailWriteAfterBytes(1000);
    EXPECT_TRUE(HeldNotice(MoveEntry, "yc:\\out\r")) << "the failure is told";
    EXPECT_TRUE(SameScreen(before, Snapshot()));
    EXPECT_EQ(ReadHostFile("d/A.MOD").size(), 3000u);
    EXPECT_TRUE(HostReadOnly("d/A.MOD"));
    EXPECT_FALSE(HostExists("c/OUT/A.MOD"));
    EXPECT_EQ(CursorIndex, index);
}

TEST_F(MoveTest, YesOverASecondNameOfTheSameFileIsRefusedAndTold) {
    // D:\SONG.MOD and C:\OUT\SONG.MOD are one file: a rename of one over the other does
    // nothing and reports success, and a copy over it would empty it.
    MakeTree({{"d/SONG.MOD", 300}, {"c/OUT/"}});
    ASSERT_EQ(link(Host("d/SONG.MOD").c_str(), Host("c/OUT/SONG.MOD").c_str()), 0);
    StartIn("d");
    // The rename path runs first, because the fault that forces copying stays on once set.
    for (bool across : {false, true}) {
        if (across) dos::faults::MoveAcrossFileSystems();
        BarTo("SONG.MOD");
        std::vector<dos::Cell> before = Snapshot();
        EXPECT_TRUE(HeldNotice(MoveEntry, "yc:\\out\ry")) << "the refusal is told";
        EXPECT_TRUE(SameScreen(before, Snapshot()));
        // Both names share one file's data, so a copy that truncated its target would show as a
        // wrong size under each.
        EXPECT_EQ(ReadHostFile("d/SONG.MOD").size(), 300u);
        EXPECT_EQ(ReadHostFile("c/OUT/SONG.MOD").size(), 300u);
        EXPECT_EQ(EntryTable[CursorIndex].Name, "SONG.MOD") << "still listed";
    }
}

}  // namespace
}  // namespace qtest
