// Host text and the program's code page 437 text (host_text.cpp).
#pragma once

#include <string>
#include <string_view>

namespace dos {

// Host text (UTF-8) as CP437 text, by the mapping of host names: a character CP437 lacks,
// or a byte that is not UTF-8, becomes '_'.
std::string HostTextToCp437(std::string_view host);

// CP437 text as printable host text: in UTF-8 each byte as its screen glyph (control bytes
// as their symbols, 0x1B as a left arrow), otherwise the printable ASCII bytes and '?' for
// the others. The second form asks the locale.
std::string Cp437ToPrintable(std::string_view text, bool utf8);
std::string Cp437ToPrintable(std::string_view text);

// Host text (a host path, a message that holds one) as printable host text, for a program
// that prints host text as it is: in UTF-8 its characters stay, but a control character
// (C0, DEL or C1) and a byte that is not UTF-8 become visible, each byte as its CP437 screen
// glyph, as the shell's screen shows a name that is not UTF-8 (ESC as a left arrow), so no
// terminal takes them for a control sequence; otherwise as Cp437ToPrintable. The second
// form asks the locale.
std::string HostTextToPrintable(std::string_view host, bool utf8);
std::string HostTextToPrintable(std::string_view host);

// Whether the text of a file, up to its first Ctrl-Z, is valid UTF-8 (false when it cannot
// be read).
bool TextFileIsUtf8(std::string_view dosPath);
bool HostTextFileIsUtf8(const std::string& hostPath);  // the same for a file by its host path

}  // namespace dos
