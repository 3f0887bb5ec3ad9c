#include "dos/clock.h"

#include <gtest/gtest.h>

#include "dos/console.h"
#include "dos/keyboard.h"

namespace {

// Hundredths the DOS clock shows after each tick from midnight, steps of 5 or 6.
TEST(HeadlessClock, MovesOnlyByTicksInFivesAndSixes) {
    dos::UseHeadlessPresenter();
    int previous = dos::ClockHundredths();
    EXPECT_EQ(dos::ClockHundredths(), previous);  // reading does not move it
    for (int i = 0; i < 100; ++i) {
        dos::ClockIdle();
        int now = dos::ClockHundredths();
        int step = (now - previous + 100) % 100;
        EXPECT_TRUE(step == 5 || step == 6) << previous << " -> " << now;
        previous = now;
    }
}

TEST(HeadlessClock, FollowsTheBiosTickFromMidnight) {
    dos::UseHeadlessPresenter();  // the test clock starts at midnight
    const int shown[] = {0,  5,  10, 16, 21, 27, 32, 38, 43, 49, 54,
                         60, 65, 71, 76, 82, 87, 93, 98, 4,  9};
    for (int expected : shown) {
        EXPECT_EQ(dos::ClockHundredths(), expected);
        dos::AdvanceTestClock(1);
    }
}

// The idle hook stands for a user who types while a notice waits: it runs only while no
// scripted key is queued, and a key it pushes is there before the clock moves on.
int IdleCalls = 0;
void PushKeyWhenIdle() {
    ++IdleCalls;
    dos::PushKey(dos::key::Esc);
}

TEST(HeadlessClock, IdleHookRunsOnlyWithNoKeyQueued) {
    dos::UseHeadlessPresenter();
    dos::ClearKeys();
    IdleCalls = 0;
    dos::SetIdleHook(PushKeyWhenIdle);
    dos::ClockIdle();
    EXPECT_EQ(IdleCalls, 1);
    EXPECT_TRUE(dos::KeyPressed());
    dos::ClockIdle();  // the Esc is still queued
    EXPECT_EQ(IdleCalls, 1);
    EXPECT_EQ(dos::ClockHundredths(), 10);  // two ticks from midnight
    dos::ClearKeys();
    dos::ClockIdle();
    EXPECT_EQ(IdleCalls, 1);  // ClearKeys removed it
}

}  // namespace
