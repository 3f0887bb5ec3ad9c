// Host text: what the program takes from the host and gives it as text (its arguments, its
// configuration file, the lines it prints) is the host's, UTF-8 in a UTF-8 locale, while the
// program's own strings are code page 437, as DOS's are. The conversions happen here, at
// that boundary: arguments map to CP437 as host names do, a text file is read as UTF-8 only
// when all of it is, and a printed line is valid text for the locale in which no byte can be
// taken by the terminal for a control sequence.
#include "dos/host_text.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>

#include "dos/internal/names.h"
#include "dos/paths.h"

namespace dos {

namespace {

// Checks UTF-8 a byte at a time, strictly (no overlong forms, no surrogates, nothing above
// U+10FFFF), as HostNameToCp437 decodes it.
class Utf8Check {
  public:
    bool Take(uint8_t b) {
        if (pending_ == 0) {
            pending_ = Utf8Length(b);
            if (pending_ == 0) return false;
            --pending_;
            low_ = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
            high_ = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
            return true;
        }
        if (b < low_ || b > high_) return false;
        --pending_;
        low_ = 0x80;
        high_ = 0xBF;
        return true;
    }
    bool Complete() const { return pending_ == 0; }

  private:
    size_t pending_ = 0;
    uint8_t low_ = 0x80, high_ = 0xBF;
};

// The length of the valid UTF-8 character at the front of text; 0 when there is none.
size_t Utf8CharLength(std::string_view text) {
    Utf8Check check;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!check.Take(static_cast<uint8_t>(text[i]))) return 0;
        if (check.Complete()) return i + 1;
    }
    return 0;
}

// A C1 control, U+0080 to U+009F, in UTF-8.
bool IsC1Control(std::string_view utf8Char) {
    return utf8Char.size() == 2 && static_cast<uint8_t>(utf8Char[0]) == 0xC2 &&
           static_cast<uint8_t>(utf8Char[1]) < 0xA0;
}

bool LocaleIsUtf8() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

}  // namespace

std::string HostTextToCp437(std::string_view host) {
    std::string cp437;
    HostNameToCp437(host, &cp437);
    return cp437;
}

std::string Cp437ToPrintable(std::string_view text, bool utf8) {
    std::string out;
    char bytes[4];
    for (char c : text) {
        uint8_t ch = static_cast<uint8_t>(c);
        if (utf8) {
            out.append(bytes, EncodeUtf8(Cp437ToUnicode(ch), bytes));
        } else {
            out += ch >= 0x20 && ch < 0x7F ? c : '?';
        }
    }
    return out;
}

std::string Cp437ToPrintable(std::string_view text) {
    static const bool utf8 = LocaleIsUtf8();
    return Cp437ToPrintable(text, utf8);
}

std::string HostTextToPrintable(std::string_view host, bool utf8) {
    if (!utf8) return Cp437ToPrintable(host, false);
    std::string out;
    while (!host.empty()) {
        size_t length = Utf8CharLength(host);
        std::string_view character = host.substr(0, length == 0 ? 1 : length);
        const uint8_t first = static_cast<uint8_t>(character[0]);
        const bool printable = length > 1 ? !IsC1Control(character) : first >= 0x20 && first < 0x7F;
        out += printable ? std::string(character) : Cp437ToPrintable(character, true);
        host.remove_prefix(character.size());
    }
    return out;
}

std::string HostTextToPrintable(std::string_view host) {
    static const bool utf8 = LocaleIsUtf8();
    return HostTextToPrintable(host, utf8);
}

bool TextFileIsUtf8(std::string_view dosPath) {
    std::string host;
    bool exists = false;
    if (ResolveHostPath(dosPath, &host, &exists) != 0 || !exists) return false;
    return HostTextFileIsUtf8(host);
}

bool HostTextFileIsUtf8(const std::string& hostPath) {
    // Only a regular file is read: a named pipe could keep the reader waiting.
    int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        fd = -1;
    }
    FILE* file = fd < 0 ? nullptr : fdopen(fd, "rb");
    if (!file) {
        if (fd >= 0) close(fd);
        return false;
    }
    Utf8Check check;
    bool valid = true;
    for (int c; valid && (c = std::getc(file)) != EOF && c != 0x1A;)
        valid = check.Take(static_cast<uint8_t>(c));
    std::fclose(file);
    return valid && check.Complete();
}

}  // namespace dos
