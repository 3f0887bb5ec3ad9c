// The clock the host stamps file times with, which moves once a tick: for tests of what the
// runtime may trust within one tick and must see from the next.
#pragma once

#include <ctime>

namespace qtest {

timespec CoarseNow();
bool SameTick(const timespec& a, const timespec& b);
// Waits until the tick after the one now has begun, and returns it.
timespec WaitForTheNextTick();

}  // namespace qtest
