// The dialogs the file operations share: the yes test, the confirmation box, the destination
// field with its character and position rules, the notices and the overwrite question.
#include <filesystem>
#include <string>
#include <vector>

#include "dos/paths.h"
#include "fileops/fileops.h"
#include "panel/panel.h"
#include "shell/globals.h"
#include "single_entry_fixture.h"

namespace qtest {
namespace {

using dos::Ordinary;
using dos::Special;

class DialogsTest : public SingleEntryTest {
  protected:
    void SetUp() override {
        SingleEntryTest::SetUp();
        StartIn("c");
    }
};

TEST_F(DialogsTest, OnlyOrdinaryYAnswersYes) {
    struct Case {
        dos::KeyCode key;
        bool yes;
    } cases[] = {
        {Ordinary('y'), true},  {Ordinary('Y'), true}, {Ordinary('n'), false},
        {Ordinary('N'), false}, {EscKey, false},       {EnterKey, false},
        {Ordinary(' '), false}, {F1Key, false},        {Special('y'), false},
    };
    for (const Case& c : cases) {
        Key = c.key;
        EXPECT_EQ(IsYesKey(), c.yes) << c.key.Class << int(c.key.Code);
    }
}

TEST_F(DialogsTest, ConfirmationBoxAsksAndAnswers) {
    dos::PushText("Y");
    EXPECT_TRUE(ConfirmDialog(24, 57, 25, 56, "DELETING the file:  SONG.MOD"));
    ExpectBox(24, 11, 57, 14, 14);
    ExpectLine(12, 25, 56, "DELETING the file:  SONG.MOD", 15);
    EXPECT_EQ(RowSpan(13, 35, 47), "Are you sure?");
    EXPECT_EQ(ForeAt(35, 13), 15);
    dos::PushKeys({EnterKey});
    EXPECT_FALSE(ConfirmDialog(24, 56, 24, 56, "COPYING the file:  SONG.MOD"));
    EXPECT_TRUE(Key == EnterKey) << "Key holds the key that ended the dialog";
}

// Keys typed into the field, and what it holds when Enter accepts it.
struct FieldCase {
    std::string typed;
    std::string accepted;
};

// Over all 256 bytes: a DOS name holds every byte but the blank, the control characters
// and these; the destination field adds the path's ':' and '\', the mask field '*'. A
// field that took a byte the names refuse would make a file the listing shows under an
// alias.
TEST(FieldCharacters, EveryFieldTakesTheNameCharactersAndItsOwnSeparators) {
    constexpr std::string_view Refused = "\"*+,/:;<=>?\\|";
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE("byte " + std::to_string(c));
        const uint8_t b = static_cast<uint8_t>(c);
        const bool name = c > 0x20 && Refused.find(static_cast<char>(c)) == std::string_view::npos;
        EXPECT_EQ(dos::IsDosNameChar(b), name);
        EXPECT_EQ(IsPathChar(b), name || c == ':' || c == '\\');
        EXPECT_EQ(IsMaskChar(b), name || c == '*');
    }
}

TEST_F(DialogsTest, DestinationFieldTakesOnlyPathCharactersInTheirPlaces) {
    std::string longest = "C:\\" + std::string(66, 'A');  // 69 characters, the most typed
    std::vector<FieldCase> cases = {
        {"c:\\games", "C:\\GAMES\\"},
        {"b1\\ac\\x:a\\", "C:\\"},      // drive letters of ListDrives only, then ':', then '\'
        {"c:\\\\\\", "C:\\"},           // a backslash never doubles
        {"c:\\games:", "C:\\GAMES\\"},  // ':' only in position 2
        {"c:\\a\\\\b\\", "C:\\A\\B\\"},
        {"d:\\x*?+,;=<>|\"/ y", "D:\\XY\\"},
        {"c:\\\x81\xE1!#~{}", "C:\\\x9A\xE1!#~{}\\"},  // codes from 127 up in CP437 upper case
        {"c:\\x\b\b\b\be:\\", "E:\\"},                 // emptied and a new drive letter typed
        {"\b\bd:\\", "D:\\"},                          // Backspace on an empty field does nothing
        {longest + "BB", longest + "\\"},
        {longest + "B\bZ", "C:\\" + std::string(65, 'A') + "Z\\"},  // Backspace at the limit
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.typed);
        dos::PushText(c.typed);
        dos::PushKey(EnterKey);
        EXPECT_TRUE(DestinationField());
        EXPECT_EQ(DestPath.Str(), c.accepted);
        EXPECT_EQ(dos::PendingKeys(), 0u);
    }
}

TEST_F(DialogsTest, DestinationFieldEndsOnlyOnEnterAfterTwoCharactersOrOnEsc) {
    dos::PushText("c:");
    dos::PushKeys({EnterKey, Ordinary('\\'), EnterKey});  // Enter on "C:" does nothing
    EXPECT_TRUE(DestinationField());
    EXPECT_EQ(DestPath, "C:\\");
    ExpectBox(5, 13, 75, 16, 3);
    ExpectLine(14, 5, 75, "Enter the FULL path, including drive, of the destination directory:", 9);
    ExpectLine(15, 5, 75, "C:\\", 12);

    dos::PushText("c:\\music");
    dos::PushKey(EscKey);
    EXPECT_FALSE(DestinationField());
    EXPECT_EQ(dos::PendingKeys(), 0u);
}

TEST_F(DialogsTest, NoticesStandCentredInTheirBoxes) {
    InvalidDirectoryNotice();
    ExpectBox(30, 14, 49, 16, 15);
    ExpectLine(15, 30, 49, "Invalid directory.", 14);
    InsufficientSpaceNotice();
    ExpectBox(30, 14, 50, 16, 15);
    ExpectLine(15, 30, 50, "Insufficient space.", 14);
    FailureNotice("Copy failed.");
    ExpectBox(33, 14, 46, 16, 15);
    ExpectLine(15, 33, 46, "Copy failed.", 14);
}

TEST_F(DialogsTest, OverwriteQuestionAnswersWithoutTouchingTheTarget) {
    MakeTree({{"d/A.MOD", 10, ReadOnly}});
    dos::PushText("n");
    EXPECT_FALSE(OverwriteDialog("D:\\A.MOD"));
    ExpectBox(5, 12, 75, 16, 14);
    ExpectLine(13, 5, 75, "The file:", 15);
    ExpectLine(14, 5, 75, "D:\\A.MOD", 14);
    ExpectLine(15, 5, 75, "exists.  Overwrite?", 15);
    EXPECT_TRUE(HostReadOnly("d/A.MOD"));

    dos::PushText("y");
    EXPECT_TRUE(OverwriteDialog("D:\\A.MOD"));
    EXPECT_TRUE(HostReadOnly("d/A.MOD")) << "the finished copy replaces it later";
    EXPECT_EQ(ReadHostFile("d/A.MOD").size(), 10u);
}

constexpr uint8_t Vertical = 0xBA;  // a box's left and right edge

// Row 12 as it stood when a command read its first key.
std::string FirstKeyTitleRow;
void KeepFirstKeyTitleRow() {
    if (FirstKeyTitleRow.empty()) FirstKeyTitleRow = Row(12);
}

class DialogTitleTest : public SingleEntryTest {};

// Every box's inside is as wide as its title with a 12-character name: the title shows the
// name whole and leaves the frame alone.
TEST_F(DialogTitleTest, TwelveCharacterNameShowsWhole) {
    struct Case {
        void (*command)();
        const char* barOn;
        int x1, x2;  // the box's frame columns
        std::string title;
    } cases[] = {
        {CopyEntry, "ABCDEFGH.MOD", 24, 56, "COPYING the file:  ABCDEFGH.MOD"},
        {MoveEntry, "ABCDEFGH.MOD", 25, 56, "MOVING the file:  ABCDEFGH.MOD"},
        {DeleteEntry, "ABCDEFGH.MOD", 24, 57, "DELETING the file:  ABCDEFGH.MOD"},
        {DeleteEntry, "ABCDEFGH.DIR", 20, 61, "REMOVING the subdirectory:  ABCDEFGH.DIR"},
        {RenameEntry, "ABCDEFGH.MOD", 24, 57, "RENAMING the file:  ABCDEFGH.MOD"},
    };
    MakeTree({{"d/ABCDEFGH.MOD", 1}, {"d/ABCDEFGH.DIR/"}});
    StartIn("d");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        BarTo(c.barOn);
        FirstKeyTitleRow.clear();
        dos::SetScriptedKeyHook(KeepFirstKeyTitleRow);
        dos::PushKey(EscKey);
        c.command();
        ASSERT_EQ(FirstKeyTitleRow.size(), 80u);
        EXPECT_EQ(FirstKeyTitleRow.substr(c.x1, c.title.size()), c.title);
        EXPECT_EQ(static_cast<uint8_t>(FirstKeyTitleRow[c.x1 - 1]), Vertical);
        EXPECT_EQ(static_cast<uint8_t>(FirstKeyTitleRow[c.x2 - 1]), Vertical);
        dos::ClearKeys();
    }
}

// Row 15 as it stood when the last key was read.
std::string LastKeyNoticeRow;
void KeepLastKeyNoticeRow() {
    LastKeyNoticeRow = Row(15);
}

// In a directory whose path leaves no room for a whole name, the path cut short would name
// another file (ABCDEFGH.MOD cut to ABCDEFGH.): each command only tells so.
TEST_F(DialogTitleTest, NameThatDoesNotFitTheDirectoryPathIsLeftAlone) {
    struct Case {
        void (*command)();
        const char* barOn;
        const char* typed;  // the keys the command takes before the notice
    } cases[] = {
        {CopyEntry, "ABCDEFGH.MOD", ""},
        {MoveEntry, "ABCDEFGH.MOD", ""},
        {DeleteEntry, "ABCDEFGH.MOD", ""},
        {RenameEntry, "ABCDEFGH.MOD", ""},
        {RenameEntry, "SHORT.MOD", "abcdefgh.xyz\r"},  // the new name does not fit
    };
    std::string deep = "d/";
    for (int i = 0; i < 27; ++i) deep += "AAAAAAAA/";  // D:\ and 27 levels: 246 characters
    MakeTree({{deep + "ABCDEFGH.MOD", 1}, {deep + "ABCDEFGH", 2}, {deep + "SHORT.MOD", 3}});
    StartIn(deep);
    ASSERT_EQ(CurrentDir.Length(), 246u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.barOn + std::string(" ") + c.typed);
        BarTo(c.barOn);
        std::vector<dos::Cell> before = Snapshot();
        dos::SetScriptedKeyHook(KeepLastKeyNoticeRow);
        dos::PushText(c.typed);
        dos::PushKey(ProbeKey);  // lets the notice go
        c.command();
        EXPECT_EQ(dos::PendingKeys(), 0u);
        EXPECT_NE(LastKeyNoticeRow.find("Path too long."), std::string::npos);
        dos::ClearKeys();
        EXPECT_TRUE(SameScreen(before, Snapshot()));
        EXPECT_EQ(ReadHostFile(deep + "ABCDEFGH.MOD").size(), 1u);
        EXPECT_EQ(ReadHostFile(deep + "ABCDEFGH").size(), 2u);
        EXPECT_EQ(ReadHostFile(deep + "SHORT.MOD").size(), 3u);
    }
    BarTo("SHORT.MOD");  // 255 characters: fits
    Type("dy");
    EXPECT_FALSE(HostExists(deep + "SHORT.MOD"));
}

TEST_F(DialogsTest, CurrentDirectoryIsKnownUnderAnotherSpelling) {
    MakeTree({{"c/MUSIC/"}, {"d/OTHER/"}});
    CurrentDir = "C:\\MUSIC\\";
    EXPECT_TRUE(IsCurrentDirectory("C:\\MUSIC\\"));
    EXPECT_TRUE(IsCurrentDirectory("C:\\MUSIC\\..\\MUSIC\\"));
    EXPECT_TRUE(IsCurrentDirectory("C:\\.\\MUSIC\\"));
    EXPECT_FALSE(IsCurrentDirectory("C:\\"));
    EXPECT_FALSE(IsCurrentDirectory("D:\\OTHER\\"));
    EXPECT_FALSE(IsCurrentDirectory("D:\\MUSIC\\"));
    // The same directory by another path: a link to it, a drive mapped onto it.
    std::filesystem::create_symlink(Host("c/MUSIC"), Host("d/LINKED"));
    std::filesystem::create_directory_symlink(".", Host("c/MUSIC/HERE"));
    EXPECT_TRUE(IsCurrentDirectory("D:\\LINKED\\"));
    EXPECT_TRUE(IsCurrentDirectory("C:\\MUSIC\\HERE\\"));
    setenv("QUORVEL_DRIVE_F", Host("c/MUSIC").c_str(), 1);
    Remap();
    EXPECT_TRUE(IsCurrentDirectory("F:\\"));
    unsetenv("QUORVEL_DRIVE_F");
    Remap();
}

}  // namespace
}  // namespace qtest
