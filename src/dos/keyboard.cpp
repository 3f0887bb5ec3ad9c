// The keyboard services of the BIOS and DOS: wait for a key, test whether one is waiting,
// and direct console input that gives a special key as 0 followed by its scan code.
// On the terminal the bytes are read raw, stamped with when they came in, and decoded here
// (Esc and Alt+key told apart by a short wait from the Esc's arrival); headless, the keys come from
// a scripted queue that cannot hang a test: once it is empty it presses Esc and Alt-X by turns,
// notes that it ran dry, and in the end aborts the process.
#include "dos/keyboard.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "dos/terminal.h"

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
long IdleKeyTests = 0;

// The second half of a special key read through ReadRawChar, and when its key arrived.
bool ScanPending = false;
uint8_t PendingScan = 0;
uint64_t PendingScanArrival = 0;

ArrivedInput Input;

// The key a terminal key test found, kept for the GetKey that follows.
bool LookaheadValid = false;
KeyCode Lookahead;
uint64_t LookaheadArrival = 0;
// The arrival of the key GetKey handed out last.
uint64_t LastKeyArrival = 0;

KeyCode DryKey() {
    RanDry = true;
    if (DryKeysGiven >= DryKeyLimit) {
        std::fputs("scripted key queue ran dry: the program kept waiting for keys\n", stderr);
        std::abort();
    }
    LastKeyArrival = Pushes;
    return DryKeysGiven++ % 2 == 0 ? Ordinary(27) : Special(scan::AltX);
}

KeyCode NextScriptedKey() {
    IdleKeyTests = 0;
    if (ScriptedKeyHook) ScriptedKeyHook();
    if (Script.empty()) return DryKey();
    ScriptedKey next = Script.front();
    Script.pop_front();
    LastKeyArrival = next.Arrival;
    return next.Key;
}

// Everything the terminal has sent so far, into Input with the time it is taken in.
void TakeInTerminalBytes() {
    uint8_t chunk[512];
    while (Input.Room() > 0) {
        size_t n = terminal::ReadInput(chunk, std::min(sizeof chunk, Input.Room()));
        if (n == 0) return;
        Input.Add(chunk, n, terminal::MonotonicMs());
    }
}

// True when a terminal key is decided now; it is then the lookahead.
bool DecideTerminalKey(LoneEsc rule) {
    if (LookaheadValid) return true;
    TakeInTerminalBytes();
    LookaheadValid = Input.TakeKey(terminal::MonotonicMs(), rule, &Lookahead, &LookaheadArrival);
    return LookaheadValid;
}

KeyCode WaitForTerminalKey() {
    // Part of a sequence waits for the rest until its time is up; nothing waits for a key.
    while (!DecideTerminalKey(LoneEsc::Waits))
        terminal::WaitForInput(Input.WaitMs(terminal::MonotonicMs()));
    LookaheadValid = false;
    LastKeyArrival = LookaheadArrival;
    return Lookahead;
}

KeyCode NextKey() {
    if (HeadlessConsole()) return NextScriptedKey();
    return WaitForTerminalKey();
}

}  // namespace

void ArrivedInput::Add(const uint8_t* bytes, size_t count, long long nowMs) {
    count = std::min(count, Room());
    if (count == 0) return;
    ++arrivals_;
    for (size_t i = 0; i < count; ++i) {
        bytes_[length_] = bytes[i];
        arrivedMs_[length_] = nowMs;
        arrival_[length_] = arrivals_;
        ++length_;
    }
}

void ArrivedInput::Remove(size_t at, size_t count) {
    std::copy(bytes_ + at + count, bytes_ + length_, bytes_ + at);
    std::copy(arrivedMs_ + at + count, arrivedMs_ + length_, arrivedMs_ + at);
    std::copy(arrival_ + at + count, arrival_ + length_, arrival_ + at);
    length_ -= count;
}

bool ArrivedInput::TakeKey(long long nowMs, LoneEsc rule, KeyCode* key, uint64_t* arrival) {
    while (length_ > 0) {
        size_t used = 0;
        int waitMs = 0;
        DecodeResult result =
            NextArrivedKey(bytes_, length_, arrivedMs_[0], nowMs, rule, key, &used, &waitMs);
        if (result == DecodeResult::NeedMore) {
            // A full buffer of a sequence nobody finishes is not a key.
            if (length_ == Capacity) Clear();
            return false;
        }
        *arrival = arrival_[0];
        Remove(0, used);
        if (result == DecodeResult::Complete) return true;
    }
    return false;
}

bool ArrivedInput::TakeKeyArrivedAfter(uint64_t arrival, long long nowMs, KeyCode* key) {
    size_t at = 0;
    while (at < length_) {
        size_t used = 0;
        int waitMs = 0;
        DecodeResult result = NextArrivedKey(bytes_ + at, length_ - at, arrivedMs_[at], nowMs,
                                             LoneEsc::Waits, key, &used, &waitMs);
        if (result == DecodeResult::NeedMore) return false;
        if (result == DecodeResult::Complete && arrival_[at] > arrival) {
            Remove(at, used);
            return true;
        }
        at += used;
    }
    return false;
}

int ArrivedInput::WaitMs(long long nowMs) const {
    if (length_ == 0) return -1;
    long long left = arrivedMs_[0] + EscapeWaitMs - nowMs;
    return left > 0 ? static_cast<int>(left) : 0;
}

DecodeResult NextArrivedKey(const uint8_t* bytes, size_t length, long long arrivedMs,
                            long long nowMs, LoneEsc rule, KeyCode* key, size_t* used,
                            int* waitMs) {
    *waitMs = 0;
    DecodeResult result = DecodeKey(bytes, length, false, key, used);
    if (result != DecodeResult::NeedMore) return result;
    bool loneEsc = length == 1 && bytes[0] == 0x1B;
    long long left = arrivedMs + EscapeWaitMs - nowMs;
    if ((loneEsc && rule == LoneEsc::IsEsc) || left <= 0)
        return DecodeKey(bytes, length, true, key, used);
    *waitMs = static_cast<int>(left);
    return DecodeResult::NeedMore;
}

KeyCode GetKey() {
    Present();
    if (ScanPending) {  // a raw read took the first half of a special key
        ScanPending = false;
        return Special(PendingScan);
    }
    return NextKey();
}

bool KeyPressed(LoneEsc rule) {
    PresentAtFrameRate();
    if (ScanPending) return true;
    if (HeadlessConsole()) {
        if (!Script.empty()) return true;
        // A program that polls an empty script for ever would hang the test: treat it as
        // waiting for a key, which the dry queue answers.
        if (++IdleKeyTests < IdleKeyTestLimit) return false;
        RanDry = true;
        return true;
    }
    return DecideTerminalKey(rule);
}

KeyMark MarkArrivedKeys() {
    if (HeadlessConsole()) return Pushes;
    TakeInTerminalBytes();
    return Input.Arrivals();
}

bool TakeKeyTypedSince(KeyMark mark, KeyCode* key) {
    if (ScanPending) {
        if (PendingScanArrival <= mark) return false;
        *key = GetKey();
        return true;
    }
    if (HeadlessConsole()) {
        auto typed = std::find_if(Script.begin(), Script.end(),
                                  [mark](const ScriptedKey& k) { return k.Arrival > mark; });
        if (typed == Script.end()) return false;
        *key = typed->Key;
        Script.erase(typed);
        return true;
    }
    Present();
    if (DecideTerminalKey(LoneEsc::Waits) && LookaheadArrival > mark) {
        *key = GetKey();
        return true;
    }
    TakeInTerminalBytes();
    return Input.TakeKeyArrivedAfter(mark, terminal::MonotonicMs(), key);
}

uint8_t ReadRawChar() {
    if (ScanPending) {
        Present();
        ScanPending = false;
        return PendingScan;
    }
    KeyCode key = GetKey();
    if (key.Class == 'n') return key.Code;
    ScanPending = true;
    PendingScan = key.Code;
    PendingScanArrival = LastKeyArrival;
    return 0;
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

void ClearKeys() {
    Script.clear();
    RanDry = false;
    DryKeysGiven = 0;
    IdleKeyTests = 0;
    ScanPending = false;
    LookaheadValid = false;
    ScriptedKeyHook = nullptr;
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

}  // namespace dos
