/*
 * Feeds scripted keys to the shell and checks the globals and screen cells they change. SetUp
 * starts it on drive D with three players; most tests then use Press, which runs the key handler
 * until the queue is empty, while two call MainLoop or ExitShell to cover the loop and the way
 * out. A key that a command waits for has to be queued along with the command, because the fixture
 * fails a test whose queue ran dry.
 */
#include <gtest/gtest.h>

#include <string>

#include "dos/files.h"
#include "panel/panel.h"
#include "player/player.h"
#include "shell/globals.h"
#include "shell/shell.h"
#include "support/fixture.h"

namespace {

using dos::Ordinary;
using dos::Special;
using qtest::RowSpan;

class KeyTableTest : public qtest::ShellTest {
  protected:
    // The panel lists ALPHA first and then the three files, so the bar starts on index 1 and
    // EntryCount is 4. If the start fails, googletest skips the test body.
    void SetUp() override {
        ShellTest::SetUp();
        WriteConfig("C:\\ONE.EXE 1\r\nC:\\TWO.EXE 2\r\nC:\\THREE.EXE 3\r\n");
        MakeTree({{"d/ALPHA/"}, {"d/A.MOD", 1}, {"d/B.MOD", 2}, {"d/C.MOD", 3}});
        ASSERT_TRUE(Start({"D:\\"}));
    }

    bool HelpOpen() { return RowSpan(8, 26, 44) == "Quorvel Help Screen"; }
};

TEST_F(KeyTableTest, HelpOpensWithEitherCaseAndAnyKeyClosesItWithoutActing) {
    // Several of these are commands outside the help: D deletes, F2 chooses the second player,
    // Alt-T tags and Alt-X quits. The checks below would show any of them taking effect.
    const dos::KeyCode closers[] = {dos::key::Esc,           dos::key::Enter,
                                    Ordinary('d'),           Ordinary('D'),
                                    Ordinary(' '),           Special(dos::scan::F1 + 1),
                                    Special(0x50),           Special(dos::scan::AltX),
                                    Special(dos::scan::AltT)};
    for (char opener : {'h', 'H'}) {
        for (dos::KeyCode closer : closers) {
            auto before = qtest::Snapshot();
            int32_t index = CursorIndex;
            // Both keys are queued before the first is handled. The help takes the second one, so
            // only one command runs.
            Press({Ordinary(opener), closer});  // the help screen's own wait takes the closer
            EXPECT_TRUE(qtest::SameScreen(before, qtest::Snapshot()))
                << opener << " closed by " << closer.Class << int(closer.Code);
            // Key still holds the closer, which shows that the help read it and did not leave it
            // in the queue.
            EXPECT_EQ(Key, closer);
            EXPECT_EQ(CursorIndex, index);
            EXPECT_EQ(CurrentConfig, 1);
            EXPECT_FALSE(QuitRequested);
            EXPECT_EQ(TagCount, 0);
            EXPECT_EQ(EntryCount, 4) << "nothing deleted";
        }
    }
    // The entry count speaks for the panel only; this looks at the file itself.
    EXPECT_TRUE(HostExists("d/A.MOD"));
}

TEST_F(KeyTableTest, HelpLayout) {
    DrawHelpWindow();
    // The width includes both corners, so the fill is two shorter: columns 5 to 76 are 72 cells,
    // 70 of them fill.
    auto frameRow = [](char left, char fill, char right, int width) {
        return std::string(1, left) + std::string(width - 2, fill) + std::string(1, right);
    };
    EXPECT_EQ(RowSpan(6, 5, 76), frameRow('\xC9', '\xCD', '\xBB', 72));
    EXPECT_EQ(RowSpan(21, 5, 76), frameRow('\xC8', '\xCD', '\xBC', 72));
    EXPECT_EQ(RowSpan(7, 25, 56), frameRow('\xC9', '\xCD', '\xBB', 32));
    // The title's 19 characters and 11 blanks fill the 30 cells between the side bars.
    EXPECT_EQ(RowSpan(8, 25, 56), "\xBAQuorvel Help Screen" + std::string(11, ' ') + "\xBA");
    EXPECT_EQ(RowSpan(9, 25, 56), frameRow('\xC8', '\xCD', '\xBC', 32));
    for (int y = 10; y <= 20; ++y) {
        EXPECT_EQ(qtest::CharAt(41, y), 0xBA) << "divider, row " << y;
        EXPECT_EQ(qtest::ForeAt(41, y), 15);
        EXPECT_EQ(qtest::BackAt(41, y), 0);
        EXPECT_EQ(qtest::CharAt(5, y), 0xBA);
        EXPECT_EQ(qtest::CharAt(76, y), 0xBA);
        EXPECT_EQ(qtest::ForeAt(5, y), 14);
        EXPECT_EQ(qtest::BackAt(5, y), 1);
    }
    const char* left[] = {"+ Function Keys (F1 - F9)",
                          "  choose configuration #.",
                          "+ Alt-X quits.",
                          "+ Enter changes directory.",
                          "+ Alt-T (un)tags all files.",
                          "+ D deletes highlighted file/dir.",
                          "+ Alt-D deletes all tagged files.",
                          "+ C copies highlighted file.",
                          "+ Alt-C copies all tagged files."};
    const char* right[] = {"+ M moves highlighted file.",     "+ Alt-M moves all tagged files.",
                           "+ R renames highlighted file.",   "+ F changes filespec mask.",
                           "+ L logs onto a new drive.",      "+ P plays highlighted file.",
                           "+ Alt-P plays all tagged files.", "+ ^P plays all tagged files in",
                           "  1 x 1 mode(read quorvel.doc)."};
    // The nine pairs stand on rows 11 to 19; rows 10 and 20 stay blank and are checked after the
    // loop.
    for (int i = 0; i < 9; ++i) {
        std::string l = left[i], r = right[i];
        int y = 11 + i;
        EXPECT_EQ(RowSpan(y, 6, 7), "  ");
        EXPECT_EQ(RowSpan(y, 8, 8 + l.size() - 1), l);
        // Each half is 33 cells wide, padded with blanks: 14 characters leave 19. The Alt-D line
        // has 33 itself, so its span runs from 41 to 40 and has to come out empty.
        EXPECT_EQ(RowSpan(y, 8 + l.size(), 40), std::string(33 - l.size(), ' ')) << y;
        EXPECT_EQ(RowSpan(y, 43, 43 + r.size() - 1), r);
        EXPECT_EQ(RowSpan(y, 43 + r.size(), 75), std::string(33 - r.size(), ' ')) << y;
        EXPECT_EQ(qtest::ForeAt(8, y), 3);
        EXPECT_EQ(qtest::BackAt(8, y), 0);
        EXPECT_EQ(qtest::ForeAt(43, y), 3);
        EXPECT_EQ(qtest::BackAt(7, y), 1) << "window interior stays blue";
    }
    EXPECT_EQ(qtest::ForeAt(26, 8), 15);
    EXPECT_EQ(RowSpan(20, 6, 40), std::string(35, ' '));
    EXPECT_EQ(RowSpan(10, 42, 75), std::string(34, ' '));
}

// With no entry under the bar, the help must still open and put the screen back. E: is the drive
// the other tests leave alone.
TEST_F(KeyTableTest, HelpOpensOnAnEmptyPanelToo) {
    MakeTree({{"e/"}});
    ASSERT_TRUE(Start({"E:\\"}));
    ASSERT_EQ(EntryCount, 0);
    auto before = qtest::Snapshot();
    Press({Ordinary('H'), dos::key::Esc});
    EXPECT_TRUE(qtest::SameScreen(before, qtest::Snapshot()));
}

TEST_F(KeyTableTest, AltXRequestsQuitAndUnknownKeysDoNothing) {
    auto before = qtest::Snapshot();
    Press({Ordinary('Z'), Ordinary('1'), Special(0x44), Special(0x3A), Ordinary(3)});
    EXPECT_TRUE(qtest::SameScreen(before, qtest::Snapshot()));
    EXPECT_FALSE(QuitRequested);
    // Outside MainLoop the key only sets the flag, which can be checked at once.
    Press({Special(dos::scan::AltX)});
    EXPECT_TRUE(QuitRequested);
}

TEST_F(KeyTableTest, LettersWorkInEitherCaseAndConditionsHold) {
    ASSERT_EQ(CursorIndex, 1);  // ALPHA
    Press({Ordinary(' ')});     // on a directory: only steps on
    EXPECT_EQ(CursorIndex, 2);
    EXPECT_EQ(TagCount, 0);
    Press({Ordinary(' ')});  // A.MOD tagged
    EXPECT_EQ(TagCount, 1);
    // Tagging A.MOD moved the bar on to B.MOD, so this Enter falls on a file too.
    Press({dos::key::Enter});  // Enter on a file: nothing
    EXPECT_EQ(CurrentDir, "D:\\");
    Press({Special(dos::scan::Home), dos::key::Enter});
    EXPECT_EQ(CurrentDir, "D:\\ALPHA\\");
}

// F-key codes follow one another, so F1 + 1 is F2. F5 asks for a fifth player where only three
// exist, and the choice and its caption stay as they were.
TEST_F(KeyTableTest, FunctionKeysChooseConfigurationsThatExist) {
    Press({Special(dos::scan::F1 + 1)});
    EXPECT_EQ(CurrentConfig, 2);
    EXPECT_EQ(RowSpan(23, 27, 53), " Current Configuration (#2)");
    EXPECT_EQ(qtest::Trimmed(RowSpan(24, 3, 79)), " C:\\TWO.EXE 2");
    Press({Special(dos::scan::F1 + 4)});  // F5 with three configurations
    EXPECT_EQ(CurrentConfig, 2);
    EXPECT_EQ(RowSpan(23, 27, 53), " Current Configuration (#2)");
    Press({Ordinary('h'), Special(dos::scan::F1 + 2)});  // F3 closes the help: no choice
    EXPECT_EQ(CurrentConfig, 2);
    Press({Special(dos::scan::F1)});
    EXPECT_EQ(CurrentConfig, 1);
}

// Keys typed while the help screen waits for its key, pushed once as the help asks for it.
void TypeDuringHelp() {
    // While H and Esc are both queued the count is 2 and nothing happens. Once H is taken, one key
    // is left and the new ones go in behind it. The hook is removed first, so they are pushed only
    // once.
    if (dos::PendingKeys() != 1) return;  // the help's own Esc is next
    dos::SetScriptedKeyHook(nullptr);
    dos::PushKeys({Special(dos::scan::Down), Special(dos::scan::Down), Special(dos::scan::AltX)});
}

TEST_F(KeyTableTest, MainLoopKeepsKeysTypedBeforeACommandAndDropsOneTypedDuringIt) {
    ASSERT_EQ(CursorIndex, 1);
    // A burst that arrived at once: every key of it is a command.
    dos::PushKeys({Special(dos::scan::Down), Ordinary(' '), Ordinary(' '), Ordinary(' '),
                   Special(dos::scan::AltX)});
    MainLoop();
    EXPECT_TRUE(QuitRequested);
    // Down leads to A.MOD, and the three blanks tag the three files. The bar stops on the last
    // entry, index 4.
    EXPECT_EQ(TagCount, 3);
    EXPECT_EQ(CursorIndex, 4);

    // H opens the help and Esc closes it; of the keys typed while it was up, the first Down
    // is dropped, the second moves the bar and Alt-X ends the loop.
    QuitRequested = false;
    Press({Special(dos::scan::Home)});
    dos::PushKeys({Ordinary('H'), dos::key::Esc});
    dos::SetScriptedKeyHook(TypeDuringHelp);
    MainLoop();
    EXPECT_TRUE(QuitRequested);
    // Home put the bar on 1 and a single Down counted. Had both counted, it would stand on 3.
    EXPECT_EQ(CursorIndex, 2);
    EXPECT_EQ(dos::PendingKeys(), 0u);
    EXPECT_FALSE(dos::KeyQueueRanDry());
}

TEST_F(KeyTableTest, ExitErasesTheListFileAndPutsTheConsoleBack) {
    // The console as found: text and a cursor on row 10.
    ASSERT_EQ(chdir(Host("c").c_str()), 0);
    Remap(program_.c_str());
    WriteAt(1, 9, "user's prompt $", 7, 0);
    GotoXY(16, 10);
    std::vector<char*> argv{program_.data(), nullptr};
    ASSERT_TRUE(StartUp(1, argv.data()));
    dos::TextWriter list;
    // StartUp sets ListPath, so the list file can be made only after it. The check that it exists
    // gives the later check that it is gone its meaning.
    ASSERT_TRUE(list.CreateRunFile(ListPath));
    list.WriteLine("D:\\A.MOD");
    ASSERT_TRUE(list.Close());
    ASSERT_TRUE(FileExists(ListPath));
    ExitShell();
    EXPECT_FALSE(FileExists(ListPath));
    EXPECT_EQ(RowSpan(9, 1, 15), "user's prompt $");
    EXPECT_EQ(dos::CursorX(), 16);
    // The cursor was found on row 10 and comes back one row higher, in the same column.
    EXPECT_EQ(dos::CursorY(), 9);
    EXPECT_TRUE(dos::CursorVisible());
}

TEST_F(KeyTableTest, ExitWithTheCursorOnRowOneLeavesItWhereItIs) {
    // One row above row 1 there is nothing, so exit leaves the cursor where the program last had
    // it.
    ASSERT_EQ(SavedCursorY, 1);
    GotoXY(40, 12);
    ExitShell();
    EXPECT_EQ(dos::CursorX(), 40);
    EXPECT_EQ(dos::CursorY(), 12);
    EXPECT_EQ(qtest::Trimmed(qtest::Row(1)), "") << "the blank console comes back";
}

}  // namespace
