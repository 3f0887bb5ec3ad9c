// The shell's fixed-capacity string: it holds at most N characters, and storing a longer
// value keeps its first N characters, so every truncation rule of the shell lives here.
// Concatenation gives a ShortString<255>, the longest string the shell keeps; a path is
// joined with JoinPath, which refuses to cut.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

template <size_t N>
class ShortString {
  public:
    static constexpr size_t Capacity = N;

    ShortString() = default;
    ShortString(std::string_view s) { Assign(s); }
    ShortString(const char* s) { Assign(std::string_view(s)); }
    ShortString(const std::string& s) { Assign(std::string_view(s)); }
    template <size_t M>
    ShortString(const ShortString<M>& s) {
        Assign(s.View());
    }

    void Assign(std::string_view s) {
        size_t count = s.size() < N ? s.size() : N;
        // An empty view may carry no data pointer at all, which memcpy must not be given.
        if (count) std::memcpy(data_, s.data(), count);
        length_ = static_cast<LengthType>(count);
        Terminate();
    }

    // The bound tells the compiler what the narrow length field cannot: it never exceeds N.
    std::string_view View() const { return std::string_view(data_, length_ < N ? length_ : N); }
    operator std::string_view() const { return View(); }
    std::string Str() const { return std::string(View()); }

    size_t Length() const { return length_; }
    bool Empty() const { return length_ == 0; }
    // 0-based character access; the caller keeps i < Length().
    char operator[](size_t i) const { return data_[i]; }
    char& operator[](size_t i) { return data_[i]; }
    bool EndsWith(char c) const { return length_ && data_[length_ - 1] == c; }
    bool Contains(char c) const { return View().find(c) != std::string_view::npos; }

    void Clear() { Assign({}); }
    // Appends what fits; the rest is dropped.
    void Append(char c) {
        if (length_ < N) {
            data_[length_++] = c;
            Terminate();
        }
    }
    void Append(std::string_view s) {
        for (char c : s) Append(c);
    }
    void DeleteLast() {
        if (length_) {
            --length_;
            Terminate();
        }
    }
    void Truncate(size_t length) {
        if (length < length_) {
            length_ = static_cast<LengthType>(length);
            Terminate();
        }
    }

    bool operator==(const ShortString& other) const { return View() == other.View(); }
    bool operator==(std::string_view other) const { return View() == other; }
    bool operator==(const char* other) const { return View() == std::string_view(other); }
    bool operator==(const std::string& other) const { return View() == std::string_view(other); }
    // Byte order: characters compare as unsigned codes, a prefix is smaller.
    std::strong_ordering operator<=>(std::string_view other) const {
        int c = View().compare(other);
        return c < 0 ? std::strong_ordering::less
                     : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
    }

  private:
    // A NUL after the characters while there is room for one, so a character read one past
    // the end of a short string is NUL.
    void Terminate() {
        if (length_ < N) data_[length_] = '\0';
    }
    // As small as the capacity allows: the panel holds one name per entry of a folder.
    using LengthType = std::conditional_t<(N < 256), uint8_t, uint16_t>;
    LengthType length_ = 0;
    char data_[N] = {};
};

// A path is never cut: a cut one names another place. Puts the parts one after the other into
// *out when the whole fits in it; when it would not, answers false and leaves *out as it was.
template <size_t N, typename... Parts>
bool JoinPath(ShortString<N>* out, const Parts&... parts) {
    const std::string_view views[] = {std::string_view(parts)...};
    size_t length = 0;
    for (std::string_view part : views) length += part.size();
    if (length > N) return false;
    ShortString<N> joined;
    for (std::string_view part : views) joined.Append(part);
    *out = joined;
    return true;
}

template <size_t N>
ShortString<255> operator+(const ShortString<N>& a, std::string_view b) {
    ShortString<255> r(a.View());
    r.Append(b);
    return r;
}
template <size_t N>
ShortString<255> operator+(std::string_view a, const ShortString<N>& b) {
    ShortString<255> r(a);
    r.Append(b.View());
    return r;
}
template <size_t N, size_t M>
ShortString<255> operator+(const ShortString<N>& a, const ShortString<M>& b) {
    ShortString<255> r(a.View());
    r.Append(b.View());
    return r;
}
template <size_t N>
ShortString<255> operator+(const ShortString<N>& a, char c) {
    ShortString<255> r(a.View());
    r.Append(c);
    return r;
}
