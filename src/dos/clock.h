// The time-of-day clock: the hundredths-of-a-second field of DOS's time, which follows the
// BIOS tick and so changes about 18.2 times a second, not every hundredth.
// The headless presenter's clock only moves when a test (or ClockIdle) advances it.
#pragma once

namespace dos {

int ClockHundredths();  // 0..99
// Waits a little for the clock to move on (terminal: sleeps until the next tick or a key;
// headless: advances the test clock by one tick). Callers loop on ClockHundredths().
void ClockIdle();
// Headless clock: move on by the given number of ticks.
void AdvanceTestClock(int ticks);

}  // namespace dos
