// Keyboard: terminal input decoded into PC key codes, as a PC keyboard reports them.
// A KeyCode is two characters: class 'n' and the character of an ordinary key, or class
// 's' and the scan code of a special key (F1-F10, cursor keys, Alt+letter, ...).
// Non-ASCII input with a code page 437 character arrives as that character; other input is
// dropped. Ctrl-C is the ordinary key 3: the break check is off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace dos {

struct KeyCode {
    char Class = 'n';  // 'n' ordinary, 's' special
    uint8_t Code = 0;  // character, or scan code

    // Compares with a two-character literal such as "ny" or "s\x2D".
    bool operator==(const char (&literal)[3]) const {
        return Class == literal[0] && Code == static_cast<uint8_t>(literal[1]);
    }
    bool operator==(const KeyCode& other) const = default;
};

constexpr KeyCode Ordinary(uint8_t ch) {
    return KeyCode{'n', ch};
}
constexpr KeyCode Special(uint8_t scan) {
    return KeyCode{'s', scan};
}

// Scan codes of the special keys the shell knows.
namespace scan {
constexpr uint8_t F1 = 0x3B, F9 = 0x43, F10 = 0x44;
constexpr uint8_t Up = 0x48, Down = 0x50, Left = 0x4B, Right = 0x4D;
constexpr uint8_t Home = 0x47, End = 0x4F, PgUp = 0x49, PgDn = 0x51;
constexpr uint8_t Insert = 0x52, Delete = 0x53;
constexpr uint8_t AltX = 0x2D, AltT = 0x14, AltP = 0x19, AltD = 0x20, AltM = 0x32, AltC = 0x2E;
}  // namespace scan

// The ordinary keys the shell names (as the PC reports them: control characters).
namespace key {
constexpr KeyCode Enter = Ordinary(13);  // CR
constexpr KeyCode Esc = Ordinary(27);
constexpr KeyCode Backspace = Ordinary(8);  // BS; DEL (7Fh) is decoded to it
constexpr KeyCode CtrlP = Ordinary(16);
}  // namespace key

// Scan code of Alt+letter (either case), 0 for anything else.
uint8_t AltScanCode(char letter);

// Decoding terminal bytes, a pure function. Given the bytes received so far:
//   Complete: *key holds the key and *used the number of bytes it took;
//   NotMine:  the first *used bytes form nothing the keyboard reports (dropped);
//   NeedMore: a prefix of a longer sequence (a lone Esc, a partial escape sequence or UTF-8
//             character); the caller waits briefly for more bytes and, if none come, calls
//             again with final = true, which decides with what it has (a lone Esc is Esc).
enum class DecodeResult { Complete, NotMine, NeedMore };
DecodeResult DecodeKey(const uint8_t* bytes, size_t length, bool final, KeyCode* key, size_t* used);

// How long the bytes of one key may take to arrive, counted from the first of them: Esc
// followed by a key within this time is Alt+key; after it a lone Esc is Esc.
constexpr int EscapeWaitMs = 30;

// How a key test takes an Esc that nothing follows yet. Waits: it may begin a sequence, so
// it is Esc only once its wait is over. IsEsc: where Esc is the only key that means anything
// (a tagged run's check between files and its notices, the pause between player runs), it
// is Esc at once; a partial sequence still waits.
enum class LoneEsc { Waits, IsEsc };

// The next key of the bytes that have arrived, decided at nowMs; arrivedMs is when the first
// of them arrived. Complete and NotMine as DecodeKey; NeedMore while a prefix is still within
// its wait, with *waitMs the time left.
DecodeResult NextArrivedKey(const uint8_t* bytes, size_t length, long long arrivedMs,
                            long long nowMs, LoneEsc rule, KeyCode* key, size_t* used, int* waitMs);

// Terminal bytes not yet taken as keys, with when each arrived and which arrival (a count of
// the times bytes came in) brought it. Decisions take the time as an argument, so they are
// pure functions of the bytes and their arrival.
class ArrivedInput {
  public:
    static constexpr size_t Capacity = 4096;  // a paste of keys is kept whole
    size_t Room() const { return Capacity - length_; }
    bool Empty() const { return length_ == 0; }
    uint64_t Arrivals() const { return arrivals_; }
    // Bytes that arrived at nowMs, as much as there is room for; one arrival.
    void Add(const uint8_t* bytes, size_t count, long long nowMs);
    // Takes the next key when it is decided at nowMs; *arrival is the arrival of its first
    // byte. Bytes that form no key are dropped on the way.
    bool TakeKey(long long nowMs, LoneEsc rule, KeyCode* key, uint64_t* arrival);
    // Removes the first decided key whose first byte came after the given arrival; keys
    // before it stay. True when one was removed, its code in *key.
    bool TakeKeyArrivedAfter(uint64_t arrival, long long nowMs, KeyCode* key);
    // How long the bytes at the front may still wait for the rest of their sequence; -1 when
    // nothing is waiting.
    int WaitMs(long long nowMs) const;
    void Clear() { length_ = 0; }

  private:
    void Remove(size_t at, size_t count);
    uint8_t bytes_[Capacity];
    long long arrivedMs_[Capacity];
    uint64_t arrival_[Capacity];
    size_t length_ = 0;
    uint64_t arrivals_ = 0;
};

// Waits for one key (presents the screen first).
KeyCode GetKey();
// True when a key is waiting; never blocks (presents the screen first).
bool KeyPressed(LoneEsc rule = LoneEsc::Waits);

// A command's start: every key that has arrived by the mark was typed before the command,
// every later one while it ran.
using KeyMark = uint64_t;
KeyMark MarkArrivedKeys();
// Takes the first waiting key that arrived after the mark, if there is one; keys that had
// arrived before it stay waiting.
bool TakeKeyTypedSince(KeyMark mark, KeyCode* key);
// Reads one raw character, waiting for it: an ordinary key's character, or for a special
// key 0 first and its scan code on the next call, as DOS's direct console input does.
uint8_t ReadRawChar();

// Headless keyboard for tests: a queue of scripted keys. When the queue runs dry, GetKey and
// ReadRawChar press Esc and Alt-X by turns a bounded number of times (so a shell under test
// can always leave), record that it ran dry, and then abort the process.
void PushKeys(std::initializer_list<KeyCode> keys);
void PushKey(KeyCode key);
void PushText(std::string_view ordinaryChars);  // each byte as an ordinary key
void ClearKeys();
size_t PendingKeys();
bool KeyQueueRanDry();  // since the last ClearKeys()
// Called before each scripted key is handed out, so that a test can read the screen a
// command shows while it waits for that key; nullptr for none. ClearKeys() removes it.
void SetScriptedKeyHook(void (*hook)());

}  // namespace dos
