// Shared set-up for the tests of the commands on the highlighted entry: the shell started in
// a directory of the temporary drives, the bar moved onto an entry by name, and a probe that
// tells whether a command held a notice (HoldNotice takes the key that is waiting).
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "dos/keyboard.h"
#include "dos/paths.h"
#include "panel/panel.h"
#include "shell/globals.h"
#include "support/fixture.h"

namespace qtest {

constexpr dos::KeyCode EnterKey = dos::Ordinary(13);
constexpr dos::KeyCode EscKey = dos::Ordinary(27);
constexpr dos::KeyCode BackspaceKey = dos::Ordinary(8);
constexpr dos::KeyCode F1Key = dos::Special(dos::scan::F1);
constexpr dos::KeyCode DownKey = dos::Special(dos::scan::Down);
// A special key no dialog and no command takes.
constexpr dos::KeyCode ProbeKey = dos::Special(0x85);

constexpr uint8_t TopLeft = 0xC9, TopRight = 0xBB, BottomLeft = 0xC8, BottomRight = 0xBC;

// The text between the frame columns x1 and x2 of row y, without the blanks around it.
inline std::string Inside(int y, int x1, int x2) {
    std::string s = Trimmed(RowSpan(y, x1 + 1, x2 - 1));
    size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

inline void ExpectBox(int x1, int y1, int x2, int y2, int colour) {
    EXPECT_EQ(CharAt(x1, y1), TopLeft) << x1 << "," << y1;
    EXPECT_EQ(CharAt(x2, y1), TopRight) << x2 << "," << y1;
    EXPECT_EQ(CharAt(x1, y2), BottomLeft) << x1 << "," << y2;
    EXPECT_EQ(CharAt(x2, y2), BottomRight) << x2 << "," << y2;
    EXPECT_EQ(ForeAt(x1, y1), colour) << x1 << "," << y1;
}

// The centred text of row y between x1 and x2, and the colour of its first character.
inline void ExpectLine(int y, int x1, int x2, const std::string& text, int colour) {
    EXPECT_EQ(Inside(y, x1, x2), text) << "row " << y;
    std::string row = RowSpan(y, x1 + 1, x2 - 1);
    size_t first = row.find_first_not_of(' ');
    if (first != std::string::npos) {
        EXPECT_EQ(ForeAt(x1 + 1 + static_cast<int>(first), y), colour) << "row " << y;
    }
}

class SingleEntryTest : public ShellTest {
  protected:
    void StartIn(std::string_view hostDir) { ASSERT_TRUE(Start({}, hostDir)); }

    // Moves the bar down from the first entry until it stands on the entry of that name.
    void BarTo(std::string_view name) {
        Press({dos::Special(dos::scan::Home)});
        while (CursorIndex < EntryCount && EntryTable[CursorIndex].Name != name) Press({DownKey});
        ASSERT_EQ(EntryTable[CursorIndex].Name.Str(), std::string(name));
    }

    std::string BarSlot() const { return RowSpan(BarY, BarX - 1, BarX + 22); }
    bool BarShown() const { return BackAt(BarX - 1, BarY) == 3 && BackAt(BarX + 22, BarY) == 3; }

    // Runs a command directly with the typed keys followed by the probe key; true when the
    // command held a notice, which took the probe.
    template <typename Command>
    bool HeldNotice(Command command, std::string_view typed) {
        dos::PushText(typed);
        dos::PushKey(ProbeKey);
        command();
        EXPECT_FALSE(dos::KeyQueueRanDry()) << "the command wanted more keys than " << typed;
        bool held = dos::PendingKeys() == 0;
        dos::ClearKeys();
        return held;
    }

    // The name the panel lists for a host file (an alias for a long or hidden name).
    std::string DosNameOf(std::string_view relative) const {
        std::string dosPath;
        EXPECT_TRUE(dos::HostToDosPath(Host(relative), &dosPath)) << relative;
        return dosPath.substr(dosPath.rfind('\\') + 1);
    }

    bool HostReadOnly(std::string_view relative) const {
        struct stat st;
        return stat(Host(relative).c_str(), &st) == 0 && !(st.st_mode & S_IWUSR);
    }
};

}  // namespace qtest
