/*
 * Polls the coarse real-time clock to tell one tick from the next.
 */
#include "support/ticks.h"

namespace qtest {

timespec CoarseNow() {
    timespec now;
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

bool SameTick(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

timespec WaitForTheNextTick() {
    // Both values start equal, so the loop spins until the clock's reading changes.
    timespec start = CoarseNow(), now = start;
    while (SameTick(now, start)) now = CoarseNow();
    return now;
}

}  // namespace qtest
