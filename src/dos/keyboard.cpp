// The keyboard services of the BIOS and DOS: wait for a key, test whether one is waiting,
// and direct console input that gives a special key as 0 followed by its scan code. The
// keys come from the selected backend: the terminal's decoded bytes or the headless
// backend's scripted queue.
#include "dos/keyboard.h"

#include <algorithm>

#include "dos/internal/backend.h"

namespace dos {

namespace {

// The second half of a special key read through ReadRawChar, and when its key arrived.
bool ScanPending = false;
uint8_t PendingScan = 0;
uint64_t PendingScanArrival = 0;

// The arrival of the key GetKey handed out last.
uint64_t LastKeyArrival = 0;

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
    return ActiveBackend().NextKey(&LastKeyArrival);
}

bool KeyPressed(LoneEsc rule) {
    PresentAtFrameRate();
    return ScanPending || ActiveBackend().KeyWaiting(rule);
}

KeyMark MarkArrivedKeys() {
    return ActiveBackend().MarkArrivedKeys();
}

bool TakeKeyTypedSince(KeyMark mark, KeyCode* key) {
    if (ScanPending) {
        if (PendingScanArrival <= mark) return false;
        *key = GetKey();
        return true;
    }
    Present();
    return ActiveBackend().TakeKeyArrivedAfter(mark, key);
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

void ClearKeys() {
    ClearScriptedKeys();
    ScanPending = false;
}

}  // namespace dos
