// The terminal backend: the terminal presenter shows the cells; the keyboard's bytes are read
// raw, stamped with when they came in and decoded (Esc and Alt+key told apart by a short
// wait from the Esc's arrival), and thrown away unread as keys while the terminal is too
// small to show the screen; the clock is the host's time of day as BIOS ticks, 1 193 180
// / 65 536 (about 18.2065) a second since midnight.
#include <time.h>

#include <algorithm>

#include "dos/internal/backend.h"
#include "dos/internal/terminal_session.h"

namespace dos {

namespace {

constexpr int64_t TimerHz = 1193180;  // the PC timer's input clock
constexpr int64_t TimerDivisor = 65536;

ArrivedInput Input;

// The key a key test found, kept for the NextKey that follows.
bool LookaheadValid = false;
KeyCode Lookahead;
uint64_t LookaheadArrival = 0;

// While the terminal is too small for the screen it shows only the request to enlarge it,
// and a key would act on what nobody can see: what has arrived is read and thrown away, so
// nothing typed then acts once the terminal is large enough. True while that is so. A
// resize noted but not yet shown is shown first, so that the size the keys meet decides.
bool KeysThrownAway() {
    terminal::ActOnSignals(false);
    if (!terminal::EnlargeRequestShown()) return false;
    uint8_t chunk[512];
    while (terminal::ReadInput(chunk, sizeof chunk) > 0) {
    }
    Input.Clear();
    LookaheadValid = false;
    return true;
}

// Everything the terminal has sent so far, into Input with the time it is taken in.
void TakeInTerminalBytes() {
    if (KeysThrownAway()) return;
    uint8_t chunk[512];
    while (Input.Room() > 0) {
        size_t n = terminal::ReadInput(chunk, std::min(sizeof chunk, Input.Room()));
        if (n == 0) return;
        Input.Add(chunk, n, terminal::MonotonicMs());
    }
}

// True when a key is decided now; it is then the lookahead.
bool DecideTerminalKey(LoneEsc rule) {
    TakeInTerminalBytes();
    if (LookaheadValid) return true;
    LookaheadValid = Input.TakeKey(terminal::MonotonicMs(), rule, &Lookahead, &LookaheadArrival);
    return LookaheadValid;
}

KeyCode WaitForTerminalKey(uint64_t* arrival) {
    // Part of a sequence waits for the rest until its time is up; nothing waits for a key.
    while (!DecideTerminalKey(LoneEsc::Waits))
        terminal::WaitForInput(Input.WaitMs(terminal::MonotonicMs()));
    LookaheadValid = false;
    *arrival = LookaheadArrival;
    return Lookahead;
}

KeyMark MarkTerminalArrivals() {
    TakeInTerminalBytes();
    return Input.Arrivals();
}

bool TakeTerminalKeyArrivedAfter(KeyMark mark, KeyCode* key) {
    if (DecideTerminalKey(LoneEsc::Waits) && LookaheadArrival > mark) {
        LookaheadValid = false;
        *key = Lookahead;
        return true;
    }
    TakeInTerminalBytes();
    return Input.TakeKeyArrivedAfter(mark, terminal::MonotonicMs(), key);
}

void StartTerminal() {
    terminal::Reset();
    LookaheadValid = false;
}

// Nanoseconds since local midnight.
int64_t NanosecondsToday() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    localtime_r(&now.tv_sec, &local);
    int64_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return seconds * 1000000000 + now.tv_nsec;
}

int64_t TicksOfNanoseconds(int64_t ns) {
    // ns * TimerHz overflows 64 bits after about 90 minutes: split seconds and the rest.
    int64_t seconds = ns / 1000000000;
    int64_t rest = ns % 1000000000;
    return (seconds * TimerHz + rest * TimerHz / 1000000000) / TimerDivisor;
}

int64_t HostTicksToday() {
    return TicksOfNanoseconds(NanosecondsToday());
}

// Sleeps until the next tick, or until a key comes in.
void WaitForNextHostTick() {
    int64_t now = NanosecondsToday();
    int64_t next = TicksOfNanoseconds(now) + 1;
    // The first nanosecond of the next tick (split to stay inside 64 bits).
    int64_t timerCycles = next * TimerDivisor;
    int64_t nextNs = timerCycles / TimerHz * 1000000000 +
                     (timerCycles % TimerHz * 1000000000 + TimerHz - 1) / TimerHz;
    int64_t waitMs = (nextNs - now + 999999) / 1000000;
    terminal::WaitForNewInput(static_cast<int>(waitMs < 1 ? 1 : waitMs));
}

}  // namespace

const Backend TerminalBackend = {
    StartTerminal,     terminal::Show,       WaitForTerminalKey,
    DecideTerminalKey, MarkTerminalArrivals, TakeTerminalKeyArrivedAfter,
    HostTicksToday,    WaitForNextHostTick,
};

}  // namespace dos
