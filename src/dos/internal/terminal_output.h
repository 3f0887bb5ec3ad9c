// The terminal presenter's output side, shared by the session part and the tests: the
// encoder that turns video memory into escape sequences for a given terminal, and the
// buffer and counted writes of the terminal in use. Not for the shell.
#pragma once

#ifndef QUORVEL_DOS_INTERNAL
#error "a header of the runtime's own: the shell uses the runtime's public headers"
#endif

#include <cstddef>
#include <string>

#include "dos/internal/terminal.h"

namespace dos::terminal {

// Escape sequences of a terminal (terminfo strings without their padding); null where the
// terminal has none.
struct Capabilities {
    const char* Cup;    // move the cursor to row, column
    const char* Cuf;    // cursor forward n columns
    const char* Sgr0;   // all attributes off
    const char* Setaf;  // foreground colour
    const char* Setab;  // background colour
    const char* Bold;
    const char* Reverse;
    const char* Clear;  // clear the screen, cursor home
    const char* Civis;  // cursor invisible
    const char* Cnorm;  // cursor normal
    const char* Smcup;  // to the alternate screen
    const char* Rmcup;  // back from it
    const char* Smacs;  // line-drawing set on
    const char* Rmacs;  // and off
    const char* Enacs;  // enable the line-drawing set
    // What a program may leave switched on, put back after every child run and at exit.
    const char* Rmir;  // insert mode off
    const char* Csr;   // scroll region (top, bottom)
    const char* Smam;  // autowrap on
    const char* Rmkx;  // cursor and keypad keys in their normal mode
    const char* Op;    // the terminal's own colours
    // xterm's own modes (no terminfo capability): save the Meta key's mode and have it send
    // Esc before the key, as Alt+key arrives from other terminals, then restore it. Without
    // this, xterm in a UTF-8 locale sends Alt-X as the character U+00F8.
    const char* MetaSendsEscape;
    const char* MetaRestore;
    int Colours;
    char LineDrawing[128];  // VT100 line-drawing letter -> this terminal's character
};

// The terminal an encoder writes for.
struct Display {
    Capabilities Caps;
    bool Utf8;
    int Columns;
    int Rows;
};

// How the terminal draws an attribute: ANSI colours (-1: the terminal's own, as after all
// attributes off), bold and reverse video.
struct Pen {
    int Fore = -1;
    int Back = -1;
    bool Bold = false;
    bool Reverse = false;
    bool operator==(const Pen&) const = default;
};

// What the terminal shows as far as the encoder knows it. A fresh record knows nothing, so
// the next frame is painted whole.
struct ShownScreen {
    Cell Cells[ScreenRows][ScreenColumns];
    bool CellsValid = false;
    bool EnlargeShown = false;
    int AtX = -1, AtY = -1;  // cursor, 0-based (-1: unknown)
    Pen CurPen;
    bool CurPenKnown = false;
    bool LineDrawingOn = false;
    int CursorVisibility = -1;  // -1: unknown
};

// Appends to out what takes the terminal from shown to the cells and cursor given (only
// the cells that differ), or to a request to enlarge it when it is smaller than the screen;
// shown follows.
void EncodeFrame(const Display& display, const VideoMemory& cells, int cursorX, int cursorY,
                 bool cursorVisible, ShownScreen& shown, std::string& out);
// Appends to out what clears the terminal, so the next frame is painted whole.
void EncodeClear(const Display& display, ShownScreen& shown, std::string& out);

// The terminal in use, as Reset() loaded it and the last measurement sized it.
const Display& CurrentDisplay();
// Takes the size of the terminal in use from the terminal itself.
void MeasureTerminal();
// Queues bytes for the terminal in use, sent by the next Flush().
void Queue(const char* bytes, size_t count);
void Queue(const char* s);  // a capability; nothing when null
void Flush();
// Forgets what the terminal in use shows.
void ForgetShown();
// Sends bytes at once and counts them in BytesWritten(). Safe in a signal handler.
void SendNow(const char* bytes, size_t count);

}  // namespace dos::terminal
