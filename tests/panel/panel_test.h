// Helpers for the panel tests: a shell started on a fixture tree, the keys, and checks of
// the panel's invariants against the video memory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "dos/keyboard.h"
#include "panel/panel.h"
#include "support/fixture.h"

namespace paneltest {

using dos::KeyCode;
using dos::Ordinary;
using dos::Special;

inline constexpr KeyCode Up = Special(dos::scan::Up);
inline constexpr KeyCode Down = Special(dos::scan::Down);
inline constexpr KeyCode Left = Special(dos::scan::Left);
inline constexpr KeyCode Right = Special(dos::scan::Right);
inline constexpr KeyCode Home = Special(dos::scan::Home);
inline constexpr KeyCode End = Special(dos::scan::End);
inline constexpr KeyCode PgUp = Special(dos::scan::PgUp);
inline constexpr KeyCode PgDn = Special(dos::scan::PgDn);
inline constexpr KeyCode AltT = Special(dos::scan::AltT);
inline constexpr KeyCode Space = Ordinary(' ');
inline constexpr KeyCode Enter = Ordinary(13);
inline constexpr KeyCode Esc = Ordinary(27);
inline constexpr KeyCode Backspace = Ordinary(8);

// Screen row of slot row r, first screen column of panel column c's slot text.
inline int SlotY(int r) {
    return 6 + r;
}
inline int SlotX(int c) {
    return c == 1 ? 3 : (c == 2 ? 29 : 55);
}

// The 24 characters of a slot on screen.
std::string SlotOnScreen(int column, int row);

// The bar's panel column (1..3) and slot row (0 in the start position).
int BarColumnNow();
int BarRowNow();

int TaggedEntries();  // file entries of the table whose Tagged flag is 1

// Checks that the bar, CursorIndex and PageTop agree, that exactly the bar's slot is
// highlighted (15 on 3) and shows EntryTable[CursorIndex].Name, and that every slot of the
// page shows its entry's name (or is blank past the table's end).
void ExpectPanelConsistent(const std::string& context = "");

class PanelTest : public qtest::ShellTest {
  protected:
    // Creates count empty files NAME0001.DAT ... in the host directory (relative to the
    // temporary root), quickly, with open() in a loop.
    void MakeFiles(std::string_view dir, int count, std::string_view stem = "F");
    // Starts the shell with the runtime's working directory at hostDir.
    void StartIn(std::string_view hostDir);
    // Starts in the root of D: holding count files, so the table has exactly count entries.
    void StartWithEntries(int count);
    // Presses one key count times.
    void PressTimes(KeyCode key, int count);
    // Row of an entry in the table by name, 0 when absent.
    int IndexOf(std::string_view name) const;
};

}  // namespace paneltest
