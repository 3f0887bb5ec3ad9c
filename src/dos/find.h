// Directory search, as DOS's find first / find next. The pattern is a path whose last name
// may hold wildcards, matched as DOS does: name and extension as an 8- and a 3-character
// field padded with blanks, '*' fills the rest of its field with '?', '?' matches any
// character, the padding included ("*.*" matches every name, "*" and "A*." only names
// without an extension). Normal files always match; hidden, system and directory entries
// only when the attribute mask asks for them. A subdirectory's listing begins with "." and
// ".." (attribute 0x10), a root's has neither; the rest come in host byte order of names.
//
// One read of a host directory serves every search in it until the directory changes.
// Size and permissions are asked of the host only when a caller reads them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dos {

constexpr uint8_t AttrReadOnly = 0x01;
constexpr uint8_t AttrHidden = 0x02;
constexpr uint8_t AttrSystem = 0x04;
constexpr uint8_t AttrVolume = 0x08;
constexpr uint8_t AttrDirectory = 0x10;
constexpr uint8_t AttrArchive = 0x20;

struct DirListing;  // the runtime's cached read of one host directory
struct NamedEntry;  // one of its entries

// The search record (DOS's DTA). Filled by FindFirst, advanced by FindNext.
class SearchRec {
  public:
    SearchRec();
    ~SearchRec();
    SearchRec(const SearchRec&) = delete;
    SearchRec& operator=(const SearchRec&) = delete;

    const std::string& Name() const;    // DOS name of the current match (upper case 8.3)
    std::string_view NameView() const;  // the same, valid until the next FindNext
    uint8_t Attr() const;               // attribute byte (may ask the host: lazily)
    uint32_t Size() const;              // size in bytes, 0 for directories (lazily)
    // Attr() == attr, decided without asking the host when the known bits already differ
    // (the subdirectory pass tests for exactly 0x10 over every name).
    bool AttrEquals(uint8_t attr) const {
        if (attr_ < 0 && (attr & knownMask_) != knownBits_) return false;
        return Attr() == attr;
    }

  private:
    friend int FindFirst(std::string_view, uint8_t, SearchRec*);
    friend int FindNext(SearchRec*);
    void ReadAttributes() const;
    void NoteKnownBits(const NamedEntry& entry);
    void MakeName() const;
    std::shared_ptr<DirListing> listing_;
    size_t next_ = 0;    // next position to examine: 0 ".", 1 "..", 2 + i listing entry i
    long current_ = -1;  // listing index of the current match, -1 for "." / ".." or none
    // Made when asked for: a caller that tests attributes first need not have every name.
    mutable char name_[12] = {};
    mutable uint8_t nameSize_ = 0;
    mutable bool nameMade_ = true;
    mutable std::string nameString_;  // for Name()
    uint8_t mask_ = 0;
    char template_[11] = {};   // the pattern's name as 8 + 3 characters with '?' wildcards
    bool matchesAll_ = false;  // the template is all wildcards ("*.*")
    // The attribute bits of the current match that its listing already tells (knownMask_),
    // and their values: none for a link or a type the listing does not know.
    uint8_t knownMask_ = 0;
    uint8_t knownBits_ = 0;
    mutable int attr_ = -1;
    mutable int64_t size_ = -1;
};

// The next search in the directory dosDir ("C:\MUSIC\") reads it from the host again, unless
// its read is watched: a FUSE or network file system reports no change that another program
// makes, and the directory's times, which would tell it, may be cached there for a while. The
// names keep their DOS names. For a re-read of what the user sees.
void ReadAfreshUnlessWatched(std::string_view dosDir);

// Returns 0 and fills rec with the first match, or a DOS error: 18 when nothing matches,
// 3 when the path or drive does not exist (2 may be returned where DOS does; callers treat
// it like 18).
int FindFirst(std::string_view pattern, uint8_t attrMask, SearchRec* rec);
int FindNext(SearchRec* rec);

// DOS wildcard match of one DOS name against one pattern name (both as given, any case).
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace dos
