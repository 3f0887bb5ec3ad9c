// DOS names inside the runtime: the 8+3 field form that the directory search compares, the
// conversion of host names to code page 437 and back, and the pieces of an alias.
// Not for the shell: it sees DOS names only through paths.h and find.h.
#pragma once

#ifndef QUORVEL_DOS_INTERNAL
#error "a header of the runtime's own: the shell uses the runtime's public headers"
#endif

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace dos {

// An 8.3 name as DOS keeps it in a directory entry: 8 base and 3 extension characters,
// blank-padded, upper case. "." and ".." are kept as they are.
constexpr size_t FieldNameSize = 11;

// A field as two words: its first 8 bytes, and its last 3 in the low bytes of the second,
// read in place (fields are read by the word wherever a directory's names are scanned).
inline void FieldWords(const char* field, uint64_t* head, uint64_t* tail) {
    static_assert(std::endian::native == std::endian::little);
    uint32_t last4;
    std::memcpy(head, field, 8);
    std::memcpy(&last4, field + FieldNameSize - 4, 4);
    *tail = last4 >> 8;
}

// The high bit of each byte of x that is not 0.
inline uint64_t NonZeroBytes(uint64_t x) {
    constexpr uint64_t Low7 = 0x7F7F7F7F7F7F7F7Full;
    return (((x & Low7) + Low7) | x) & ~Low7;
}

// The field form of one DOS path name (any case). A base longer than 8 or an extension
// longer than 3 characters is cut, as DOS cuts it; a trailing '.' is dropped. False for a name
// that is not a valid DOS name once cut (empty, a second dot, wildcards, a forbidden
// character); "." and ".." are accepted.
bool DosNameToField(std::string_view name, char field[FieldNameSize]);
// The field form of a name that is a valid 8.3 name as it stands (IsValidShortName); false,
// and field undefined, for any other.
bool ShortNameToField(std::string_view name, char field[FieldNameSize]);
// The same name cut to 8.3, with its case kept ("LongFileName.text" -> "LongFile.tex").
std::string CutToShortName(std::string_view name);

// The search template of a pattern name: '*' fills the rest of its field with '?', characters
// past a field's end are dropped, no '.' leaves the extension blank.
void PatternToTemplate(std::string_view pattern, char field[FieldNameSize]);
bool TemplateMatches(const char* tmpl, const char* field);

// "SONG    MOD" -> "SONG.MOD", as a string or written into name, returning its length.
constexpr size_t MaxShortNameSize = 12;
std::string FieldToName(const char* field);
size_t FieldToName(const char* field, char name[MaxShortNameSize]);

// Whether every byte is ASCII: a host name that is, is its own CP437 form.
bool IsAscii(std::string_view text);
// Converts a host name (UTF-8) to code page 437. Characters without a CP437 counterpart and
// bytes that are not UTF-8 become '_'; the result is false when that happened.
bool HostNameToCp437(std::string_view host, std::string* cp437);
// A DOS name (CP437 bytes) as a host name: ASCII as it is, 0x80-0xFF as UTF-8.
std::string Cp437NameToHost(std::string_view dosName);

// UTF-8, as host names and the terminal carry text: the bytes of a code point (at most 4)
// and the length of the sequence a lead byte starts (1 for ASCII, 0 for a byte that starts
// none).
size_t EncodeUtf8(char32_t cp, char bytes[4]);
size_t Utf8Length(uint8_t lead);

// The stem of the alias of a host name already converted to CP437: the first 6 characters
// of its base and 3 of its last extension, blank-padded, upper case, with leading dots,
// blanks and inner dots dropped and characters DOS forbids replaced by '_'.
constexpr size_t AliasStemSize = 9;
void AliasStem(std::string_view cp437, char stem[AliasStemSize]);
// The stem of a valid 8.3 name from its field form, in place.
void FieldToAliasStem(char field[FieldNameSize]);
// The field form of alias number n of a stem: BASE~N.EXT, the base shortened so that
// BASE~N has at most 8 characters. False when n needs more than 7 digits.
bool AliasField(const char stem[AliasStemSize], uint32_t n, char field[FieldNameSize]);

}  // namespace dos
