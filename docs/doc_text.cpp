// quorvel-doctext OUTPUT: writes the manual that groff rendered as UTF-8 text (standard
// input) into OUTPUT as code page 437 text with CR LF line ends: QUORVEL.DOC. Glyphs are
// those of the shell's screen (the tag mark U+25BA is byte 0x10), except where a text
// reader would take the byte for a control (tab, line ends, Ctrl-Z, Esc). The typographic
// dashes and quotes that groff makes become their ASCII forms; any other character that
// code page 437 lacks becomes '?', with a warning.
#include <cstdint>
#include <cstdio>
#include <string>

#include "dos/paths.h"

namespace {

struct Substitute {
    char32_t Unicode;
    char Ascii;
};

const Substitute Substitutes[] = {
    {U'\u2010', '-'}, {U'\u2011', '-'}, {U'\u2012', '-'},  {U'\u2013', '-'},
    {U'\u2014', '-'}, {U'\u2212', '-'}, {U'\u2018', '\''}, {U'\u2019', '\''},
    {U'\u201C', '"'}, {U'\u201D', '"'}, {U'\u00B4', '\''}, {U'\u02DC', '~'},
};

bool IsTextControl(uint8_t byte) {
    return byte == 0 || (byte >= 0x07 && byte <= 0x0D) || byte == 0x1A || byte == 0x1B;
}

bool ScreenGlyphToCp437(char32_t cp, uint8_t* byte) {
    for (int b = 1; b < 0x20; ++b) {
        if (!IsTextControl(static_cast<uint8_t>(b)) &&
            dos::Cp437ToUnicode(static_cast<uint8_t>(b)) == cp) {
            *byte = static_cast<uint8_t>(b);
            return true;
        }
    }
    return false;
}

uint8_t ToCp437(char32_t cp) {
    uint8_t byte;
    if (dos::UnicodeToCp437(cp, &byte)) return byte;  // ASCII as it is
    if (ScreenGlyphToCp437(cp, &byte)) return byte;
    for (const Substitute& s : Substitutes)
        if (s.Unicode == cp) return static_cast<uint8_t>(s.Ascii);
    std::fprintf(stderr, "quorvel-doctext: U+%04X has no code page 437 form; written as '?'\n",
                 static_cast<unsigned>(cp));
    return '?';
}

// The next character of UTF-8 input; a byte that starts no valid sequence stands for itself.
bool ReadCodePoint(std::FILE* in, char32_t* cp) {
    int first = std::fgetc(in);
    if (first == EOF) return false;
    int extra = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    char32_t value = extra == 0 ? first : first & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        int next = std::fgetc(in);
        if (next == EOF || (next & 0xC0) != 0x80) {
            *cp = U'?';
            return true;
        }
        value = (value << 6) | (next & 0x3F);
    }
    *cp = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvel-doctext OUTPUT <RENDERED-MANUAL\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    char32_t cp;
    while (ReadCodePoint(stdin, &cp)) {
        if (cp == U'\n') {
            std::fputs("\r\n", out);
        } else {
            std::fputc(ToCp437(cp), out);
        }
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
