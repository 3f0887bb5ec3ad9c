// The keyboard services of the BIOS and DOS: wait for a key, test whether one is waiting,
// and direct console input that gives a special key as 0 followed by its scan code.
// On the terminal the bytes are read raw and decoded here (Esc and Alt+key told apart by a
// short wait); headless, the keys come from a scripted queue that cannot hang a test: once
// it is empty it presses Esc and Alt-X by turns, notes that it ran dry, and in the end
// aborts the process.
#include "dos/keyboard.h"

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "dos/terminal.h"

namespace dos {

namespace {

// How long the bytes of one key may take to arrive. Esc followed by a key within this time
// is Alt+key; after it a lone Esc is Esc.
constexpr int EscapeWaitMs = 30;
// How many keys an empty scripted queue supplies before it gives up on the test.
constexpr int DryKeyLimit = 20;
// Key tests on an empty queue with no key read in between that count as a hang.
constexpr long IdleKeyTestLimit = 1000000;

std::deque<KeyCode> Script;
bool RanDry = false;
int DryKeysGiven = 0;
void (*ScriptedKeyHook)() = nullptr;
long IdleKeyTests = 0;

// The second half of a special key read through ReadRawChar.
bool ScanPending = false;
uint8_t PendingScan = 0;

// Terminal bytes not yet decoded, and when the last of them arrived.
uint8_t InputBytes[64];
size_t InputLength = 0;
long long LastInputMs = 0;

KeyCode DryKey() {
    RanDry = true;
    if (DryKeysGiven >= DryKeyLimit) {
        std::fputs("scripted key queue ran dry: the program kept waiting for keys\n", stderr);
        std::abort();
    }
    return DryKeysGiven++ % 2 == 0 ? Ordinary(27) : Special(scan::AltX);
}

KeyCode NextScriptedKey() {
    IdleKeyTests = 0;
    if (ScriptedKeyHook) ScriptedKeyHook();
    if (Script.empty()) return DryKey();
    KeyCode key = Script.front();
    Script.pop_front();
    return key;
}

void ReadAvailableInput() {
    size_t n = terminal::ReadInput(InputBytes + InputLength, sizeof InputBytes - InputLength);
    if (n > 0) {
        InputLength += n;
        LastInputMs = terminal::MonotonicMs();
    }
}

void DropInput(size_t count) {
    for (size_t i = count; i < InputLength; ++i) InputBytes[i - count] = InputBytes[i];
    InputLength -= count;
}

// Decodes the next key from the bytes received so far. `settled` says the sender has had
// its time to finish a sequence, so a prefix is decided as it stands.
bool TakeDecodedKey(bool settled, KeyCode* key) {
    while (InputLength > 0) {
        size_t used = 0;
        DecodeResult result = DecodeKey(InputBytes, InputLength, settled, key, &used);
        if (result == DecodeResult::NeedMore) {
            // A full buffer of a sequence nobody finishes is not a key.
            if (InputLength == sizeof InputBytes) DropInput(InputLength);
            return false;
        }
        DropInput(used);
        if (result == DecodeResult::Complete) return true;
    }
    return false;
}

bool SequenceSettled() {
    return terminal::MonotonicMs() - LastInputMs >= EscapeWaitMs;
}

KeyCode WaitForTerminalKey() {
    KeyCode key;
    for (;;) {
        ReadAvailableInput();
        if (TakeDecodedKey(false, &key)) return key;
        if (InputLength == 0) {
            terminal::WaitForInput(-1);
            continue;
        }
        // Part of a sequence: give the rest a moment to arrive, then decide.
        long long waited = terminal::MonotonicMs() - LastInputMs;
        if (waited < EscapeWaitMs &&
            terminal::WaitForInput(static_cast<int>(EscapeWaitMs - waited)))
            continue;
        ReadAvailableInput();
        if (TakeDecodedKey(SequenceSettled(), &key)) return key;
    }
}

// The key a terminal key test found, kept for the GetKey that follows.
bool LookaheadValid = false;
KeyCode Lookahead;

KeyCode NextKey() {
    if (HeadlessConsole()) return NextScriptedKey();
    if (LookaheadValid) {
        LookaheadValid = false;
        return Lookahead;
    }
    return WaitForTerminalKey();
}

}  // namespace

KeyCode GetKey() {
    Present();
    if (ScanPending) {  // a raw read took the first half of a special key
        ScanPending = false;
        return Special(PendingScan);
    }
    return NextKey();
}

bool KeyPressed() {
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
    if (LookaheadValid) return true;
    ReadAvailableInput();
    LookaheadValid = TakeDecodedKey(SequenceSettled(), &Lookahead);
    return LookaheadValid;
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
    return 0;
}

void PushKeys(std::initializer_list<KeyCode> keys) {
    for (KeyCode key : keys) PushKey(key);
}

void PushKey(KeyCode key) {
    Script.push_back(key);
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
