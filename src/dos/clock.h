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
// Headless: called when ClockIdle is reached with no scripted key queued (a notice or a
// pause waiting for its time to pass), before the clock moves on, so that a test can give
// the key that a user would type while it is shown; nullptr for none. ClearKeys() removes it.
void SetIdleHook(void (*hook)());

}  // namespace dos
