// A few thousand seeded random panel keys over a small tree of several drives: cursor keys,
// Space, Alt-T, Enter, F with random mask text and L with random drive keys. After every
// command the bar and CursorIndex agree, the page shows the table, and TagCount counts the
// tagged entries.
#include <random>
#include <string>
#include <vector>

#include "panel_test.h"

namespace paneltest {
namespace {

using RandomKeysTest = PanelTest;

std::vector<qtest::TreeItem> Tree() {
    std::vector<qtest::TreeItem> tree = {
        {"c/MUSIC/ROCK/A.MOD", 10}, {"c/MUSIC/ROCK/B.MOD", 20}, {"c/MUSIC/JAZZ/"},
        {"c/MUSIC/X.TXT", 3},       {"c/MUSIC/.secret", 1},     {"d/EMPTY/"},
        {"d/DEEP/ER/EST/F.DAT", 5},
    };
    char name[32];
    for (int i = 1; i <= 70; ++i) {
        std::snprintf(name, sizeof name, "c/MUSIC/S%02d.%s", i, i % 3 ? "MOD" : "TXT");
        tree.push_back({name, static_cast<uint64_t>(i)});
    }
    for (int i = 1; i <= 45; ++i) {
        std::snprintf(name, sizeof name, "d/N%02d.DAT", i);
        tree.push_back({name, 1});
    }
    return tree;
}

const char MaskChars[] = "abcdst*.?+\b*x1";
// Masks that list something in the tree, so the walk spends most of its time among entries.
const char* const UsefulMasks[] = {"*.*", "*.mod", "*.txt", "s1*.*", "n*.dat", "*", "*.d?t"};

TEST_F(RandomKeysTest, InvariantsHoldAfterEveryCommand) {
    MakeTree(Tree());
    StartIn("c/MUSIC");
    std::mt19937 random(20240611);
    const KeyCode cursorKeys[] = {Up, Down, Left, Right, Home, End, PgUp, PgDn};
    for (int step = 0; step < 3000; ++step) {
        std::string what;
        int pick = static_cast<int>(random() % 20);
        if (pick < 10) {
            KeyCode key = cursorKeys[random() % 8];
            what = "cursor " + std::to_string(key.Code);
            Press({key});
        } else if (pick < 13) {
            what = "space";
            Press({Space});
        } else if (pick < 15) {
            what = "alt-t";
            Press({AltT});
        } else if (pick < 17) {
            what = "enter";
            Press({Enter});
        } else if (pick < 19) {
            std::string typed;
            if (random() % 3) {
                typed = UsefulMasks[random() % 7];
            } else {
                int length = static_cast<int>(random() % 15);
                for (int i = 0; i < length; ++i)
                    typed += MaskChars[random() % (sizeof MaskChars - 1)];
            }
            typed += random() % 4 ? '\r' : '\x1b';
            what = "mask " + typed;
            dos::PushKey(Ordinary('F'));
            dos::PushText(typed);
            Press({});
        } else {
            const KeyCode driveKeys[] = {
                Ordinary('c'), Ordinary('D'), Ordinary('d'), Ordinary('C'),
                Ordinary('e'), Ordinary('q'), Esc,           Special(dos::scan::F1 + 1)};
            KeyCode key = driveKeys[random() % 8];
            what = "drive " + std::to_string(key.Code);
            Press({Ordinary('L'), key});
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": " + what + " in " + CurrentDir.Str() +
                     FileMask.Str());
        ASSERT_EQ(TagCount, TaggedEntries());
        ASSERT_TRUE(CurrentDir.EndsWith('\\'));
        ExpectPanelConsistent();
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace paneltest
