#include "panel_test.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "shell/globals.h"

namespace paneltest {

using qtest::BackAt;
using qtest::ForeAt;
using qtest::RowSpan;
using qtest::Trimmed;

std::string SlotOnScreen(int column, int row) {
    return RowSpan(SlotY(row), SlotX(column), SlotX(column) + 23);
}

int BarColumnNow() {
    for (int c = 1; c <= 3; ++c)
        if (ColumnX[c] == BarX) return c;
    return 0;
}

int BarRowNow() {
    return BarY - PanelTopRow;
}

int TaggedEntries() {
    int n = 0;
    for (int i = 1; i <= EntryCount; ++i)
        if (EntryTable[i].Kind == 'N' && EntryTable[i].Tagged == 1) ++n;
    return n;
}

void ExpectPanelConsistent(const std::string& context) {
    SCOPED_TRACE(context);
    ASSERT_GE(PageTop, 1);
    if (EntryCount > 0) {
        ASSERT_LE(PageTop, EntryCount);
    }
    int highlighted = 0;
    for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= 14; ++r) {
            if (BackAt(SlotX(c), SlotY(r)) == 3) ++highlighted;
            int index = PageTop + 14 * (c - 1) + (r - 1);
            std::string name = Trimmed(RowSpan(SlotY(r), SlotX(c) + 1, SlotX(c) + 12));
            std::string expected = index <= EntryCount ? EntryTable[index].Name.Str() : "";
            ASSERT_EQ(name, expected) << "slot " << c << "," << r;
        }
    if (EntryCount == 0) {
        EXPECT_EQ(highlighted, 0);
        return;
    }
    int c = BarColumnNow();
    int r = BarRowNow();
    ASSERT_GE(c, 1);
    ASSERT_GE(r, 1);
    ASSERT_LE(r, 14);
    ASSERT_EQ(CursorIndex, PageTop + 14 * (c - 1) + (r - 1));
    ASSERT_LE(CursorIndex, std::min<int>(PageTop + 41, EntryCount));
    EXPECT_EQ(highlighted, 1);
    for (int x = BarX - 1; x <= BarX + 22; ++x) {
        ASSERT_EQ(ForeAt(x, BarY), 15) << "column " << x;
        ASSERT_EQ(BackAt(x, BarY), 3) << "column " << x;
    }
    EXPECT_EQ(Trimmed(RowSpan(BarY, BarX, BarX + 11)), EntryTable[CursorIndex].Name.Str());
}

void PanelTest::MakeFiles(std::string_view dir, int count, std::string_view stem) {
    std::string base = Host(dir) + "/" + std::string(stem);
    MakeTree({{std::string(dir) + "/"}});
    for (int i = 1; i <= count; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%05d.DAT", i);
        int fd = open((base + number).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
    }
}

void PanelTest::StartIn(std::string_view hostDir) {
    ASSERT_TRUE(Start({}, hostDir));
}

void PanelTest::StartWithEntries(int count) {
    MakeFiles("d", count);
    StartIn("d");
    ASSERT_EQ(EntryCount, count);
}

void PanelTest::PressTimes(KeyCode key, int count) {
    for (int i = 0; i < count; ++i) Press({key});
}

int PanelTest::IndexOf(std::string_view name) const {
    for (int i = 1; i <= EntryCount; ++i)
        if (EntryTable[i].Name == name) return i;
    return 0;
}

}  // namespace paneltest
