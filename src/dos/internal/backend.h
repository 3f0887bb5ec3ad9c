// Where the runtime's screen, keys and clock meet the outside world: the terminal, for the
// program, or the headless backend, for tests, benchmarks and fuzzing (nothing shown,
// scripted keys, a clock that moves only when told). UseTerminalPresenter and
// UseHeadlessPresenter (console.cpp) select one; nothing else asks which is in use. Internal
// to the runtime, like terminal.h.
#pragma once

#ifndef QUORVEL_DOS_INTERNAL
#error "a header of the runtime's own: the shell uses the runtime's public headers"
#endif

#include <cstdint>

#include "dos/internal/terminal.h"
#include "dos/keyboard.h"

namespace dos {

struct Backend {
    // Called when the backend is selected, after video memory was reset.
    void (*Start)();
    void (*Show)(const VideoMemory& cells, int cursorX, int cursorY, bool cursorVisible);
    // The next key, waiting for it; *arrival tells which keys came in before it.
    KeyCode (*NextKey)(uint64_t* arrival);
    // True when a key is there to be read now; never waits.
    bool (*KeyWaiting)(LoneEsc rule);
    KeyMark (*MarkArrivedKeys)();
    // Takes the first waiting key that arrived after the mark.
    bool (*TakeKeyArrivedAfter)(KeyMark mark, KeyCode* key);
    // BIOS ticks since midnight.
    int64_t (*TicksToday)();
    // Waits a little for the tick to move on.
    void (*IdleUntilNextTick)();
};

extern const Backend TerminalBackend;  // terminal_backend.cpp
extern const Backend HeadlessBackend;  // headless.cpp
const Backend& ActiveBackend();

// Empties the headless backend's key queue and forgets that it ran dry (ClearKeys).
void ClearScriptedKeys();

}  // namespace dos
