// The headless backend, for tests, benchmarks and fuzzing: the screen stays in video memory,
// the keys come from a scripted queue and the clock moves only when told. The queue cannot
// hang a test: once it is empty it presses Esc and Alt-X by turns, notes that it ran dry,
// and in the end aborts the process.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "dos/clock.h"
#include "dos/internal/backend.h"

namespace dos {

namespace {

// How many keys an empty scripted queue supplies before it gives up on the test.
constexpr int DryKeyLimit = 20;
// Key tests on an empty queue with no key read in between that count as a hang.
constexpr long IdleKeyTestLimit = 1000000;

// A scripted key and the push that brought it: a test's keys arrive as they are pushed.
struct ScriptedKey {
    KeyCode Key;
    uint64_t Arrival;
};

std::deque<ScriptedKey> Script;
uint64_t Pushes = 0;
bool RanDry = false;
int DryKeysGiven = 0;
void (*ScriptedKeyHook)() = nullptr;
void (*IdleHook)() = nullptr;
long IdleKeyTests = 0;
int64_t TestTicks = 0;

KeyCode DryKey(uint64_t* arrival) {
    RanDry = true;
    if (DryKeysGiven >= DryKeyLimit) {
        std::fputs("scripted key queue ran dry: the program kept waiting for keys\n", stderr);
        std::abort();
    }
    *arrival = Pushes;
    return DryKeysGiven++ % 2 == 0 ? key::Esc : Special(scan::AltX);
}

KeyCode NextScriptedKey(uint64_t* arrival) {
    IdleKeyTests = 0;
    if (ScriptedKeyHook) ScriptedKeyHook();
    if (Script.empty()) return DryKey(arrival);
    ScriptedKey next = Script.front();
    Script.pop_front();
    *arrival = next.Arrival;
    return next.Key;
}

bool ScriptedKeyWaiting(LoneEsc) {
    if (!Script.empty()) return true;
    // A program that polls an empty script for ever would hang the test: treat it as
    // waiting for a key, which the dry queue answers.
    if (++IdleKeyTests < IdleKeyTestLimit) return false;
    RanDry = true;
    return true;
}

KeyMark MarkPushedKeys() {
    return Pushes;
}

bool TakeKeyPushedAfter(KeyMark mark, KeyCode* key) {
    auto typed = std::find_if(Script.begin(), Script.end(),
                              [mark](const ScriptedKey& k) { return k.Arrival > mark; });
    if (typed == Script.end()) return false;
    *key = typed->Key;
    Script.erase(typed);
    return true;
}

// Selecting the headless backend gives the terminal back if it was in use and sets the clock
// to midnight.
void StartHeadless() {
    terminal::Leave();
    TestTicks = 0;
}

void ShowNothing(const VideoMemory&, int, int, bool) {}

int64_t TestClockTicks() {
    return TestTicks;
}

void NextTestTick() {
    if (IdleHook && Script.empty()) IdleHook();
    AdvanceTestClock(1);
}

}  // namespace

const Backend HeadlessBackend = {
    StartHeadless,  ShowNothing,        NextScriptedKey, ScriptedKeyWaiting,
    MarkPushedKeys, TakeKeyPushedAfter, TestClockTicks,  NextTestTick,
};

void AdvanceTestClock(int ticks) {
    TestTicks += ticks;
}

void PushKeys(std::initializer_list<KeyCode> keys) {
    for (KeyCode key : keys) PushKey(key);
}

void PushKey(KeyCode key) {
    Script.push_back({key, ++Pushes});
}

void PushText(std::string_view ordinaryChars) {
    for (char c : ordinaryChars) PushKey(Ordinary(static_cast<uint8_t>(c)));
}

void ClearScriptedKeys() {
    Script.clear();
    RanDry = false;
    DryKeysGiven = 0;
    IdleKeyTests = 0;
    ScriptedKeyHook = nullptr;
    IdleHook = nullptr;
}

size_t PendingKeys() {
    return Script.size();
}
bool KeyQueueRanDry() {
    return RanDry;
}
void SetScriptedKeyHook(void (*hook)()) {
    ScriptedKeyHook = hook;
}
void SetIdleHook(void (*hook)()) {
    IdleHook = hook;
}

}  // namespace dos
