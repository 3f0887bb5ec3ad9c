// The terminal presenter's hold on the terminal, shared by its output and input parts:
// taking it for full screen, what the signal handlers noted, and the bytes that give it
// back. Not for the shell.
#pragma once

#ifndef QUORVEL_DOS_INTERNAL
#error "a header of the runtime's own: the shell uses the runtime's public headers"
#endif

namespace dos::terminal {

// Takes the terminal: the signal handlers (once), raw mode, the alternate screen.
void EnterFullScreen();
// True once after each resize and after the terminal is taken: the terminal is to be
// measured and painted afresh.
bool TakeResize();
// Readies what gives the terminal back for its current size, for the signal handlers.
void PrepareLeaveBytes();
// Whether keyboard bytes may have come in since the last call that said so; a read of them
// follows. Always true while the terminal does not signal their arrival.
bool TakeInputArrival();
// A read left bytes unread: the next one looks again.
void NoteInputLeft();
// What a wait polls so that a signal handler can cut it short (-1: nothing).
int WakeFd();
// Acts on what the signal handlers noted during a wait (woken: WakeFd() was readable): a
// continue after a stop takes the terminal again, a resize is shown at once.
void ActOnSignals(bool woken);

}  // namespace dos::terminal
