// Memory the program cannot go without: where a table that must hold what it is given cannot
// grow, or operator new finds no memory, the program ends with exit code 1 and says why on
// standard error, instead of aborting without a word.
#include "dos/memory.h"

#include <gtest/gtest.h>

#include <new>

#include "dos/faults.h"
#include "dos/keyboard.h"
#include "panel/panel.h"
#include "support/fixture.h"

namespace {

constexpr const char* Said = "^Insufficient memory; Quorvel cannot go on.\n$";

class LackOfMemory : public qtest::ShellTest {};

// A tagged command holds the names of every tagged file: with their table refused memory,
// the program ends before the command removes anything.
TEST_F(LackOfMemory, ATableThatMustGrowEndsTheProgramWithAWord) {
    std::vector<qtest::TreeItem> tree;
    for (int i = 0; i < 200; ++i) tree.push_back({"c/SRC/F" + std::to_string(i) + ".MOD"});
    MakeTree(tree);
    ASSERT_TRUE(Start({}, "c/SRC"));
    Press({dos::Special(dos::scan::AltT)});
    EXPECT_EXIT(
        {
            dos::faults::FailAllocation(1, true);
            Press({dos::Special(dos::scan::AltD), dos::Ordinary('Y')});
        },
        testing::ExitedWithCode(1), Said);
    EXPECT_TRUE(HostExists("c/SRC/F0.MOD"));
}

TEST(OperatorNew, WithoutMemoryEndsTheProgramWithAWord) {
    EXPECT_EXIT(
        {
            dos::EndOnLackOfMemory();
            std::get_new_handler()();
        },
        testing::ExitedWithCode(1), Said);
}

}  // namespace
