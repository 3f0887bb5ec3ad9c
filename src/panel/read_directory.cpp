// Reading the current directory into the entry table: the parent entry, the sorted
// subdirectories, then the sorted files that match the mask, with tags put back by name.
#include <cstdio>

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
    for (DirEntry& e : EntryTable) e = DirEntry{};
    for (auto& column : PageGrid)
        for (DirEntry& e : column) e = DirEntry{};
}

bool IsDotEntry(const std::string& name) {
    return name == "." || name == "..";
}

// The names of all 1400 tag memory slots, hashed once per read so that each file is
// looked up in a few compares rather than 1400. Slot numbers, 0 for an empty bucket.
struct TagIndex {
    static constexpr int Buckets = 2048;  // a power of two above 1400
    int16_t Slot[Buckets];
};

uint32_t NameHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

void BuildTagIndex(TagIndex& index) {
    for (int16_t& slot : index.Slot) slot = 0;
    for (int16_t k = 1; k <= MaxEntries; ++k) {
        if (TagMemory[k].Empty()) continue;
        uint32_t b = NameHash(TagMemory[k]) & (TagIndex::Buckets - 1);
        while (index.Slot[b] != 0) b = (b + 1) & (TagIndex::Buckets - 1);
        index.Slot[b] = k;
    }
}

bool IsInTagMemory(const TagIndex& index, const ShortString<12>& name) {
    for (uint32_t b = NameHash(name) & (TagIndex::Buckets - 1); index.Slot[b] != 0;
         b = (b + 1) & (TagIndex::Buckets - 1))
        if (TagMemory[index.Slot[b]] == name) return true;
    return false;
}

// Every match is examined, the first one too, so the first subdirectory of a root (where
// no "." entry comes first) is listed. Only the cheap exact-attribute test is made here:
// the host is not asked for sizes or permissions of names that are not kept.
int16_t ReadSubdirectories(int16_t n) {
    dos::SearchRec rec;
    int status = dos::FindFirst(EntryPath("*.*"), SearchAll, &rec);
    while (status == 0 && n < MaxEntries) {
        if (!IsDotEntry(rec.Name()) && rec.AttrEquals(PlainDirectory)) {
            ++n;
            EntryTable[n].Name = rec.Name();
            EntryTable[n].Kind = 'D';
        }
        status = dos::FindNext(&rec);
    }
    return n;
}

// Any match that is not a plain subdirectory or an archived volume label is a file entry;
// a subdirectory with further attribute bits thus comes out as a file of size 0. Sizes are
// left to FillSizeText, so only the files a page shows cost the host a stat.
int16_t ReadFiles(int16_t n) {
    TagIndex tags;
    BuildTagIndex(tags);
    dos::SearchRec rec;
    int status = dos::FindFirst(EntryPath(FileMask), SearchAll, &rec);
    while (status == 0 && n < MaxEntries) {
        if (!rec.AttrEquals(PlainDirectory) && !rec.AttrEquals(ArchivedVolumeLabel)) {
            ++n;
            DirEntry& e = EntryTable[n];
            e.Name = rec.Name();
            e.Kind = 'N';
            e.Tagged = IsInTagMemory(tags, e.Name) ? 1 : 0;
        }
        status = dos::FindNext(&rec);
    }
    return n;
}

}  // namespace

void SwapEntries(int16_t a, int16_t b) {
    DirEntry t = EntryTable[a];
    EntryTable[a] = EntryTable[b];
    EntryTable[b] = t;
}

// Shell's method with a halving gap that starts at Hi div 2 + Lo. Every comparison is of
// j and j + Gap with Lo <= j and j + Gap <= i <= Hi, so the sort stays inside Lo..Hi; a
// gap wider than the range just makes its pass compare nothing.
void SortEntries(int16_t lo, int16_t hi) {
    int gap = hi / 2 + lo;
    while (gap > 0) {
        for (int i = gap + 1; i <= hi; ++i) {
            int j = i - gap;
            while (j >= lo) {
                if (EntryTable[j].Name >= EntryTable[j + gap].Name.View()) {
                    SwapEntries(static_cast<int16_t>(j), static_cast<int16_t>(j + gap));
                    j -= gap;
                } else {
                    break;
                }
            }
        }
        gap /= 2;
    }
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

// The size text of a file entry is made when its slot is first drawn: a directory of
// hundreds of files shows its first page after one stat per file shown, not per file listed.
void FillSizeText(int16_t index) {
    DirEntry& e = EntryTable[index];
    if (e.Kind != 'N' || !e.SizeText.Empty()) return;
    uint64_t size = 0;
    if (!dos::GetFileSize(EntryPath(e.Name), &size)) size = 0;
    e.SizeText = SizeToText(size);
}

// A path longer than the header box is cut at its right edge, so the frame stays whole.
void WritePathLine() {
    WriteAt(3, 4, Blanks(PathLineWidth), 12, 0);
    ShortString<PathLineWidth> line = CurrentDir + FileMask;
    WriteAt(3, 4, line, 12, 0);
}

void ReadDirectory() {
    EmptyTables();
    WritePathLine();
    int16_t n = 0;
    if (CurrentDir.Length() > 3) {
        EntryTable[1].Name = "..";
        EntryTable[1].Kind = 'P';
        n = 1;
    }
    n = ReadSubdirectories(n);
    if (EntryTable[1].Kind == 'D' && n > 1) SortEntries(1, n);
    if (EntryTable[1].Kind == 'P' && n > 2) SortEntries(2, n);
    DirCount = n;
    n = ReadFiles(n);
    if (n > DirCount && n > 1) SortEntries(static_cast<int16_t>(DirCount + 1), n);
    EntryCount = n;
    ClearPanel();
}
