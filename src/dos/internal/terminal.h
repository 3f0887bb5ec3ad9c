// The terminal presenter and the terminal's input side, shared inside the runtime by the
// console, keyboard and clock. Not for the shell: it sees only console.h, keyboard.h, clock.h.
// Three parts implement it: terminal_output.cpp (what is sent), terminal_session.cpp (the
// hold on the terminal and the signals) and terminal_input.cpp (waits and reads).
#pragma once

#ifndef QUORVEL_DOS_INTERNAL
#error "a header of the runtime's own: the shell uses the runtime's public headers"
#endif

#include <cstddef>
#include <cstdint>

#include "dos/console.h"

namespace dos {

using VideoMemory = Cell[ScreenRows][ScreenColumns];

namespace terminal {

// Loads the terminal's capabilities and forgets what it shows and what was sent to it, so
// the next Show() paints everything.
void Reset();
// Takes the terminal (raw mode, alternate screen) if needed and sends what changed.
void Show(const VideoMemory& cells, int cursorX, int cursorY, bool cursorVisible);
void Leave();
bool Active();
// The program a run is waiting for (0: none). A signal that ends the program is passed on
// to it, and the program waited for, before the terminal is put back.
void SetRunningChild(int pid);
// True while the terminal, too small for the screen, shows the request to enlarge it.
bool EnlargeRequestShown();
// The bytes sent to the terminal since Reset().
uint64_t BytesWritten();
// Writes the bytes to standard output whole, going on after an interrupted write and
// stopping at an error; returns how many were written. Safe in a signal handler.
size_t WriteStdout(const char* bytes, size_t count);

// The ANSI (curses) number of a DOS colour.
int CursesColour(int dosColour);

// Waits until the keyboard has bytes to read or timeoutMs passes (-1: no limit). A resize
// of the terminal is shown at once and waiting goes on. True when input is waiting.
bool WaitForInput(int timeoutMs);
// The same for the clock's idle wait, which only new keyboard bytes cut short.
void WaitForNewInput(int timeoutMs);
// Reads what the keyboard has sent, without waiting. Returns the number of bytes.
size_t ReadInput(uint8_t* buffer, size_t capacity);
// Milliseconds of the monotonic clock, which the input waits are measured on.
long long MonotonicMs();

}  // namespace terminal

}  // namespace dos
