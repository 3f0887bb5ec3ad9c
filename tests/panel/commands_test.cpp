// Enter, L and F: the directory, drive and mask they leave, the bar on the first entry,
// and what happens to the tags.
#include <filesystem>
#include <string>

#include "dos/drives.h"
#include "dos/files.h"
#include "dos/find.h"
#include "panel_test.h"
#include "shell/shell.h"

namespace paneltest {
namespace {

using qtest::RowSpan;
using qtest::SameScreen;
using qtest::Snapshot;
using qtest::Trimmed;

using CommandsTest = PanelTest;

// What must hold after a folder has been read afresh: the page starts at entry 1 and the bar
// stands there. An empty table has no entry for the bar, so CursorIndex is checked only when
// something is listed.
void ExpectFreshPanel(const std::string& dir) {
    EXPECT_EQ(CurrentDir.Str(), dir);
    EXPECT_EQ(PageTop, 1);
    if (EntryCount > 0) {
        EXPECT_EQ(CursorIndex, 1);
    }
    ExpectPanelConsistent(dir);
}

TEST_F(CommandsTest, EnterOnAFileDoesNothing) {
    MakeTree({{"d/X.DAT", 1}, {"d/Y.DAT", 1}});
    StartIn("d");
    // Space tags X.DAT and moves the bar on to Y.DAT; Up brings it back, so Enter meets a file
    // that is tagged.
    Press({Space, Up});
    auto before = Snapshot();
    Press({Enter});
    EXPECT_TRUE(SameScreen(before, Snapshot()));
    EXPECT_EQ(TagCount, 1);
    EXPECT_EQ(CurrentDir.Str(), "D:\\");
}

TEST_F(CommandsTest, EnterOnTheParentGoesUpWithTheBarOnEntryOne) {
    // Going up from B lists "..", AA, B. The folder just left is entry 3, so a bar on entry 1
    // shows that it does not follow that folder.
    MakeTree({{"c/A/AA/"}, {"c/A/B/X.DAT", 1}});
    StartIn("c/A/B");
    ASSERT_EQ(EntryTable[CursorIndex].Kind, 'P');
    Press({Enter});
    ExpectFreshPanel("C:\\A\\");
    EXPECT_EQ(EntryTable[1].Name.Str(), "..");
    Press({Enter});
    ExpectFreshPanel("C:\\");
    EXPECT_NE(EntryTable[1].Kind, 'P');
}

TEST_F(CommandsTest, EnterOnASubdirectoryDropsEveryTag) {
    // Both folders hold an X.DAT because tags are put back by name: a name left in TagMemory would
    // tag the wrong file after the move.
    MakeTree({{"d/SUB/X.DAT", 1}, {"d/X.DAT", 1}});
    StartIn("d");
    Press({Down, Space});
    ASSERT_EQ(TagCount, 1);
    Press({Home, Enter});
    ExpectFreshPanel("D:\\SUB\\");
    int x = IndexOf("X.DAT");
    ASSERT_GT(x, 0);
    EXPECT_EQ(EntryTable[x].Tagged, 0);
    EXPECT_EQ(TagCount, 0);
    EXPECT_EQ(TagMemory.Last(), 0);
    // Slot 1 holds "..", so X.DAT is in slot 2, and a blank first character means that no tag mark
    // was drawn.
    EXPECT_EQ(SlotOnScreen(1, 2)[0], ' ');
}

TEST_F(CommandsTest, EnterOnAnEmptyTableReadsTheDirectoryAgain) {
    StartIn("d");
    ASSERT_EQ(EntryCount, 0);
    // The file appears after the table was read. Enter has no entry to act on here, so only a new
    // read can list it.
    WriteHostFile("d/NEW.DAT", "x");
    Press({Enter});
    ExpectFreshPanel("D:\\");
    EXPECT_EQ(EntryCount, 1);
    EXPECT_EQ(EntryTable[1].Name.Str(), "NEW.DAT");
}

// A path that does not fit CurrentDir is not entered: cut short it would name another place.
TEST_F(CommandsTest, EnterRefusesAPathLongerThan255) {
    MakeTree({{"d/SUB/"}});
    StartIn("d");
    // The path has 3 + 248 + 1 = 252 characters, and "SUB\" would make it 256, one more than
    // CurrentDir holds.
    std::string longDir = "D:\\" + std::string(248, 'A') + "\\";
    CurrentDir = longDir;
    ASSERT_EQ(EntryTable[1].Name.Str(), "SUB");
    EnterDirectory();
    EXPECT_EQ(CurrentDir.Str(), longDir);
    // One character less: 251 + 4 = 255 just fits, so the same call now goes through with its
    // closing backslash intact.
    CurrentDir = "D:\\" + std::string(247, 'A') + "\\";
    EnterDirectory();
    EXPECT_EQ(CurrentDir.Length(), 255u);
    EXPECT_TRUE(CurrentDir.EndsWith('\\'));
}

TEST_F(CommandsTest, LogDriveIgnoresKeysThatNameNoDrive) {
    MakeTree({{"d/X.DAT", 1}});
    StartIn("d");
    Press({Space});
    auto before = Snapshot();
    // The last key is 99 - 96 = 3, the control code of the letter c, which must not pass for drive
    // C. The tag set beforehand would be lost if a refused key caused a new read.
    for (KeyCode key :
         {Esc, Special(dos::scan::F1), Ordinary('x'), Ordinary('1'), Ordinary('c' - 96)}) {
        Press({Ordinary('L'), key});
        EXPECT_TRUE(SameScreen(before, Snapshot())) << int(key.Code);
        EXPECT_EQ(CurrentDir.Str(), "D:\\");
        EXPECT_EQ(CurrentDrive, 'D');
        EXPECT_EQ(TagCount, 1);
    }
    EXPECT_EQ(DriveLetters.Str(), "CDE");
}

TEST_F(CommandsTest, LogDriveRemembersEachDriveAndFallsBackToTheRoot) {
    MakeTree({{"d/X/SONG.DAT", 1}});
    StartIn("d/X");
    // Sets the current folder of C: without the panel, so the L command has to ask for it instead
    // of assuming the root.
    ASSERT_TRUE(dos::ChangeDir("C:\\QUORVEL"));
    Press({Ordinary('l'), Ordinary('c')});
    ExpectFreshPanel("C:\\QUORVEL\\");
    EXPECT_EQ(CurrentDrive, 'C');
    // DriveDirs counts from A = 1, so C is 3 and D is 4. The entry is filled in when the drive is
    // left.
    EXPECT_EQ(DriveDirs[4].Str(), "D:\\X\\");
    EXPECT_EQ(Trimmed(RowSpan(4, 3, 79)), "C:\\QUORVEL\\*.*");
    Press({Ordinary('L'), Ordinary('d')});
    ExpectFreshPanel("D:\\X\\");
    EXPECT_EQ(DriveDirs[3].Str(), "C:\\QUORVEL\\");
    std::filesystem::remove_all(Host("d/X"));
    Press({Ordinary('L'), Ordinary('c'), Ordinary('L'), Ordinary('D')});
    ExpectFreshPanel("D:\\");
}

// A drive comes back to the folder it left, however many folders were read on other drives
// meanwhile (the names of the folders on its path were forgotten after 64 others), and to
// its root once that folder has gone, never to another folder of its alias.
TEST_F(CommandsTest, LogDriveComesBackToTheFolderItLeftOrToItsRoot) {
    MakeTree({{"c/P/longdirectory1/"},
              {"c/P/longdirectory2/TRACK.MOD", 2},
              {"c/P/longdirectory3/TRACK.MOD", 3}});
    StartIn("c");
    // Counts the Down presses from where the bar stands, so the entry must not lie above it. A
    // failed ASSERT leaves only this lambda, and the test itself runs on.
    auto enter = [this](const char* name) {
        int i = IndexOf(name);
        ASSERT_GT(i, 0) << name;
        PressTimes(Down, i - CursorIndex);
        Press({Enter});
    };
    enter("P");
    // With the first folder gone, aliases dealt out afresh would make longdirectory2 LONGDI~1 and
    // longdirectory3 LONGDI~2. The alias entered below must go on meaning longdirectory2.
    ASSERT_TRUE(dos::RemoveDir("C:\\P\\LONGDI~1"));
    Press({Ordinary('L'), Ordinary('c')});
    enter("LONGDI~2");
    ExpectFreshPanel("C:\\P\\LONGDI~2\\");
    Press({Ordinary('L'), Ordinary('d')});
    // Each round reads a different folder holding a long name, 88 in all and so past the 64 named
    // above. The search loop has an empty body because only reading to the end matters.
    for (int i = 0; i < 88; ++i) {
        std::string dir = "F" + std::to_string(i);
        MakeTree({{"d/" + dir + "/long name " + std::to_string(i) + ".mod"}});
        dos::SearchRec rec;
        for (int r = dos::FindFirst("D:\\" + dir + "\\*.*", 0x10, &rec); r == 0;
             r = dos::FindNext(&rec)) {
        }
    }
    Press({Ordinary('L'), Ordinary('c')});
    ExpectFreshPanel("C:\\P\\LONGDI~2\\");
    // The two TRACK.MOD files differ in size, 2 and 3 bytes, so the size tells which folder the
    // alias reaches.
    uint64_t size = 0;
    EXPECT_TRUE(dos::GetFileSize("C:\\P\\LONGDI~2\\TRACK.MOD", &size));
    EXPECT_EQ(size, 2u) << "the alias names longdirectory3";

    Press({Ordinary('L'), Ordinary('d')});
    std::filesystem::remove_all(Host("c/P/longdirectory2"));
    // This folder begins with the same letters as the one removed, so it could be given the freed
    // alias. Returning to it would look right by name and still be the wrong folder.
    MakeTree({{"c/P/longdirectory9/TRACK.MOD", 9}});
    Press({Ordinary('L'), Ordinary('c')});
    ExpectFreshPanel("C:\\");
}

TEST_F(CommandsTest, LogDriveOntoTheSameDriveDropsTheTags) {
    MakeTree({{"d/A.DAT", 1}, {"d/B.DAT", 1}});
    StartIn("d");
    Press({Space});
    Press({Ordinary('L'), Ordinary('d')});
    ExpectFreshPanel("D:\\");
    EXPECT_EQ(TagCount, 0);
    EXPECT_EQ(TaggedEntries(), 0);
}

// Keys typed into the mask field, ending with Enter or Esc, and the mask they leave.
TEST_F(CommandsTest, MaskEntryRules) {
    // The name part stops at 8 characters and the extension at 3, so "ab.cdef" leaves AB.CDE. A
    // leading or second dot is dropped, as is a star that follows a star: "a.b.c" gives A.BC.
    // Backspace removes typed characters, so "abc" with two of them and "d" gives AD. An empty
    // field or Esc keeps the old mask.
    const struct {
        const char* typed;
        const char* mask;
    } cases[] = {
        {"a**.txt\r", "A*.TXT"},
        {".abc\r", "ABC"},
        {"abcdefghi\r", "ABCDEFGH"},
        {"a?b\r", "AB"},
        {"a\"+,/:;<=>?\\|b\r", "AB"},
        {"ab.cdef\r", "AB.CDE"},
        {"a.b.c\r", "A.BC"},
        {"abcdefgh.ijkl\r", "ABCDEFGH.IJK"},
        {"abc\b\bd\r", "AD"},
        {"[x]{}\r", "[X]{}"},
        {"!#$%&'()-\r", "!#$%&'()"},
        {"**\r", "*"},
        {" a\r", "A"},
        {"\b\r", "*.*"},
        {"\r", "*.*"},
        {"abc\x1b", "*.*"},
    };
    StartIn("d");
    for (const auto& c : cases) {
        // Each case starts from the same mask, so an expected "*.*" means that the typing changed
        // nothing.
        FileMask = "*.*";
        dos::PushKey(Ordinary('F'));
        dos::PushText(c.typed);
        // Adds no key of its own; the shell runs on the F and the text queued above.
        Press({});
        EXPECT_EQ(FileMask.Str(), c.mask) << c.typed;
        EXPECT_EQ(Trimmed(RowSpan(4, 3, 79)), "D:\\" + std::string(c.mask)) << c.typed;
    }
}

TEST_F(CommandsTest, NewMaskKeepsTheTagsOfFilesThatStillMatch) {
    MakeTree({{"d/A.TXT", 1}, {"d/B.TXT", 1}, {"d/C.DAT", 1}, {"d/SUB/"}});
    StartIn("d");
    // The table is SUB, A.TXT, B.TXT, C.DAT. Down reaches A.TXT, Space tags it and steps to B.TXT,
    // and the next Down reaches C.DAT.
    Press({Down, Space, Down, Space});  // A.TXT and C.DAT
    ASSERT_EQ(TagCount, 2);
    dos::PushKey(Ordinary('f'));
    dos::PushText("*.txt\r");
    Press({});
    ExpectFreshPanel("D:\\");
    // SUB stays listed beside the two .TXT files, since the mask does not apply to subdirectories.
    EXPECT_EQ(EntryCount, 3);
    EXPECT_EQ(EntryTable[IndexOf("A.TXT")].Tagged, 1);
    EXPECT_EQ(TagCount, 1);
    EXPECT_EQ(SlotOnScreen(1, 2)[0], 16);
    // C.DAT was not listed when the tags were last collected, so it comes back untagged.
    dos::PushKey(Ordinary('F'));
    dos::PushText("*.*\r");
    Press({});
    EXPECT_EQ(EntryTable[IndexOf("C.DAT")].Tagged, 0);
    EXPECT_EQ(EntryTable[IndexOf("A.TXT")].Tagged, 1);
    EXPECT_EQ(TagCount, 1);
}

TEST_F(CommandsTest, UnchangedMaskLeavesPanelBarAndTags) {
    MakeTree({{"d/A.TXT", 1}, {"d/B.TXT", 1}, {"d/C.TXT", 1}});
    StartIn("d");
    Press({Space, Down});
    auto before = Snapshot();
    // An empty field, the same mask typed again, and a new one given up with Esc. A new read would
    // put the bar back on entry 1, so CursorIndex staying at 3 shows that none took place.
    for (const char* typed : {"\r", "*.*\r", "x\x1b"}) {
        dos::PushKey(Ordinary('F'));
        dos::PushText(typed);
        Press({});
        EXPECT_TRUE(SameScreen(before, Snapshot())) << typed;
        EXPECT_EQ(CursorIndex, 3);
        EXPECT_EQ(TagCount, 1);
    }
}

}  // namespace
}  // namespace paneltest
