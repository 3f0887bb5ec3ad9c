// DOS's time of day comes from the BIOS tick count, 1 193 180 / 65 536 (about 18.2065)
// ticks a second since midnight, turned into hundredths as ticks x 327 680 / 59 659. So the
// hundredths field moves in steps of 5 or 6 about 18.2 times a second and stays put in
// between. The ticks come from the selected backend: the host's time of day, or the
// headless clock that counts only when a test (or an idle wait) moves it on.
#include "dos/clock.h"

#include <cstdint>

#include "dos/internal/backend.h"

namespace dos {

namespace {

constexpr int64_t TicksPerDay = 0x1800B0;

int HundredthsOfTicks(int64_t ticks) {
    return static_cast<int>(ticks % TicksPerDay * 327680 / 59659 % 100);
}

}  // namespace

int ClockHundredths() {
    return HundredthsOfTicks(ActiveBackend().TicksToday());
}

void ClockIdle() {
    Present();
    ActiveBackend().IdleUntilNextTick();
}

}  // namespace dos
