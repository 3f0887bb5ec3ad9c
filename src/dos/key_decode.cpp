// Terminal bytes to PC key codes. A PC keyboard reports an ordinary key as its character
// and a special key (function keys, cursor keys, Alt+letter) as a scan code; terminals send
// the special keys as escape sequences (xterm and tmux: CSI "ESC [" and SS3 "ESC O") and
// Alt+key as Esc followed by the key. A lone Esc can only be told from the start of a
// sequence by waiting a little, so decoding answers "need more" and the caller decides
// once it has waited.
#include <cstdint>

#include "dos/internal/names.h"
#include "dos/keyboard.h"
#include "dos/paths.h"

namespace dos {

namespace {

constexpr uint8_t Esc = 0x1B;

// PC scan codes of the letter keys, which Alt+letter reports.
constexpr uint8_t LetterScanCodes[26] = {
    0x1E,  // A
    0x30,  // B
    0x2E,  // C
    0x20,  // D
    0x12,  // E
    0x21,  // F
    0x22,  // G
    0x23,  // H
    0x17,  // I
    0x24,  // J
    0x25,  // K
    0x26,  // L
    0x32,  // M
    0x31,  // N
    0x18,  // O
    0x19,  // P
    0x10,  // Q
    0x13,  // R
    0x1F,  // S
    0x14,  // T
    0x16,  // U
    0x2F,  // V
    0x11,  // W
    0x2D,  // X
    0x15,  // Y
    0x2C,  // Z
};

// Sequences ending in a letter: ESC O <final> (SS3) and ESC [ <params> <final> (CSI).
// Modifier parameters ("ESC [ 1 ; 5 A", Ctrl+Up) are ignored: the plain key is reported.
struct FinalKey {
    char Final;
    uint8_t Scan;
};
constexpr FinalKey LetterFinals[] = {
    {'A', scan::Up},     // cursor up
    {'B', scan::Down},   // cursor down
    {'C', scan::Right},  // cursor right
    {'D', scan::Left},   // cursor left
    {'H', scan::Home},   // Home (xterm)
    {'F', scan::End},    // End (xterm)
    {'P', 0x3B},         // F1 (SS3 P, or CSI 1;m P with a modifier)
    {'Q', 0x3C},         // F2
    {'R', 0x3D},         // F3
    {'S', 0x3E},         // F4
};

// Sequences "ESC [ <number> ~" (VT220 editing and function keys).
struct TildeKey {
    int Number;
    uint8_t Scan;
};
constexpr TildeKey TildeKeys[] = {
    {1, scan::Home},    // Home (tmux, linux console)
    {2, scan::Insert},  // Insert
    {3, scan::Delete},  // Delete
    {4, scan::End},     // End (tmux, linux console)
    {5, scan::PgUp},    // Page Up
    {6, scan::PgDn},    // Page Down
    {7, scan::Home},    // Home (rxvt)
    {8, scan::End},     // End (rxvt)
    {11, 0x3B},         // F1 (rxvt, old xterm)
    {12, 0x3C},         // F2
    {13, 0x3D},         // F3
    {14, 0x3E},         // F4
    {15, 0x3F},         // F5
    {17, 0x40},         // F6
    {18, 0x41},         // F7
    {19, 0x42},         // F8
    {20, 0x43},         // F9
    {21, scan::F10},    // F10
};

// The linux console sends F1-F5 as "ESC [ [ A" to "ESC [ [ E".
constexpr uint8_t LinuxConsoleF1 = 0x3B;

DecodeResult Found(KeyCode found, size_t length, KeyCode* key, size_t* used) {
    *key = found;
    *used = length;
    return DecodeResult::Complete;
}

DecodeResult Dropped(size_t length, size_t* used) {
    *used = length;
    return DecodeResult::NotMine;
}

uint8_t LetterFinalScan(uint8_t final) {
    for (const FinalKey& k : LetterFinals)
        if (k.Final == final) return k.Scan;
    return 0;
}

uint8_t TildeScan(int number) {
    for (const TildeKey& k : TildeKeys)
        if (k.Number == number) return k.Scan;
    return 0;
}

// ESC O <final>.
DecodeResult DecodeSs3(const uint8_t* bytes, size_t length, bool final, KeyCode* key,
                       size_t* used) {
    if (length < 3) {
        // "ESC O" that nothing follows is Alt-O.
        if (final) return Found(Special(AltScanCode('O')), 2, key, used);
        return DecodeResult::NeedMore;
    }
    uint8_t scan = LetterFinalScan(bytes[2]);
    if (scan == 0) return Dropped(3, used);
    return Found(Special(scan), 3, key, used);
}

// ESC [ <parameter bytes 0x30-0x3F>... <final byte 0x40-0x7E>.
DecodeResult DecodeCsi(const uint8_t* bytes, size_t length, bool final, KeyCode* key,
                       size_t* used) {
    if (length >= 3 && bytes[2] == '[') {  // linux console function keys
        if (length < 4) return final ? Dropped(3, used) : DecodeResult::NeedMore;
        if (bytes[3] >= 'A' && bytes[3] <= 'E')
            return Found(Special(static_cast<uint8_t>(LinuxConsoleF1 + bytes[3] - 'A')), 4, key,
                         used);
        return Dropped(4, used);
    }
    size_t i = 2;
    int firstNumber = 0;
    bool inFirst = true;
    while (i < length && bytes[i] >= 0x30 && bytes[i] <= 0x3F) {
        if (bytes[i] >= '0' && bytes[i] <= '9') {
            if (inFirst && firstNumber < 1000) firstNumber = firstNumber * 10 + (bytes[i] - '0');
        } else {
            inFirst = false;
        }
        ++i;
    }
    if (i == length) {
        if (!final) return DecodeResult::NeedMore;
        // A bare "ESC [" is Esc and then '['; a cut-off sequence is dropped whole.
        if (length == 2) return Found(Ordinary(Esc), 1, key, used);
        return Dropped(length, used);
    }
    uint8_t finalByte = bytes[i];
    size_t total = i + 1;
    if (finalByte < 0x40 || finalByte > 0x7E) return Dropped(i, used);
    uint8_t scan = finalByte == '~' ? TildeScan(firstNumber) : LetterFinalScan(finalByte);
    if (scan == 0) return Dropped(total, used);
    return Found(Special(scan), total, key, used);
}

DecodeResult DecodeEscape(const uint8_t* bytes, size_t length, bool final, KeyCode* key,
                          size_t* used) {
    if (length == 1) {
        if (final) return Found(Ordinary(Esc), 1, key, used);
        return DecodeResult::NeedMore;
    }
    if (bytes[1] == '[') return DecodeCsi(bytes, length, final, key, used);
    if (bytes[1] == 'O') return DecodeSs3(bytes, length, final, key, used);
    uint8_t alt = AltScanCode(static_cast<char>(bytes[1]));
    if (alt != 0) return Found(Special(alt), 2, key, used);
    // Esc and then some other key: the Esc on its own, the key decoded next.
    return Found(Ordinary(Esc), 1, key, used);
}

DecodeResult DecodeUtf8(const uint8_t* bytes, size_t length, bool final, KeyCode* key,
                        size_t* used) {
    size_t need = Utf8Length(bytes[0]);
    if (need == 0) return Dropped(1, used);
    char32_t cp = bytes[0] & (0xFF >> (need + 1));
    for (size_t i = 1; i < need; ++i) {
        if (i >= length) return final ? Dropped(i, used) : DecodeResult::NeedMore;
        if ((bytes[i] & 0xC0) != 0x80) return Dropped(i, used);
        cp = (cp << 6) | (bytes[i] & 0x3F);
    }
    uint8_t ch = 0;
    // Overlong forms and characters outside the upper half are not typed characters.
    if ((need == 3 && cp < 0x800) || (need == 4 && cp < 0x10000) || !UnicodeToCp437(cp, &ch) ||
        ch < 0x80)
        return Dropped(need, used);
    return Found(Ordinary(ch), need, key, used);
}

}  // namespace

uint8_t AltScanCode(char letter) {
    if (letter >= 'a' && letter <= 'z') return LetterScanCodes[letter - 'a'];
    if (letter >= 'A' && letter <= 'Z') return LetterScanCodes[letter - 'A'];
    return 0;
}

DecodeResult DecodeKey(const uint8_t* bytes, size_t length, bool final, KeyCode* key,
                       size_t* used) {
    *used = 0;
    if (length == 0) return DecodeResult::NeedMore;
    uint8_t b = bytes[0];
    if (b == Esc) return DecodeEscape(bytes, length, final, key, used);
    if (b == 0x7F)
        return Found(key::Backspace, 1, key, used);  // Backspace as many terminals send it
    if (b == 0) return Dropped(1, used);             // Ctrl-Space: no PC key
    if (b < 0x80) return Found(Ordinary(b), 1, key, used);
    return DecodeUtf8(bytes, length, final, key, used);
}

}  // namespace dos
