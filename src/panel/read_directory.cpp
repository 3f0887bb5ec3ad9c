// Reading the current directory into the entry table: the parent entry, the sorted
// subdirectories, then the sorted files that match the mask, with tags put back by name. The
// directory is noted as in use on its drive, so its path names it whenever the shell comes
// back to the drive.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <utility>

#include "dos/files.h"
#include "dos/find.h"
#include "panel/panel.h"
#include "panel/panel_text.h"
#include "tools/tools.h"

namespace {

constexpr uint8_t SearchAll = 63;  // read-only, hidden, system, volume, directory, archive
constexpr uint8_t PlainDirectory = 0x10;
constexpr uint8_t ArchivedVolumeLabel = 0x28;
constexpr int PathLineWidth = 77;  // columns 3..79, inside the header box

void EmptyTables() {
    EntryTable.Clear();
    for (auto& column : PageGrid)
        for (PageEntry& e : column) e = PageEntry{};
}

bool IsDotEntry(std::string_view name) {
    return name == "." || name == "..";
}

// The names of TagMemory, hashed once per read so that each file is looked up in a few
// compares rather than one per tagged name: TagMemory indexes, 0 for an empty bucket, in a
// power of two of buckets at least twice the names. With no name tagged, no file is hashed.
class TagIndex {
  public:
    TagIndex() {
        size_t buckets = 64;
        while (buckets < 2 * static_cast<size_t>(TagMemory.Last())) buckets *= 2;
        mask_ = buckets - 1;
        ready_ = slots_.TryResize(buckets, 0);
        if (!ready_) return;
        for (int32_t k = 1; k <= TagMemory.Last(); ++k) {
            if (TagMemory[k].Empty()) continue;
            size_t b = NameHash(TagMemory[k]);
            while (slots_[b] != 0) b = (b + 1) & mask_;
            slots_[b] = k;
            names_ = true;
        }
    }
    bool Holds(const ShortString<12>& name) const {
        if (!names_) return false;
        for (size_t b = NameHash(name); slots_[b] != 0; b = (b + 1) & mask_)
            if (TagMemory[slots_[b]] == name) return true;
        return false;
    }
    // Whether it had the memory for its buckets.
    bool Ready() const { return ready_; }

  private:
    size_t NameHash(std::string_view name) const {
        uint32_t h = 2166136261u;
        for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
        return h & mask_;
    }
    dos::PodArray<int32_t> slots_;
    size_t mask_;
    bool names_ = false;
    bool ready_ = false;
};

// Every match is examined, the first one too, so the first subdirectory of a root (where
// no "." entry comes first) is listed. Only the cheap exact-attribute test is made here:
// the host is not asked for sizes or permissions of names that are not kept. A table that
// cannot grow ends the pass, as a search that fails does.
int32_t ReadSubdirectories() {
    dos::SearchRec rec;
    int status = dos::FindFirst(EntryPath("*.*"), SearchAll, &rec);
    while (status == 0) {
        if (rec.AttrEquals(PlainDirectory) && !IsDotEntry(rec.NameView())) {
            DirEntry* entry = EntryTable.AddEmpty();
            if (!entry) break;
            entry->Name.Assign(rec.NameView());
            entry->Kind = 'D';
        }
        status = dos::FindNext(&rec);
    }
    return EntryTable.Last();
}

// Any match that is not a plain subdirectory or an archived volume label is a file entry;
// a subdirectory with further attribute bits thus comes out as a file of size 0. Sizes are
// left to FillSizeText, so only the files a page shows cost the host a stat.
int32_t ReadFiles() {
    const TagIndex tags;
    if (!tags.Ready()) return EntryTable.Last();
    dos::SearchRec rec;
    int status = dos::FindFirst(EntryPath(FileMask), SearchAll, &rec);
    while (status == 0) {
        if (!rec.AttrEquals(PlainDirectory) && !rec.AttrEquals(ArchivedVolumeLabel)) {
            DirEntry* entry = EntryTable.AddEmpty();
            if (!entry) break;
            entry->Name.Assign(rec.NameView());
            entry->Kind = 'N';
            entry->Tagged = tags.Holds(entry->Name) ? 1 : 0;
        }
        status = dos::FindNext(&rec);
    }
    return EntryTable.Last();
}

}  // namespace

void SwapEntries(int32_t a, int32_t b) {
    DirEntry t = EntryTable[a];
    EntryTable[a] = EntryTable[b];
    EntryTable[b] = t;
}

namespace {

// The character of a name at depth, 0 past its end.
uint8_t NameByte(const DirEntry& entry, size_t depth) {
    return depth < entry.Name.Length() ? static_cast<uint8_t>(entry.Name[depth]) : 0;
}

// A name as two words that compare as the name does in byte order: its first eight
// characters big-endian in High, the other four big-endian and then its length in Low, with
// 0 for each character past its end (the length tells a trailing NUL from the end).
struct NameKey {
    uint64_t High;
    uint64_t Low;
    bool operator<(const NameKey& other) const {
        return High != other.High ? High < other.High : Low < other.Low;
    }
};

static_assert(std::endian::native == std::endian::little);
static_assert(ShortString<12>::Capacity == 12);

// The name's 12 character places are read whole: those past its end are masked off.
NameKey KeyOf(const ShortString<12>& name) {
    const char* text = name.View().data();
    const size_t length = name.Length();
    uint64_t high;
    uint32_t rest;
    std::memcpy(&high, text, sizeof high);
    std::memcpy(&rest, text + 8, sizeof rest);
    high = __builtin_bswap64(high);
    rest = __builtin_bswap32(rest);
    if (length < 8) high = length ? high & ~uint64_t{0} << (64 - 8 * length) : 0;
    if (length < 12) rest = length > 8 ? rest & ~uint32_t{0} << (32 - 8 * (length - 8)) : 0;
    return {high, uint64_t{rest} << 8 | length};
}

bool InOrder(int32_t lo, int32_t hi) {
    NameKey key = KeyOf(EntryTable[lo].Name);
    for (int32_t i = lo; i < hi; ++i) {
        NameKey next = KeyOf(EntryTable[i + 1].Name);
        if (!(key < next)) return false;
        key = next;
    }
    return true;
}

// Up to this many entries are sorted by insertion.
constexpr int32_t InsertionCount = 16;

void InsertionSort(int32_t lo, int32_t hi) {
    for (int32_t i = lo + 1; i <= hi; ++i) {
        const DirEntry entry = EntryTable[i];
        const NameKey key = KeyOf(entry.Name);
        int32_t j = i;
        for (; j > lo && key < KeyOf(EntryTable[j - 1].Name); --j)
            EntryTable[j] = EntryTable[j - 1];
        EntryTable[j] = entry;
    }
}

// A bucket of this many entries or more is split by the next two characters at once, in
// 65,536 buckets: a folder of a million names takes one pass over the whole table fewer.
constexpr int32_t WideCount = 1 << 16;

// The next width characters of a name from depth as one number, the first one highest; 0 for
// each past its end.
template <size_t Width>
uint32_t DigitAt(const DirEntry& entry, size_t depth) {
    uint32_t digit = 0;
    for (size_t k = 0; k < Width; ++k) digit = digit << 8 | NameByte(entry, depth + k);
    return digit;
}

void SortByName(int32_t lo, int32_t hi, size_t depth);

// Sorts lo..hi, whose names agree in their first depth characters, by the width characters
// from there on and then by the rest: a most-significant-digit radix sort in place, each
// entry swapped straight into the bucket of its digit. sizes, next and end have room for
// every digit, and sizes holds 0 for each. A bucket whose digit ends in 0 holds the names
// that end there, which are all alike.
template <size_t Width>
void SortByDigit(int32_t lo, int32_t hi, size_t depth, int32_t* sizes, int32_t* next,
                 int32_t* end) {
    uint32_t low = ~uint32_t{0}, high = 0;  // only the buckets met are visited
    for (int32_t i = lo; i <= hi; ++i) {
        uint32_t d = DigitAt<Width>(EntryTable[i], depth);
        ++sizes[d];
        low = std::min(low, d);
        high = std::max(high, d);
    }
    for (uint32_t d = low, start = lo; d <= high; start += sizes[d++]) {
        next[d] = start;
        end[d] = start + sizes[d];
    }
    for (uint32_t d = low; d <= high; ++d) {
        while (next[d] < end[d]) {
            DirEntry entry = EntryTable[next[d]];
            for (uint32_t at; (at = DigitAt<Width>(entry, depth)) != d;)
                std::swap(entry, EntryTable[next[at]++]);
            EntryTable[next[d]++] = entry;
        }
    }
    for (uint32_t d = low, start = lo; d <= high; start += sizes[d++])
        if ((d & 0xFF) != 0 && sizes[d] > 1) SortByName(start, start + sizes[d] - 1, depth + Width);
}

// Names hold at most 12 characters, so the recursion is at most 13 deep, and its work grows
// as n log n at worst.
void SortByName(int32_t lo, int32_t hi, size_t depth) {
    if (hi - lo < InsertionCount) return InsertionSort(lo, hi);
    if (hi - lo + 1 >= WideCount) {
        constexpr size_t Digits = 1 << 16;
        dos::PodArray<int32_t> buckets;
        if (buckets.TryResize(3 * Digits, 0)) {
            int32_t* sizes = buckets.Data();
            return SortByDigit<2>(lo, hi, depth, sizes, sizes + Digits, sizes + 2 * Digits);
        }
    }
    int32_t sizes[256] = {}, next[256], end[256];
    SortByDigit<1>(lo, hi, depth, sizes, next, end);
}

}  // namespace

// The names of one directory are distinct, so every correct sort puts them in the one same
// order; a radix sort gets there in n log n at worst, where comparison by gaps can take the
// square of n.
void SortEntries(int32_t lo, int32_t hi) {
    if (InOrder(lo, hi)) return;  // as the host lists most folders
    SortByName(lo, hi, 0);
}

// Eight columns hold sizes up to 99999999 as digits; a larger size is shown in whole
// kilobytes, megabytes or gigabytes (rounded down), in the first unit whose figure fits
// seven digits and the letter.
ShortString<8> SizeToText(uint64_t size) {
    constexpr uint64_t MaxDigits = 99999999;
    constexpr uint64_t MaxScaled = 9999999;
    char text[24];
    if (size <= MaxDigits) {
        std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(size));
        return ShortString<8>(text);
    }
    uint64_t value = size / 1024;
    char unit = 'K';
    for (char next : {'M', 'G'}) {
        if (value <= MaxScaled) break;
        value /= 1024;
        unit = next;
    }
    std::snprintf(text, sizeof text, "%llu%c", static_cast<unsigned long long>(value), unit);
    return ShortString<8>(text);
}

ShortString<255 + 12> EntryPath(const ShortString<12>& name) {
    ShortString<255 + 12> path(CurrentDir);
    path.Append(name.View());
    return path;
}

// The size text of a file entry is made when its slot is drawn: a directory of a million
// files shows its first page after one stat per file shown, not per file listed.
PageEntry PageEntryOf(int32_t index) {
    PageEntry slot;
    static_cast<DirEntry&>(slot) = EntryTable[index];
    uint64_t size = 0;
    if (slot.Kind == 'N') {
        if (!dos::GetFileSize(EntryPath(slot.Name), &size)) size = 0;
        slot.SizeText = SizeToText(size);
    }
    return slot;
}

// A path longer than the header box is cut at its right edge, so the frame stays whole.
void WritePathLine() {
    WriteAt(3, 4, Blanks(PathLineWidth), PathLinePen);
    ShortString<PathLineWidth> line = CurrentDir + FileMask;
    WriteAt(3, 4, line, PathLinePen);
}

// A re-read shows the folder as it is now, also where another program's change would not
// show in the times of a cached read (FUSE, network file systems).
void ReadDirectory() {
    dos::ReadAfreshUnlessWatched(CurrentDir.View());
    EmptyTables();
    WritePathLine();
    NoteDirectoryInUse(CurrentDir);
    if (CurrentDir.Length() > 3) {
        if (DirEntry* parent = EntryTable.AddEmpty()) *parent = {ShortString<12>(".."), 'P', 0};
    }
    int32_t n = ReadSubdirectories();
    if (n > 0 && EntryTable[1].Kind == 'D' && n > 1) SortEntries(1, n);
    if (n > 0 && EntryTable[1].Kind == 'P' && n > 2) SortEntries(2, n);
    DirCount = n;
    n = ReadFiles();
    if (n > DirCount && n > 1) SortEntries(DirCount + 1, n);
    EntryCount = n;
    ClearPanel();
}
