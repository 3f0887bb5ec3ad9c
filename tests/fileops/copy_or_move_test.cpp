// C and M alike: every refusal leaves the screen and the disks as they were, and y at the
// overwrite question replaces even a read-only target.
#include <filesystem>
#include <vector>

#include "fileops/fileops.h"
#include "shell/globals.h"
#include "single_entry_fixture.h"

namespace qtest {
namespace {

// Runs tables of scripted keystrokes through copy and move, then compares the screen cells and the
// host files behind drives C: and D: with what each case expects. The refusals call CopyEntry or
// MoveEntry directly and share one tree and bar position, so a case that changed either would
// upset those after it. The overwrite cases type the command letter as well and rebuild their
// files each time.
class CopyOrMoveTest : public SingleEntryTest {};

TEST_F(CopyOrMoveTest, EveryRefusalLeavesScreenAndDisksAsTheyWere) {
    // D:\SONG.MOD is read-only; D:\SUB\ holds another SONG.MOD.
    MakeTree({{"d/SONG.MOD", 100, ReadOnly}, {"d/BIG.MOD", 5000}, {"d/SUB/SONG.MOD", 7}});
    MakeTree({{"c/MUSIC/"}});
    StartIn("d");
    BarTo("SONG.MOD");
    struct Case {
        const char* what;
        void (*command)();
        const char* typed;  // after C or M
        // True just for the missing directory; declining, Esc and naming the current directory end
        // without a notice.
        bool notice;
    } cases[] = {
        {"copy: n at the question", CopyEntry, "n", false},
        {"copy: Enter at the question", CopyEntry, "\r", false},
        {"copy: Esc at the question", CopyEntry, "\x1b", false},
        {"copy: Esc in the field", CopyEntry, "yc:\\mu\x1b", false},
        {"copy: a directory that is not there", CopyEntry, "yc:\\nothere\r", true},
        {"copy: the current directory", CopyEntry, "yd:\\\r", false},
        {"copy: the current directory spelt another way", CopyEntry, "yd:\\sub\\..\\\r", false},
        {"copy: n to overwrite", CopyEntry, "yd:\\sub\rn", false},
        {"move: n at the question", MoveEntry, "n", false},
        {"move: Esc in the field", MoveEntry, "yc:\\o\x1b", false},
        {"move: a directory that is not there", MoveEntry, "yc:\\nothere\r", true},
        {"move: the current directory", MoveEntry, "yd:\\\r", false},
        {"move: n to overwrite", MoveEntry, "yd:\\sub\\\rn", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken afresh for each case, so a difference is charged to the case that made it.
        std::vector<dos::Cell> before = Snapshot();
        EXPECT_EQ(HeldNotice(c.command, c.typed), c.notice);
        EXPECT_TRUE(SameScreen(before, Snapshot()));
        EXPECT_FALSE(DialogBuffer.InUse);
        EXPECT_EQ(ReadHostFile("d/SONG.MOD").size(), 100u);
        EXPECT_TRUE(HostReadOnly("d/SONG.MOD"));
        // Target of the "n to overwrite" cases: 7 bytes means it was kept, 100 that SONG.MOD
        // replaced it.
        EXPECT_EQ(ReadHostFile("d/SUB/SONG.MOD").size(), 7u);
        EXPECT_FALSE(HostExists("c/SONG.MOD"));
        EXPECT_FALSE(HostExists("c/MUSIC/SONG.MOD"));
        EXPECT_FALSE(NoRoom);
    }
}

TEST_F(CopyOrMoveTest, YesToOverwriteReplacesAReadOnlyTarget) {
    struct Case {
        const char* what;
        // Command letter, y to confirm, the destination with Enter, then y to overwrite.
        const char* typed;
        bool sourceStays;
    } cases[] = {
        {"copy", "cyc:\\\ry", true},
        {"move", "myc:\\\ry", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The copy case leaves A.MOD on both drives, so both go before the tree is rebuilt.
        std::filesystem::remove(Host("c/A.MOD"));
        std::filesystem::remove(Host("d/A.MOD"));
        MakeTree({{"d/A.MOD", 5}, {"c/A.MOD", 99, ReadOnly}});
        StartIn("d");
        BarTo("A.MOD");
        Type(c.typed);
        // The source has 5 bytes and the old target 99, so the size shows whose content is there.
        EXPECT_EQ(ReadHostFile("c/A.MOD").size(), 5u);
        EXPECT_FALSE(HostReadOnly("c/A.MOD")) << "the new file's own flags";
        EXPECT_EQ(HostExists("d/A.MOD"), c.sourceStays);
        EXPECT_FALSE(DialogBuffer.InUse);
    }
}

}  // namespace
}  // namespace qtest
