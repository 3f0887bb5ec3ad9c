// The panel after the highlighted entry was deleted: page start, bar position and the entry
// the bar marks, for each way the removed entry can have stood in the list.
#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fileops/fileops.h"
#include "single_entry_fixture.h"

namespace qtest {
namespace {

using dos::Special;

std::string FileName(int k) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.MOD", k);
    return name;
}

class RefreshTest : public SingleEntryTest {
  protected:
    // D:\ (a root: no parent entry) holding F01.MOD .. Fnn.MOD, so entry k is Fk.
    void StartWithFiles(int count) {
        std::vector<TreeItem> items;
        for (int k = 1; k <= count; ++k) items.push_back({"d/" + FileName(k), 1});
        MakeTree(items);
        StartIn("d");
    }

    std::string NameInSlot(int x, int y) const { return Trimmed(RowSpan(y, x, x + 11)); }
};

struct RemovalCase {
    const char* what;
    int files;
    std::vector<dos::KeyCode> moves;  // from the bar on the first entry
    int pageTopBefore, indexBefore;
    int pageTopAfter, indexAfter;
    int barRowShift;  // 0: the bar keeps its screen position
};

void PrintTo(const RemovalCase& c, std::ostream* os) {
    *os << c.what;
}

std::vector<dos::KeyCode> Keys(std::initializer_list<std::pair<dos::KeyCode, int>> runs) {
    std::vector<dos::KeyCode> keys;
    for (auto [key, count] : runs) keys.insert(keys.end(), count, key);
    return keys;
}

const dos::KeyCode End = Special(dos::scan::End), Up = Special(dos::scan::Up);
const dos::KeyCode Right = Special(dos::scan::Right);

const RemovalCase RemovalCases[] = {
    {"A: a full page follows", 60, Keys({{DownKey, 42}}), 2, 43, 2, 43, 0},
    {"B: the page was full to the last entry", 50, Keys({{End, 1}, {Up, 30}}), 9, 20, 8, 19, 0},
    {"C: the last entry, page further on", 50, Keys({{End, 1}}), 9, 50, 8, 49, 0},
    {"E: the last entry of the first page", 5, Keys({{End, 1}}), 1, 5, 1, 4, -1},
    {"F: first page, short list", 5, Keys({{DownKey, 1}}), 1, 2, 1, 2, 0},
    {"G: first page, long list", 50, Keys({{DownKey, 2}}), 1, 3, 1, 3, 0},
    {"a page that was already partial", 55, Keys({{Right, 3}}), 15, 43, 15, 43, 0},
};

class RemovalTest : public RefreshTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RemovalTest, BarAndPageFollowTheRemovalRules) {
    const RemovalCase& c = GetParam();
    StartWithFiles(c.files);
    for (dos::KeyCode key : c.moves) Press({key});
    ASSERT_EQ(PageTop, c.pageTopBefore);
    ASSERT_EQ(CursorIndex, c.indexBefore);
    int barX = BarX, barY = BarY;

    Type("dy");
    EXPECT_EQ(EntryCount, c.files - 1);
    EXPECT_EQ(PageTop, c.pageTopAfter);
    EXPECT_EQ(CursorIndex, c.indexAfter);
    EXPECT_EQ(BarX, barX);
    EXPECT_EQ(BarY, barY + c.barRowShift);
    // Entry k is now the file that was k before the removed one, k + 1 from it on.
    int shown = c.indexAfter < c.indexBefore ? c.indexAfter : c.indexAfter + 1;
    EXPECT_EQ(NameInSlot(BarX, BarY), FileName(shown));
    EXPECT_EQ(EntryTable[CursorIndex].Name.Str(), FileName(shown));
    EXPECT_TRUE(BarShown());
    EXPECT_EQ(NameInSlot(ColumnX[1], PanelTopRow + 1), EntryTable[PageTop].Name.Str());
    EXPECT_FALSE(DialogBuffer.InUse);
}

INSTANTIATE_TEST_SUITE_P(Cases, RemovalTest, ::testing::ValuesIn(RemovalCases));

TEST_F(RefreshTest, RemovingTheOnlyEntryLeavesAnEmptyPanelWithoutBar) {
    StartWithFiles(1);
    Type("dy");
    EXPECT_EQ(EntryCount, 0);
    EXPECT_EQ(CursorIndex, 0);
    for (int y = PanelTopRow + 1; y <= PanelLastRow; ++y)
        for (int x = 3; x <= 78; ++x) ASSERT_EQ(BackAt(x, y), 0) << x << "," << y;
    EXPECT_EQ(Trimmed(RowSpan(PanelTopRow + 1, 3, 26)), "");
}

TEST_F(RefreshTest, DeletedTaggedFileNoLongerCounts) {
    StartWithFiles(3);
    Type("  ");  // tags F01 and F02; the bar is on F03
    Press({Special(dos::scan::Up)});
    Type("dy");
    EXPECT_EQ(TagCount, 1);
    EXPECT_EQ(TagMemory[1], "F01.MOD");
    EXPECT_EQ(EntryTable[CursorIndex].Name, "F03.MOD");
}

}  // namespace
}  // namespace qtest
