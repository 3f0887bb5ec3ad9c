// Code page 437, the character set of the PC text console and of DOS file names.
// On the screen every byte has a glyph: 00h-1Fh and 7Fh show IBM's symbols (smileys, card
// suits, arrows, ...) rather than acting as control codes, 00h and FFh show as blanks.
// In file names 00h-7Fh are ASCII and 80h-FFh the letters, box pieces and symbols of the
// code page; FFh, a blank glyph, stands for NO-BREAK SPACE.
#include "dos/cp437.h"

#include <cstdint>

namespace dos {

namespace {

// Screen glyphs of the control bytes 00h-1Fh, one row per eight bytes.
// clang-format off
constexpr char32_t ControlGlyphs[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',  // 00-07
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',  // 08-0F
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',  // 10-17
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',  // 18-1F
};
// clang-format on

constexpr char32_t HouseGlyph = U'\u2302';  // 7Fh

// The upper half, 80h-FFh, as the Unicode.org cp437 table maps it.
constexpr char32_t UpperHalf[128] = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç',       // 80-87 accented letters
    U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',       // 88-8F
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù',       // 90-97
    U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',       // 98-9F letters, currency
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º',       // A0-A7
    U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',       // A8-AF punctuation, fractions
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖',       // B0-B7 shades, box pieces
    U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',       // B8-BF
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟',       // C0-C7
    U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',       // C8-CF
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫',       // D0-D7
    U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',       // D8-DF box pieces, blocks
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ',       // E0-E7 Greek letters
    U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',       // E8-EF
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈',       // F0-F7 mathematical symbols
    U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',  // F8-FF, FF no-break space
};

// Line-drawing letters (VT100 alternate character set) for B0h-DBh, used outside UTF-8:
// shades are the checkerboard, double lines become single ones, the full block is solid.
constexpr char LineDrawingFrom0xB0[] =
    "aaaxuuukkuxkjjjk"  // B0-BF ░▒▓│┤╡╢╖╕╣║╗╝╜╛┐
    "mvwtqnttmlvwtqnv"  // C0-CF └┴┬├─┼╞╟╚╔╩╦╠═╬╧
    "vwwmmllnnjl0";     // D0-DB ╨╤╥╙╘╒╓╫╪┘┌█

// Plain ASCII for every byte, used outside UTF-8 where no line-drawing piece fits.
constexpr char AsciiStandIns[] =
    " @@v****#o#mfdd*"                   // 00-0F ☺☻♥♦♣♠•◘○◙♂♀♪♫☼
    "><|!PS_|^v><L-^v"                   // 10-1F ►◄↕‼¶§▬↨↑↓→←∟↔▲▼
    " !\"#$%&'()*+,-./0123456789:;<=>?"  // 20-3F ASCII
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"  // 40-5F
    "`abcdefghijklmnopqrstuvwxyz{|}~^"   // 60-7F, 7F ⌂
    "CueaaaaceeeiiiAA"                   // 80-8F Çüéâäàåçêëèïîì ÄÅ
    "EaAooouuyOUcLYPf"                   // 90-9F ÉæÆôöòûùÿÖÜ¢£¥₧ƒ
    "aiounNao?--24!<>"                   // A0-AF áíóúñÑªº¿⌐¬½¼¡«»
    ":##|++++++|+++++"                   // B0-BF shades and box pieces
    "++++-++++++++=++"                   // C0-CF
    "+++++++++++#####"                   // D0-DF box pieces and blocks
    "aBGpSsutFTOd8pen"                   // E0-EF αßΓπΣσµτΦΘΩδ∞φε∩
    "=+><()/~o..vn2# ";  // F0-FF ≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ and the blank FFh
static_assert(sizeof AsciiStandIns == 257, "one stand-in per byte");

}  // namespace

char32_t Cp437ToUnicode(uint8_t ch) {
    if (ch < 0x20) return ControlGlyphs[ch];
    if (ch == 0x7F) return HouseGlyph;
    if (ch == 0xFF) return U' ';  // a blank cell; NO-BREAK SPACE confuses some terminals
    if (ch < 0x80) return ch;
    return UpperHalf[ch - 0x80];
}

char32_t Cp437ToUnicodeInName(uint8_t ch) {
    return ch < 0x80 ? ch : UpperHalf[ch - 0x80];
}

bool UnicodeToCp437(char32_t cp, uint8_t* ch) {
    if (cp < 0x80) {
        *ch = static_cast<uint8_t>(cp);
        return true;
    }
    for (int i = 0; i < 128; ++i) {
        if (UpperHalf[i] == cp) {
            *ch = static_cast<uint8_t>(0x80 + i);
            return true;
        }
    }
    return false;
}

char LineDrawingLetter(uint8_t ch) {
    if (ch < 0xB0 || ch > 0xDB) return 0;
    return LineDrawingFrom0xB0[ch - 0xB0];
}

char AsciiStandIn(uint8_t ch) {
    return AsciiStandIns[ch];
}

}  // namespace dos
