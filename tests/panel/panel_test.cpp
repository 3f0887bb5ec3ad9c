/*
 * Builds directories of numbered files, starts the shell in them, presses keys and reads slots
 * back from the screen for the panel tests. StartWithEntries joins the steps: it fills d, starts
 * there and asserts the count, so d must be empty beforehand.
 */
#include "panel_test.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "shell/globals.h"

namespace paneltest {

using qtest::RowSpan;

std::string SlotOnScreen(int column, int row) {
    return RowSpan(SlotY(row), SlotX(column), SlotX(column) + 23);
}

void ExpectPanelConsistent(const std::string& context) {
    SCOPED_TRACE(context);
    // PanelFault gives an empty text for a sound panel; otherwise its text appears in the failure
    // message.
    ASSERT_EQ(qtest::PanelFault(), "");
}

void PanelTest::MakeFiles(std::string_view dir, int count, std::string_view stem) {
    std::string base = Host(dir) + "/" + std::string(stem);
    MakeTree({{std::string(dir) + "/"}});
    for (int i = 1; i <= count; ++i) {
        char number[16];
        // Leading zeros make the order by name the order by number, so entry 15 is number 00015.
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
    // No entry has index 0, so it can stand for not found.
    return 0;
}

}  // namespace paneltest
