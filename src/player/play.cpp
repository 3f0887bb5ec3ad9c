// Playing files: the highlighted file (P), all tagged files in one run through the list file
// (Alt-P), and the tagged files one run each, round and round until Esc (Ctrl-P). The player
// runs as a child while the shell waits; the shell's screen is saved before and put back
// after, so the panel is neither re-read nor redrawn.
#include "dos/clock.h"
#include "dos/exec.h"
#include "dos/keyboard.h"
#include "fileops/single_entry.h"
#include "panel/panel.h"
#include "player/player.h"
#include "shell/globals.h"
#include "tools/tools.h"

namespace {

constexpr int PauseTicks = 15;  // about 0.8 seconds at 18.2 clock changes a second

const PlayerConfig& ActiveConfig() {
    return ConfigTable[CurrentConfig];
}

using Tail = ShortString<255>;

Tail EntryTail(const ShortString<12>& name) {
    return ActiveConfig().Arguments + " " + CurrentDir + name;
}

Tail InTurnTail(int k) {
    return ActiveConfig().Arguments + " -l " + CurrentDir + TagMemory[k];
}

// A tail the program run would cut reaches the player with its last path cut short, and
// that can name another file; such a tail is never run.
bool FitsInTail(const Tail& tail) {
    return tail.Length() <= dos::MaxTailChars;
}

// The tagged file after k in the ring (after the last comes the first) whose tail fits;
// 0 when none does.
int NextInRing(int k) {
    for (int step = 1; step <= TagCount; ++step) {
        k = k % TagCount + 1;
        if (FitsInTail(InTurnTail(k))) return k;
    }
    return 0;
}

void RunActiveCommand(std::string_view tail, std::string_view listPath = {}) {
    if (listPath.empty()) {
        dos::RunProgram(ActiveConfig().Command, tail);
    } else {
        dos::RunProgramWithList(ActiveConfig().Command, tail, listPath);
    }
}

// The screen goes into DialogBuffer and the cursor to the bottom right corner for the run.
void SaveScreenForPlayer() {
    SaveWholeScreen();
    GotoXY(80, 25);
}

void RestoreScreenAfterPlayer() {
    CursorOff();
    RestoreWholeScreen();
}

// Waits until the clock's hundredths value has changed from what it is now.
void WaitForClockChange() {
    const int start = dos::ClockHundredths();
    while (dos::ClockHundredths() == start) dos::ClockIdle();
}

// A waiting key read raw; a special key comes as 0 and then its scan code, which is read
// and dropped here so that a scan code of 27 is never taken for Esc.
uint8_t ReadPauseChar() {
    const uint8_t c = dos::ReadRawChar();
    if (c == 0) dos::ReadRawChar();
    return c;
}

// The pause between two runs of Ctrl-P. True when Esc was read: the ring stops.
bool PauseBetweenRuns() {
    ClearScreen();
    CursorOff();
    DrawBox(5, 12, 77, 14, 3, 0, 0, 1);
    WriteAt(6, 13, "Pausing momentarily...  If you wish to stop playing files, hit ESC now.", 14,
            0);
    for (int tick = 1; tick <= PauseTicks; ++tick) {
        WaitForClockChange();
        if (dos::KeyPressed(dos::LoneEsc::IsEsc) && ReadPauseChar() == KeyEsc) return true;
    }
    return false;
}

}  // namespace

void RunPlayer(std::string_view tail, std::string_view listPath) {
    SaveScreenForPlayer();
    CursorOn();
    RunActiveCommand(tail, listPath);
    RestoreScreenAfterPlayer();
}

void PlayEntry() {
    if (!HighlightedIsFile()) return;
    const Tail tail = EntryTail(EntryTable[CursorIndex].Name);
    if (!FitsInTail(tail)) return EndWithFailure("Path too long.");
    RunPlayer(tail);
}

void PlayAllTagged() {
    if (TagCount <= 0) return;
    // A player handed a list that is missing or stale would play the wrong files, or none,
    // with no hint why; the user is told instead.
    if (!CollectTaggedIntoListFile()) return EndWithFailure("The list file could not be written.");
    const Tail tail = ActiveConfig().Arguments + " @" + ListPath;
    if (!FitsInTail(tail)) return EndWithFailure("Path too long.");
    RunPlayer(tail, ListPath);
}

void PlayTaggedInTurn() {
    if (TagCount <= 0) return;
    CollectTagged();
    int i = NextInRing(TagCount);  // the first tagged file whose tail fits
    if (i == 0) return EndWithFailure("Path too long.");
    SaveScreenForPlayer();
    bool stop = false;
    while (!stop) {
        CursorOn();
        RunActiveCommand(InTurnTail(i));
        stop = PauseBetweenRuns();
        i = NextInRing(i);
    }
    RestoreScreenAfterPlayer();
}
