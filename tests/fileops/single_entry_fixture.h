// Shared set-up for the tests of the commands on the highlighted entry: the shell started in
// a directory of the temporary drives, the bar moved onto an entry by name, and a probe that
// tells whether a command held a notice (HoldNotice takes the key that is waiting).
#pragma once

#include <string>
#include <string_view>

#include "dos/keyboard.h"
#include "dos/paths.h"
#include "panel/panel.h"
#include "screen_checks.h"
#include "shell/globals.h"
#include "support/fixture.h"

namespace qtest {

constexpr dos::KeyCode EnterKey = dos::key::Enter;
constexpr dos::KeyCode EscKey = dos::key::Esc;
constexpr dos::KeyCode BackspaceKey = dos::key::Backspace;
constexpr dos::KeyCode F1Key = dos::Special(dos::scan::F1);
constexpr dos::KeyCode DownKey = dos::Special(dos::scan::Down);
// A special key no dialog and no command takes.
constexpr dos::KeyCode ProbeKey = dos::Special(0x85);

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
};

}  // namespace qtest
