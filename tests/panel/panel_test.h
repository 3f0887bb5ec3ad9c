// Helpers for the panel tests: a shell started on a fixture tree, the keys, and checks of
// the panel's invariants against the video memory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "dos/keyboard.h"
#include "panel/panel.h"
#include "support/fixture.h"
#include "support/panel_checks.h"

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
inline constexpr KeyCode Enter = dos::key::Enter;
inline constexpr KeyCode Esc = dos::key::Esc;
inline constexpr KeyCode Backspace = dos::key::Backspace;

using qtest::BarColumnNow;
using qtest::BarRowNow;
using qtest::SlotX;
using qtest::SlotY;
using qtest::TaggedEntries;

// The 24 characters of a slot on screen.
std::string SlotOnScreen(int column, int row);

// Fails the test when qtest::PanelFault finds the bar, CursorIndex, PageTop and the page
// in disagreement.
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
