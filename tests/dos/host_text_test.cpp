// Host text and the program's CP437 text: arguments and configuration text in, printed
// lines out.
#include "dos/host_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HostText, ArgumentsMapToCp437AsHostNamesDo) {
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\\xc3\x89"
         "DIR",
         "C:\\\x90"
         "DIR"},  // É
        {"/home/jos\xc3\xa9/play -\xc3\xa9", "/home/jos\x82/play -\x82"},
        {"\xe2\x82\xac", "_"},  // € has no CP437 character
        {"D:\\\x9b"
         "2J",
         "D:\\_2J"},  // not UTF-8
        {"plain ASCII", "plain ASCII"},
    };
    for (const auto& [host, cp437] : cases) EXPECT_EQ(dos::HostTextToCp437(host), cp437) << host;
}

TEST(HostText, PrintedTextIsValidForTheLocaleAndHarmless) {
    struct Case {
        std::string Cp437, Utf8, Ascii;
    } cases[] = {
        {"C:\\\x90"
         "DIR",
         "C:\\\xc3\x89"
         "DIR",
         "C:\\?DIR"},
        {"\x1b[2J", "\xe2\x86\x90[2J", "?[2J"},  // ESC as its arrow glyph
        {"\x9b", "\xc2\xa2", "?"},               // 0x9B is the cent sign, never U+009B
        {std::string("a\0b", 3), "a b", "a?b"},
        {"\x7f\xff", "\xe2\x8c\x82 ", "??"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos::Cp437ToPrintable(c.Cp437, true), c.Utf8) << c.Cp437;
        EXPECT_EQ(dos::Cp437ToPrintable(c.Cp437, false), c.Ascii) << c.Cp437;
    }
}

// Host text printed as it is (quorvel-play's messages): its characters stay, and every
// byte that a terminal could take for a control shows as a glyph.
TEST(HostText, HostTextPrintsWithItsControlBytesVisible) {
    struct Case {
        std::string Host, Utf8, Ascii;
    } cases[] = {
        {"/m/jos\xc3\xa9 \xe2\x82\xac.mod", "/m/jos\xc3\xa9 \xe2\x82\xac.mod", "/m/jos?? ???.mod"},
        {"/x\x1b]2;PWNED\x07y", "/x\xe2\x86\x90]2;PWNED\xe2\x80\xa2y", "/x?]2;PWNED?y"},
        {"\x7f", "\xe2\x8c\x82", "?"},  // DEL
        {"a\xc2\x9b"
         "2J",
         "a\xe2\x94\xac\xc2\xa2"
         "2J",
         "a??2J"},  // U+009B, a C1 control
        {"\x9b"
         "2J",
         "\xc2\xa2"
         "2J",
         "?2J"},                                           // not UTF-8
        {"\xe2\x82", "\xce\x93\xc3\xa9", "??"},            // cut short
        {"\xc2\xa0\xc2\xa9", "\xc2\xa0\xc2\xa9", "????"},  // no control: U+00A0, U+00A9
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos::HostTextToPrintable(c.Host, true), c.Utf8) << c.Host;
        EXPECT_EQ(dos::HostTextToPrintable(c.Host, false), c.Ascii) << c.Host;
    }
}

}  // namespace
