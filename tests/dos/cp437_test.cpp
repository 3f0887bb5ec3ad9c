/*
 * Checks how CP437 bytes turn into Unicode, once as screen glyphs and once as characters in names,
 * and how a character turns back into a byte. The way back is tied to the name mapping alone, so a
 * screen glyph need not have a byte.
 */
#include <gtest/gtest.h>

#include "dos/paths.h"

namespace {

TEST(Cp437, ScreenGlyphsOfControlBytesAndUpperHalf) {
    struct Case {
        uint8_t Byte;
        char32_t Glyph;
    };
    const Case cases[] = {
        {0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0D, U'\u266A'},
        {0x10, U'\u25BA'}, {0x11, U'\u25C4'}, {0x18, U'\u2191'}, {0x19, U'\u2193'},
        {0x1A, U'\u2192'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x41, U'A'},
        {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xB3, U'\u2502'},
        {0xBA, U'\u2551'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xDB, U'\u2588'},
        {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xF9, U'\u2219'}, {0xFA, U'\u00B7'},
        {0xFE, U'\u25A0'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dos::Cp437ToUnicode(c.Byte), c.Glyph) << "byte " << int(c.Byte);
}

TEST(Cp437, NoByteIsShownAsAControlCode) {
    for (int b = 0; b < 256; ++b) {
        char32_t glyph = dos::Cp437ToUnicode(static_cast<uint8_t>(b));
        EXPECT_GE(glyph, U' ') << "byte " << b;
        // U+007F to U+009F are DEL and the upper control range, which the check against the blank
        // does not catch.
        EXPECT_FALSE(glyph >= 0x7F && glyph < 0xA0) << "byte " << b;
    }
}

TEST(Cp437, NamesRoundTripThroughUnicode) {
    EXPECT_EQ(dos::Cp437ToUnicodeInName(0xFF), U'\u00A0');
    EXPECT_EQ(dos::Cp437ToUnicodeInName('a'), U'a');
    for (int b = 0; b < 256; ++b) {
        uint8_t back = 0;
        ASSERT_TRUE(dos::UnicodeToCp437(dos::Cp437ToUnicodeInName(static_cast<uint8_t>(b)), &back))
            << "byte " << b;
        EXPECT_EQ(back, b);
    }
}

TEST(Cp437, CharactersOutsideTheCodePageHaveNoByte) {
    uint8_t ch = 0;
    // U+263A and U+2302 are what the screen shows for 0x01 and 0x7F, yet they are refused here,
    // since names give those two bytes other characters.
    for (char32_t cp : {U'\u20AC', U'\u0101', U'\u263A', U'\u2302', U'\U0001F600'})
        EXPECT_FALSE(dos::UnicodeToCp437(cp, &ch)) << "U+" << std::hex << uint32_t(cp);
}

}  // namespace
