// DOS names. DOS keeps a name as an 8-character base and a 3-character extension, blank
// padded and upper case, and compares a search pattern with it field by field; longer names
// are cut silently. Names are code page 437 bytes. Host names that do not fit get an alias
// BASE~N.EXT the way a VFAT volume shows long names to DOS: dots at the start, blanks and all
// dots but the last dropped, characters DOS forbids replaced by '_', the base cut to 6
// characters (fewer once N has more digits) and the extension to 3.
#include "dos/internal/names.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "dos/paths.h"

namespace dos {

namespace {

constexpr size_t BaseSize = 8;
constexpr size_t ExtSize = 3;
constexpr size_t StemBaseSize = 6;

// Per byte: its upper-case form in code page 437, and whether a DOS name may hold it.
// Besides blanks and control characters, '*' and '?' are the wildcards; the other forbidden
// characters end or separate names on a DOS command line or in a path. Letters with no
// upper-case form in the code page stay as they are. Neither part of an 8.3 name holds a dot
// (NotInPart): only the one between them. An alias holds the upper-case form of a character,
// or '_' for one DOS forbids (InAlias).
struct NameCharTable {
    char Upper[256] = {};
    bool Forbidden[256] = {};
    uint8_t NotInPart[256] = {};
    char InAlias[256] = {};
    constexpr NameCharTable() {
        for (int c = 0; c < 256; ++c) Upper[c] = static_cast<char>(c);
        for (int c = 'a'; c <= 'z'; ++c) Upper[c] = static_cast<char>(c - 'a' + 'A');
        constexpr uint8_t Pairs[][2] = {
            {0x81, 0x9A},  // u with diaeresis
            {0x82, 0x90},  // e with acute
            {0x84, 0x8E},  // a with diaeresis
            {0x86, 0x8F},  // a with ring
            {0x87, 0x80},  // c with cedilla
            {0x91, 0x92},  // ae
            {0x94, 0x99},  // o with diaeresis
            {0xA4, 0xA5},  // n with tilde
        };
        for (const auto& pair : Pairs) Upper[pair[0]] = static_cast<char>(pair[1]);
        for (int c = 0; c <= 0x20; ++c) Forbidden[c] = true;
        for (char c : std::string_view("\"*+,/:;<=>?\\|"))
            Forbidden[static_cast<uint8_t>(c)] = true;
        for (int c = 0; c < 256; ++c) {
            NotInPart[c] = Forbidden[c] || c == '.';
            InAlias[c] = Forbidden[c] ? '_' : Upper[c];
        }
    }
};
constexpr NameCharTable NameChars;

bool IsForbiddenNameChar(uint8_t c) {
    return NameChars.Forbidden[c];
}

bool IsDotName(std::string_view name) {
    return name == "." || name == "..";
}

// Decodes one UTF-8 sequence at *i (strictly: no overlong forms, no surrogates). On failure
// *i moves past the first byte only, so every bad byte counts once.
bool NextCodePoint(std::string_view s, size_t* i, char32_t* cp) {
    uint8_t lead = static_cast<uint8_t>(s[*i]);
    size_t length = Utf8Length(lead);
    if (length == 0 || *i + length > s.size()) {
        ++*i;
        return false;
    }
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        uint8_t next = static_cast<uint8_t>(s[*i + k]);
        if ((next & 0xC0) != 0x80) {
            ++*i;
            return false;
        }
        value = (value << 6) | (next & 0x3F);
    }
    static constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < Smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++*i;
        return false;
    }
    *i += length;
    *cp = value;
    return true;
}

// One character of an alias: upper case, or '_' for one DOS forbids.
char AliasChar(char c) {
    return NameChars.InAlias[static_cast<uint8_t>(c)];
}

}  // namespace

char UpperCp437(char c) {
    return NameChars.Upper[static_cast<uint8_t>(c)];
}

// One pass over the name, which ends at once for a name too long to be 8.3: every name of a
// directory is tried.
bool ShortNameToField(std::string_view name, char field[FieldNameSize]) {
    if (name.empty() || name.size() > BaseSize + 1 + ExtSize) return false;
    std::memset(field, ' ', FieldNameSize);
    // A second dot is as forbidden as the other characters.
    uint8_t bad = 0;
    auto take = [&](size_t from, size_t to) {
        auto c = static_cast<uint8_t>(name[from]);
        bad |= NameChars.NotInPart[c];
        field[to] = NameChars.Upper[c];
    };
    size_t base = 0;
    for (; base < name.size() && name[base] != '.'; ++base) {
        if (base == BaseSize) return false;
        take(base, base);
    }
    if (base == 0) return false;
    if (base == name.size()) return bad == 0;
    size_t extSize = name.size() - base - 1;
    if (extSize == 0 || extSize > ExtSize) return false;
    for (size_t i = 0; i < extSize; ++i) take(base + 1 + i, BaseSize + i);
    return bad == 0;
}

bool IsValidShortName(std::string_view name) {
    char field[FieldNameSize];
    return ShortNameToField(name, field);
}

bool IsDosNameChar(uint8_t c) {
    return !IsForbiddenNameChar(c);
}

std::string CutToShortName(std::string_view name) {
    if (IsDotName(name)) return std::string(name);
    size_t dot = name.find('.');
    std::string cut(name.substr(0, std::min(dot, BaseSize)));
    if (dot != std::string_view::npos && dot + 1 < name.size()) {
        cut += '.';
        cut += name.substr(dot + 1, ExtSize);
    }
    return cut;
}

bool DosNameToField(std::string_view name, char field[FieldNameSize]) {
    if (IsDotName(name)) {
        std::memset(field, ' ', FieldNameSize);
        std::memcpy(field, name.data(), name.size());
        return true;
    }
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);  // "README." is README
    return name.find('.') == name.rfind('.') && ShortNameToField(CutToShortName(name), field);
}

void PatternToTemplate(std::string_view pattern, char field[FieldNameSize]) {
    std::memset(field, ' ', FieldNameSize);
    if (IsDotName(pattern)) {
        std::memcpy(field, pattern.data(), pattern.size());
        return;
    }
    size_t i = 0;
    auto fill = [&](size_t start, size_t size) {
        for (size_t pos = start; i < pattern.size() && pattern[i] != '.'; ++i) {
            if (pattern[i] == '*') {
                std::memset(field + pos, '?', start + size - pos);
                pos = start + size;
            } else if (pos < start + size) {
                field[pos++] = UpperCp437(pattern[i]);
            }
        }
    };
    fill(0, BaseSize);
    if (i < pattern.size()) {
        ++i;  // the '.'
        fill(BaseSize, ExtSize);
    }
}

namespace {

// Whether every byte of the template's word is '?' or the field's byte.
bool WordMatches(uint64_t tmpl, uint64_t field) {
    constexpr uint64_t Wildcards = 0x3F3F3F3F3F3F3F3Full;  // '?' in every byte
    return (NonZeroBytes(tmpl ^ field) & NonZeroBytes(tmpl ^ Wildcards)) == 0;
}

}  // namespace

// Eight and three bytes at a time: every search tests each name of the directory.
bool TemplateMatches(const char* tmpl, const char* field) {
    uint64_t tmplHead, tmplTail, fieldHead, fieldTail;
    FieldWords(tmpl, &tmplHead, &tmplTail);
    FieldWords(field, &fieldHead, &fieldTail);
    return WordMatches(tmplHead, fieldHead) && WordMatches(tmplTail, fieldTail);
}

namespace {

// How many of the first `size` bytes of word (little-endian) remain once the blanks at their
// end are dropped.
size_t UnblankedSize(uint64_t word, size_t size) {
    constexpr uint64_t Blanks = 0x2020202020202020ull;
    uint64_t other = (word ^ Blanks) & (~uint64_t{0} >> (64 - 8 * size));
    return other ? 8 - static_cast<size_t>(__builtin_clzll(other)) / 8 : 0;
}

}  // namespace

// Every name a search finds is made here: the base and the extension are copied whole, in
// copies of a fixed size, and the blanks after each are then left out of the length.
size_t FieldToName(const char* field, char name[MaxShortNameSize]) {
    static_assert(std::endian::native == std::endian::little);
    static_assert(BaseSize == 8 && ExtSize == 3 && MaxShortNameSize == BaseSize + 1 + ExtSize);
    uint64_t base;
    uint32_t ext = 0;
    std::memcpy(&base, field, BaseSize);
    std::memcpy(&ext, field + BaseSize, ExtSize);
    const size_t baseEnd = UnblankedSize(base, BaseSize);
    const size_t extEnd = UnblankedSize(ext, ExtSize);
    std::memcpy(name, field, BaseSize);
    if (extEnd == 0) return baseEnd;
    name[baseEnd] = '.';
    std::memcpy(name + baseEnd + 1, field + BaseSize, ExtSize);
    return baseEnd + 1 + extEnd;
}

std::string FieldToName(const char* field) {
    char name[MaxShortNameSize];
    return std::string(name, FieldToName(field, name));
}

// Eight bytes at a time: every name of a directory is tested.
bool IsAscii(std::string_view text) {
    constexpr uint64_t HighBits = 0x8080808080808080ull;
    uint64_t all = 0;
    size_t i = 0;
    for (uint64_t word; i + 8 <= text.size(); i += 8) {
        std::memcpy(&word, text.data() + i, 8);
        all |= word;
    }
    for (; i < text.size(); ++i) all |= static_cast<uint8_t>(text[i]);
    return (all & HighBits) == 0;
}

bool HostNameToCp437(std::string_view host, std::string* cp437) {
    if (IsAscii(host)) {
        cp437->assign(host);
        return true;
    }
    cp437->clear();
    bool exact = true;
    for (size_t i = 0; i < host.size();) {
        char32_t cp;
        uint8_t ch;
        // A CP437 byte below 0x80 stands for ASCII in a name, never for a screen glyph.
        if (NextCodePoint(host, &i, &cp) && UnicodeToCp437(cp, &ch) && (cp < 0x80) == (ch < 0x80)) {
            *cp437 += static_cast<char>(ch);
        } else {
            *cp437 += '_';
            exact = false;
        }
    }
    return exact;
}

std::string Cp437NameToHost(std::string_view dosName) {
    std::string host;
    char bytes[4];
    for (char c : dosName)
        host.append(bytes, EncodeUtf8(Cp437ToUnicodeInName(static_cast<uint8_t>(c)), bytes));
    return host;
}

size_t EncodeUtf8(char32_t cp, char bytes[4]) {
    if (cp < 0x80) {
        bytes[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
        bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
        bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
    bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

size_t Utf8Length(uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

void AliasStem(std::string_view cp437, char stem[AliasStemSize]) {
    std::memset(stem, ' ', AliasStemSize);
    auto dropped = [](char c) { return c == '.' || c == ' '; };
    size_t first = 0, last = cp437.size();
    while (first < last && dropped(cp437[first])) ++first;
    while (last > first && dropped(cp437[last - 1])) --last;
    std::string_view name = cp437.substr(first, last - first);
    size_t dot = name.rfind('.');
    // Only the first characters of each part are kept, so the rest of a long name is not read.
    auto take = [&](std::string_view part, size_t at, size_t size) {
        size_t n = 0;
        for (char c : part) {
            if (dropped(c)) continue;
            stem[at + n] = AliasChar(c);
            if (++n == size) break;
        }
        return n;
    };
    if (take(name.substr(0, dot), 0, StemBaseSize) == 0)
        stem[0] = '_';  // nothing usable before the extension
    if (dot != std::string_view::npos) take(name.substr(dot + 1), StemBaseSize, ExtSize);
}

void FieldToAliasStem(char field[FieldNameSize]) {
    std::memmove(field + StemBaseSize, field + BaseSize, ExtSize);
}

bool AliasField(const char stem[AliasStemSize], uint32_t n, char field[FieldNameSize]) {
    char digits[10];
    size_t count = 0;
    for (; n > 0 || count == 0; n /= 10) digits[count++] = static_cast<char>('0' + n % 10);
    if (count + 1 > BaseSize) return false;
    size_t base = StemBaseSize;
    while (base > 0 && stem[base - 1] == ' ') --base;
    base = std::min(base, BaseSize - count - 1);
    std::memset(field, ' ', FieldNameSize);
    std::memcpy(field, stem, base);
    field[base] = '~';
    for (size_t i = 0; i < count; ++i) field[base + 1 + i] = digits[count - 1 - i];
    std::memcpy(field + BaseSize, stem + StemBaseSize, ExtSize);
    return true;
}

}  // namespace dos
