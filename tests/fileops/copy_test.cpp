// C: copying the highlighted file. The tests of the destination come in a fixed order, every
// refusal leaves the screen as it was cell for cell, and no fault loses or half-writes a file.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/faults.h"
#include "fileops/fileops.h"
#include "shell/globals.h"
#include "single_entry_fixture.h"

namespace qtest {
namespace {

class CopyTest : public SingleEntryTest {
  protected:
    // D:\ holds SONG.MOD (100 bytes), BIG.MOD (5000 bytes, more than E: has free) and the
    // subdirectory SUB; C:\MUSIC\ and E:\ are destinations.
    void StartWithSongs() {
        MakeTree({{"d/SONG.MOD", 100}, {"d/BIG.MOD", 5000}, {"d/SUB/"}, {"c/MUSIC/"}});
        StartIn("d");
        BarTo("SONG.MOD");
    }

    std::vector<std::string> HostNames(std::string_view relative) const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Host(relative)))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(CopyTest, CopiesTheFileAndPutsTheScreenBack) {
    StartWithSongs();
    std::vector<dos::Cell> before = Snapshot();
    int32_t index = CursorIndex;
    Type("cyc:\\music\r");  // typed without the final backslash
    EXPECT_EQ(ReadHostFile("c/MUSIC/SONG.MOD"), ReadHostFile("d/SONG.MOD"));
    EXPECT_EQ(ReadHostFile("d/SONG.MOD").size(), 100u);
    EXPECT_TRUE(SameScreen(before, Snapshot()));
    EXPECT_EQ(CursorIndex, index);
    EXPECT_FALSE(DialogBuffer.InUse);
}

TEST_F(CopyTest, TheAliasOfAnotherLongNameThereIsNotAskedAbout) {
    // Both long names are MYSONG~1.MOD in their own folders: the copy is a new file of the
    // source's long name, and the demo keeps its bytes.
    MakeTree({{"d/my song - final.mod", 100}, {"c/MUSIC/my song - demo.mod", 30}});
    StartIn("d");
    BarTo(DosNameOf("d/my song - final.mod"));
    ASSERT_EQ(DosNameOf("d/my song - final.mod"), DosNameOf("c/MUSIC/my song - demo.mod"));
    std::vector<dos::Cell> before = Snapshot();
    EXPECT_FALSE(HeldNotice(CopyEntry, "yc:\\music\r")) << "no question, no notice";
    EXPECT_TRUE(SameScreen(before, Snapshot()));
    EXPECT_EQ(ReadHostFile("c/MUSIC/my song - final.mod").size(), 100u);
    EXPECT_EQ(ReadHostFile("c/MUSIC/my song - demo.mod").size(), 30u);
}

TEST_F(CopyTest, OnlyFilesCanBeCopied) {
    MakeTree({{"c/MUSIC/SUB/"}, {"c/MUSIC/A.MOD", 10}});
    StartIn("c/MUSIC");
    std::vector<dos::Cell> before = Snapshot();
    for (const char* name : {"..", "SUB"}) {
        BarTo(name);
        before = Snapshot();
        dos::PushText("y");  // would confirm a box if one opened
        CopyEntry();
        EXPECT_EQ(dos::PendingKeys(), 1u) << name << ": no box opens";
        EXPECT_TRUE(SameScreen(before, Snapshot())) << name;
        dos::ClearKeys();
    }
}

TEST_F(CopyTest, TooSmallDriveGetsTheSpaceNoticeAndNoOverwriteQuestion) {
    MakeTree({{"e/BIG.MOD", 3}});
    StartWithSongs();
    BarTo("BIG.MOD");
    std::vector<dos::Cell> before = Snapshot();
    // The last 'y' would answer an overwrite question; the notice takes it instead.
    dos::PushText("ye:\\\ry");
    CopyEntry();
    EXPECT_EQ(dos::PendingKeys(), 0u);
    EXPECT_TRUE(NoRoom);
    EXPECT_TRUE(SameScreen(before, Snapshot()));
    EXPECT_EQ(ReadHostFile("e/BIG.MOD").size(), 3u) << "the existing target is not touched";

    EXPECT_TRUE(HeldNotice(CopyEntry, "ye:\\nothere\r"));
    EXPECT_FALSE(NoRoom) << "a missing directory is told before the room is asked";
}

TEST_F(CopyTest, CurrentDirectoryIsRefusedBeforeTheRoomIsAsked) {
    MakeTree({{"e/BIG.MOD", 5000}});
    StartIn("e");
    BarTo("BIG.MOD");
    EXPECT_FALSE(HeldNotice(CopyEntry, "ye:\\\r"));
    EXPECT_FALSE(NoRoom);
}

TEST_F(CopyTest, TagsAndBarStayAfterACopy) {
    StartWithSongs();
    Type(" ");  // tags SONG.MOD, the last entry
    int32_t index = CursorIndex;
    ASSERT_EQ(TagCount, 1);
    Type("cyc:\\music\r");
    EXPECT_TRUE(HostExists("c/MUSIC/" + EntryTable[index].Name.Str()));
    EXPECT_EQ(TagCount, 1);
    EXPECT_EQ(CursorIndex, index);
    EXPECT_TRUE(BarShown());
}

TEST_F(CopyTest, DiskFillingUpLeavesNoPartialTarget) {
    MakeTree({{"d/LONG.MOD", 3000}});
    StartWithSongs();
    BarTo("LONG.MOD");
    std::vector<dos::Cell> before = Snapshot();
    dos::faults::FailWriteAfterBytes(1000);
    EXPECT_TRUE(HeldNotice(CopyEntry, "yc:\\music\r")) << "the failure is told";
    EXPECT_TRUE(SameScreen(before, Snapshot()));
    EXPECT_TRUE(HostNames("c/MUSIC").empty()) << "no partial or temporary file is left";
    EXPECT_EQ(ReadHostFile("d/LONG.MOD").size(), 3000u);
}

TEST_F(CopyTest, SourceThatVanishedIsToldAndNothingIsMade) {
    StartWithSongs();
    std::filesystem::remove(Host("d/SONG.MOD"));
    std::vector<dos::Cell> before = Snapshot();
    EXPECT_TRUE(HeldNotice(CopyEntry, "yc:\\music\r"));
    EXPECT_TRUE(SameScreen(before, Snapshot()));
    EXPECT_TRUE(HostNames("c/MUSIC").empty());
}

TEST_F(CopyTest, LongHostNameSurvivesTheCopy) {
    MakeTree({{"d/A long song name.mod", 20}});
    StartWithSongs();
    BarTo(DosNameOf("d/A long song name.mod"));
    Type("cyc:\\music\r");
    EXPECT_EQ(HostNames("c/MUSIC"), std::vector<std::string>{"A long song name.mod"});
}

}  // namespace
}  // namespace qtest

namespace qtest {
namespace {

// Two long names of one alias on two drives are two files: the copy takes the source's host
// name, meets only a file of that very name, and no long name ends up with another's bytes.
TEST_F(CopyTest, LongNameMeetsOnlyItsOwnHostName) {
    struct Case {
        const char* what;
        bool oldFinal;      // E:\ already holds an older "my song - final.mod"
        const char* typed;  // after C; an unasked 'n' is left in the queue
    } cases[] = {
        {"beside the demo", false, "ye:\\\rn"},
        {"over an older final", true, "ye:\\\ry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Host("d"));
        std::filesystem::remove_all(Host("e"));
        WriteHostFile("d/my song - final.mod", "the final song");
        WriteHostFile("e/my song - demo.mod", "the demo");
        if (c.oldFinal) WriteHostFile("e/my song - final.mod", "an older final");
        StartIn("d");
        BarTo(DosNameOf("d/my song - final.mod"));
        HeldNotice(CopyEntry, c.typed);
        EXPECT_EQ(ReadHostFile("e/my song - final.mod"), "the final song");
        EXPECT_EQ(ReadHostFile("e/my song - demo.mod"), "the demo");
        std::vector<std::string> names = {"my song - demo.mod", "my song - final.mod"};
        EXPECT_EQ(HostNames("e"), names);
    }
}

}  // namespace
}  // namespace qtest
