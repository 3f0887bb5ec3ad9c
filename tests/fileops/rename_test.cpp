// R: renaming the highlighted file through the 8.3 name field.
#include <filesystem>
#include <string>
#include <vector>

#include "fileops/fileops.h"
#include "shell/globals.h"
#include "single_entry_fixture.h"

namespace qtest {
namespace {

class RenameTest : public SingleEntryTest {
  protected:
    void StartWith(std::initializer_list<TreeItem> items, std::string_view barOn) {
        MakeTree(items);
        StartIn("d");
        BarTo(barOn);
    }
};

TEST_F(RenameTest, NameFieldTakesOnlyShortNames) {
    struct Case {
        const char* typed;
        const char* renamedTo;  // nullptr: nothing changes
    } cases[] = {
        {".x\r", "X"},                         // '.' first does nothing
        {"ab..c\r", "AB.C"},                   // a second '.' does nothing
        {"abcdefghi.jklm\r", "ABCDEFGH.JKL"},  // nine before the '.', four after: refused
        {":\\*?+,;=<>|\"/ z\r", "Z"},
        {"!#$%&'()-@[]^_`{}~\x81\r", "!#$%&'()"},  // a full base of path characters
        {"x.{}~\r", "X.{}~"},
        {"readme.\r", "README"},
        {"abc\x1b", nullptr},
        {"\r", nullptr},
        {"ab\b\b\r", nullptr},
        {"\b\b\r", nullptr},
    };
    StartWith({{"d/OLD.MOD", 5}}, "OLD.MOD");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::vector<dos::Cell> before = Snapshot();
        dos::PushText(c.typed);
        RenameEntry();
        EXPECT_EQ(dos::PendingKeys(), 0u);
        if (!c.renamedTo) {
            EXPECT_TRUE(HostExists("d/OLD.MOD"));
            EXPECT_TRUE(SameScreen(before, Snapshot()));
            continue;
        }
        EXPECT_FALSE(HostExists("d/OLD.MOD"));
        EXPECT_EQ(ReadHostFile("d/" + std::string(c.renamedTo)).size(), 5u);
        BarTo(c.renamedTo);
        dos::PushText("old.mod\r");
        RenameEntry();
        BarTo("OLD.MOD");
    }
}

TEST_F(RenameTest, TypedLettersTakeCodePage437sCapitals) {
    StartWith({{"d/OLD.MOD", 5}}, "OLD.MOD");
    dos::PushText("\x82t\x83.m\x94\r");  // \x83 has no capital in the code page
    RenameEntry();
    EXPECT_EQ(ReadHostFile("d/\xc3\x89T\xc3\xa2.M\xc3\x96").size(), 5u);
}

TEST_F(RenameTest, TakenOrUnchangedNameIsRefusedWithANotice) {
    StartWith({{"d/A.MOD", 1}, {"d/B.MOD", 2}, {"d/SUB/"}}, "A.MOD");
    for (const char* typed : {"b.mod\r", "a.mod\r", "sub\r"}) {
        SCOPED_TRACE(typed);
        std::vector<dos::Cell> before = Snapshot();
        EXPECT_TRUE(HeldNotice(RenameEntry, typed));
        EXPECT_TRUE(SameScreen(before, Snapshot()));
        EXPECT_EQ(ReadHostFile("d/A.MOD").size(), 1u);
        EXPECT_EQ(ReadHostFile("d/B.MOD").size(), 2u);
        EXPECT_EQ(EntryTable[CursorIndex].Name, "A.MOD");
    }
}

TEST_F(RenameTest, NoticeForATakenNameStandsOverTheDialog) {
    StartWith({{"d/A.MOD", 1}, {"d/B.MOD", 2}}, "A.MOD");
    NameExistsNotice("B.MOD");
    ExpectBox(24, 11, 57, 15, 4);
    ExpectLine(13, 24, 57, "B.MOD already exists.", 15);
}

TEST_F(RenameTest, TaggedFileStaysTaggedUnderItsNewName) {
    StartWith({{"d/A.MOD", 1}, {"d/B.MOD", 2}}, "A.MOD");
    Type(" ");  // tags A.MOD; the bar moves on to B.MOD
    BarTo("A.MOD");
    Type("rz.mod\r");
    EXPECT_EQ(TagCount, 1);
    EXPECT_EQ(TagMemory[1], "Z.MOD");
    EXPECT_EQ(EntryTable[2].Name, "Z.MOD");
    EXPECT_EQ(EntryTable[2].Tagged, 1);
    EXPECT_EQ(CursorIndex, 1) << "the bar keeps its index, on whatever entry now has it";
    EXPECT_EQ(EntryTable[CursorIndex].Name, "B.MOD");
    EXPECT_TRUE(BarShown());
}

// A new name the mask does not list takes the file out of the panel: the bar then marks
// the new last entry, or no entry at all, never an empty slot.
TEST_F(RenameTest, FileRenamedOutOfTheMaskLeavesTheBarOnAnEntry) {
    WriteConfig("C:\\PLAYER\\PLAY.EXE\r\nDEFAULT_FILE_MASK=*.MOD\r\n");
    StartWith({{"d/A.MOD", 1}, {"d/B.MOD", 2}}, "B.MOD");
    Type(" ");  // tags B.MOD; the bar stays on the last entry
    Type("rb.txt\r");
    EXPECT_TRUE(HostExists("d/B.TXT"));
    ASSERT_EQ(EntryCount, 1);
    EXPECT_EQ(TagCount, 0) << "a tag counts only on a listed file";
    EXPECT_EQ(CursorIndex, 1);
    EXPECT_EQ(Inside(BarY, BarX - 2, BarX + 11), "A.MOD");
    EXPECT_TRUE(BarShown());

    Type("ra.txt\r");
    EXPECT_TRUE(HostExists("d/A.TXT"));
    EXPECT_EQ(EntryCount, 0);
    EXPECT_EQ(CursorIndex, 0);
    for (int x = 3; x <= 78; ++x) ASSERT_EQ(BackAt(x, PanelTopRow + 1), 0) << x;
}

TEST_F(RenameTest, LongHostNameIsRenamedThroughItsAlias) {
    MakeTree({{"d/A long song name.mod", 30}});
    StartIn("d");
    BarTo(DosNameOf("d/A long song name.mod"));
    Type("rsong.mod\r");
    EXPECT_FALSE(HostExists("d/A long song name.mod"));
    EXPECT_EQ(ReadHostFile("d/SONG.MOD").size(), 30u);
}

TEST_F(RenameTest, RenameTheFileSystemRefusesIsToldAndChangesNothing) {
    StartWith({{"d/A.MOD", 1}, {"d/B.MOD", 2}}, "A.MOD");
    std::filesystem::remove(Host("d/A.MOD"));  // gone behind the panel's back
    std::vector<dos::Cell> before = Snapshot();
    EXPECT_TRUE(HeldNotice(RenameEntry, "c.mod\r"));
    EXPECT_TRUE(SameScreen(before, Snapshot()));
    EXPECT_FALSE(HostExists("d/C.MOD"));
    EXPECT_EQ(EntryTable[CursorIndex].Name, "A.MOD");
}

}  // namespace
}  // namespace qtest
