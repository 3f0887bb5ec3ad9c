// DOS's time of day comes from the BIOS tick count, 1 193 180 / 65 536 (about 18.2065)
// ticks a second since midnight, turned into hundredths as ticks x 327 680 / 59 659. So the
// hundredths field moves in steps of 5 or 6 about 18.2 times a second and stays put in
// between. The headless clock counts ticks only when a test (or an idle wait) moves it on.
#include "dos/clock.h"

#include <time.h>

#include <cstdint>

#include "dos/terminal.h"

namespace dos {

namespace {

constexpr int64_t TimerHz = 1193180;  // the PC timer's input clock
constexpr int64_t TimerDivisor = 65536;
constexpr int64_t TicksPerDay = 0x1800B0;

int64_t TestTicks = 0;

int HundredthsOfTicks(int64_t ticks) {
    return static_cast<int>(ticks % TicksPerDay * 327680 / 59659 % 100);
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

}  // namespace

int ClockHundredths() {
    if (HeadlessConsole()) return HundredthsOfTicks(TestTicks);
    return HundredthsOfTicks(TicksOfNanoseconds(NanosecondsToday()));
}

void ClockIdle() {
    Present();
    if (HeadlessConsole()) {
        AdvanceTestClock(1);
        return;
    }
    int64_t now = NanosecondsToday();
    int64_t next = TicksOfNanoseconds(now) + 1;
    // The first nanosecond of the next tick (split to stay inside 64 bits).
    int64_t timerCycles = next * TimerDivisor;
    int64_t nextNs = timerCycles / TimerHz * 1000000000 +
                     (timerCycles % TimerHz * 1000000000 + TimerHz - 1) / TimerHz;
    int64_t waitMs = (nextNs - now + 999999) / 1000000;
    terminal::WaitForNewInput(static_cast<int>(waitMs < 1 ? 1 : waitMs));
}

void AdvanceTestClock(int ticks) {
    TestTicks += ticks;
}
void ResetTestClock() {
    TestTicks = 0;
}

}  // namespace dos
