// Code page 437, the character set of the PC text console and of DOS file names, and how a
// terminal that is not UTF-8 shows it: box pieces from the VT100 line-drawing set, every
// other byte as a plain ASCII stand-in.
#pragma once

#include <cstdint>

namespace dos {

char32_t Cp437ToUnicode(uint8_t ch);            // the screen glyph (0x10 is U+25BA, ...)
char32_t Cp437ToUnicodeInName(uint8_t ch);      // in file names: 0x80-0xFF, 0xFF is U+00A0
bool UnicodeToCp437(char32_t cp, uint8_t* ch);  // false when CP437 has no such character

// Upper case by DOS's table for code page 437: a-z and the eight letters of the upper half
// that have a capital there (ü é ä å ç æ ö ñ become Ü É Ä Å Ç Æ Ö Ñ); every other byte stays,
// the lower-case letters without a capital in the code page (â, ê, ÿ, ...) too.
char UpperCp437(char c);

// The VT100 line-drawing letter of a box piece or shade (0 for other bytes).
char LineDrawingLetter(uint8_t ch);
// The ASCII character that stands in for any byte.
char AsciiStandIn(uint8_t ch);

}  // namespace dos
