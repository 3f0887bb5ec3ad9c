/*
 * Checks that JoinPath reports whether the joined parts fit the ShortString, and that a refused
 * join changes nothing, even when the target is itself a part.
 */
#include "tools/shortstring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JoinPathTest, JoinsWholeOrLeavesTheTargetAsItWas) {
    struct Case {
        const char* label;
        std::string dir, name;
        bool joined;
    };
    // 3 + 246 + 1 = 250 characters, so A.MOD fills all 255 and AB.MOD would need 256.
    const std::string dir250 = "C:\\" + std::string(246, 'A') + "\\";
    const Case cases[] = {
        {"short", "C:\\MUSIC\\", "SONG.MOD", true},
        {"exactly full", dir250, "A.MOD", true},
        {"one over", dir250, "AB.MOD", false},
        {"an empty name", dir250, "", true},
    };
    for (const Case& c : cases) {
        ShortString<255> path = "unchanged";
        EXPECT_EQ(JoinPath(&path, c.dir, c.name), c.joined) << c.label;
        EXPECT_EQ(path, c.joined ? c.dir + c.name : "unchanged") << c.label;
    }
}

// A directory entered in place: the target is one of the parts.
TEST(JoinPathTest, ATargetThatIsItsOwnFirstPartKeepsItsCharacters) {
    ShortString<12> dir = "C:\\A\\";
    EXPECT_TRUE(JoinPath(&dir, dir, "BCDE", "\\"));
    EXPECT_EQ(dir, "C:\\A\\BCDE\\");
    // The path now holds 10 of 12 characters; three more would make 13, so the join is refused.
    EXPECT_FALSE(JoinPath(&dir, dir, "FG", "\\"));
    EXPECT_EQ(dir, "C:\\A\\BCDE\\");
}

}  // namespace
