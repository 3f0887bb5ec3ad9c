// D: deleting the highlighted file or removing an empty subdirectory.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fileops/fileops.h"
#include "shell/globals.h"
#include "single_entry_fixture.h"

namespace qtest {
namespace {

class DeleteTest : public SingleEntryTest {};

TEST_F(DeleteTest, ParentEntryAndHiddenContentAreLeftAloneWithoutABox) {
    MakeTree({{"c/MUSIC/FULL/.hidden", 1}, {"c/MUSIC/A.MOD", 1}});
    StartIn("c/MUSIC");
    for (const char* name : {"..", "FULL"}) {
        SCOPED_TRACE(name);
        BarTo(name);
        std::vector<dos::Cell> before = Snapshot();
        dos::PushText("y");  // would confirm a box if one opened
        DeleteEntry();
        EXPECT_EQ(dos::PendingKeys(), 1u) << "no box opens";
        EXPECT_TRUE(SameScreen(before, Snapshot()));
        dos::ClearKeys();
    }
    EXPECT_TRUE(HostExists("c/MUSIC/FULL/.hidden"));
}

// The emptiness test of a subdirectory whose path nearly fills 255 characters searches it
// whole: the search pattern is not cut.
TEST_F(DeleteTest, SubdirectoryAtTheEndOfALongPathIsSearchedWhole) {
    std::string deep = "d/";
    for (int i = 0; i < 27; ++i) deep += "AAAAAAAA/";  // D:\ and 27 levels: 246 characters
    MakeTree({{deep + "ABCDEFGH/A.MOD", 1}, {deep + "ABCDEFGX/"}});
    StartIn(deep);
    BarTo("ABCDEFGH");   // 254 characters with its name
    dos::PushText("y");  // would confirm a box if one opened
    DeleteEntry();
    EXPECT_EQ(dos::PendingKeys(), 1u) << "no box opens";
    dos::ClearKeys();
    BarTo("ABCDEFGX");
    Type("dy");
    EXPECT_FALSE(HostExists(deep + "ABCDEFGX"));
    EXPECT_TRUE(HostExists(deep + "ABCDEFGH/A.MOD"));
}

TEST_F(DeleteTest, EmptySubdirectoryIsRemovedAfterYes) {
    MakeTree({{"c/MUSIC/EMPTY/"}, {"c/MUSIC/KEEP/"}, {"c/MUSIC/A.MOD", 1}});
    StartIn("c/MUSIC");
    BarTo("EMPTY");
    int32_t dirs = DirCount;
    dos::PushText("n");
    DeleteEntry();
    EXPECT_TRUE(HostExists("c/MUSIC/EMPTY"));
    EXPECT_EQ(dos::PendingKeys(), 0u);

    dos::PushText("Y");
    DeleteEntry();
    EXPECT_FALSE(HostExists("c/MUSIC/EMPTY"));
    EXPECT_EQ(DirCount, dirs - 1);
    EXPECT_EQ(EntryTable[CursorIndex].Name, "KEEP");
}

TEST_F(DeleteTest, ReadOnlyFileStaysReadOnlyOnNoAndGoesOnYes) {
    MakeTree({{"d/A.MOD", 1, ReadOnly}, {"d/B.MOD", 1}});
    StartIn("d");
    BarTo("A.MOD");
    std::vector<dos::Cell> before = Snapshot();
    Type("dn");
    EXPECT_TRUE(HostReadOnly("d/A.MOD"));
    EXPECT_TRUE(SameScreen(before, Snapshot()));
    EXPECT_FALSE(DialogBuffer.InUse);
    Type("dy");
    EXPECT_FALSE(HostExists("d/A.MOD"));
    EXPECT_EQ(EntryCount, 1);
}

// A hidden subdirectory is listed as a file; erasing it as a file fails. The refusal is
// told, and the screen comes back with the bar on the same entry.
// A read-only file under two names, or reached through a link: removing or moving one name
// leaves the file read-only under the other, as the file's permissions are those of both.
TEST_F(DeleteTest, OneNameOfAReadOnlyFileGoesWithoutMakingTheOtherWritable) {
    struct Case {
        const char* what;
        const char* keys;
        bool tagged;
        bool symlink;
    } cases[] = {
        {"D of a hard link", "dy", false, false},
        {"Alt-D of a hard link", "", true, false},
        {"M of a hard link", "myd:\\\r", false, false},
        {"D of a symbolic link", "dy", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Host("c/MUSIC"));
        std::filesystem::remove_all(Host("d/SONG.MOD"));
        MakeTree({{"c/MUSIC/KEEP/SONG.MOD", 20, ReadOnly}});
        std::string other = Host("c/MUSIC/KEEP/SONG.MOD");
        std::string name = Host("c/MUSIC/SONG.MOD");
        ASSERT_EQ(
            c.symlink ? symlink(other.c_str(), name.c_str()) : link(other.c_str(), name.c_str()),
            0);
        StartIn("c/MUSIC");
        BarTo("SONG.MOD");
        if (c.tagged) {
            Press({dos::Ordinary(' '), dos::Special(dos::scan::AltD), dos::Ordinary('y')});
        } else {
            Type(c.keys);
        }
        EXPECT_FALSE(HostExists("c/MUSIC/SONG.MOD"));
        EXPECT_EQ(ReadHostFile("c/MUSIC/KEEP/SONG.MOD").size(), 20u);
        EXPECT_TRUE(HostReadOnly("c/MUSIC/KEEP/SONG.MOD"));
    }
}

TEST_F(DeleteTest, RefusedDeleteKeepsTheBarOnTheSameEntry) {
    MakeTree({{"d/.cache/"}, {"d/A.MOD", 1}, {"d/B.MOD", 1}});
    StartIn("d");
    std::string alias = DosNameOf("d/.cache");
    BarTo(alias);
    int32_t index = CursorIndex, count = EntryCount;
    int barY = BarY;
    EXPECT_TRUE(HeldNotice(DeleteEntry, "y"));
    EXPECT_TRUE(HostExists("d/.cache"));
    EXPECT_EQ(EntryCount, count);
    EXPECT_EQ(CursorIndex, index);
    EXPECT_EQ(BarY, barY);
    EXPECT_EQ(EntryTable[CursorIndex].Name.Str(), alias);
    EXPECT_TRUE(BarShown());
    EXPECT_FALSE(DialogBuffer.InUse);
}

}  // namespace
}  // namespace qtest
