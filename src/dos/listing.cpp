// Reading host directories for DOS. A FAT directory holds each file's 8.3 name; a host
// directory holds long names, so each read gives every name its DOS name (naming.h). A DOS
// name stays with its file for the whole run, as a VFAT volume keeps a short name while the
// entry lives: a read of a directory that has changed names it against the read it replaces,
// so the names still there keep their DOS names, plain or alias, and only new names are named
// afresh. Otherwise erasing SONG.MOD would turn its case twin SONG~1.MOD into SONG.MOD, and
// erasing AB~1.MOD would turn AB~3.MOD into AB~2.MOD, and the next file the shell erases,
// moves or renames by its name (a tagged one) would be the wrong one. For the same reason an
// alias never changes its meaning: the names of host names that go, by the runtime's hand (an
// erase, the source of a rename or move) or another program's (found gone by a read), are
// retired, carried from read to read, and no new name takes one (naming.h), so a name still on
// the screen or in the tags names its file or nothing. The names of a read that leaves the
// cache, retired ones too, are remembered for this, within a bound.
//
// A read is cached and checked against the directory's inode and change times on each use.
// A read made in the same clock tick as the directory's last change cannot prove that later
// changes will show in those times, so it serves its own search only and is read again.
//
// The runtime's own changes (a file copied, moved, renamed or erased) are taken into the read
// in place, as a later read would name them: a new name gets its plain name when that is
// free, else the first free alias of its stem that is not retired, and the other names keep
// theirs. Such a read
// is always of the tick of the change; it serves until the clock moves on, so a run of
// changes within one tick costs no read, and another program's change in that tick shows at
// the first use after it.
#include "dos/internal/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "dos/faults.h"
#include "dos/find.h"
#include "dos/internal/dir_watch.h"
#include "dos/memory.h"

namespace dos {

namespace {

constexpr size_t CachedListings = 8;
// The names of directories out of the cache are remembered for up to this many directories
// and this many names in all (some 20 MB at most), besides those of the directories in use
// (DirectoryInUse), which are never forgotten while they are; past either bound the
// directories longest out of the cache are forgotten first, but the last one to leave always
// stays. A forgotten directory is named afresh when it is read again.
constexpr size_t RememberedDirectories = 64;
constexpr size_t RememberedNames = 500000;

bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The clock the host stamps changes with: it moves once a tick.
timespec CoarseNow() {
    timespec now;
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

// The reads whose directories are watched, for the reports of their watches. Never
// destroyed: cached reads leave it as they are destroyed, also at the program's end.
std::vector<DirListing*>& WatchedListings() {
    static auto* watched = new std::vector<DirListing*>;
    return *watched;
}

// The updates under way, for RecheckListingUpdates (a rename has two) and the reports.
std::vector<ListingUpdate*>& PendingUpdates() {
    static std::vector<ListingUpdate*> pending;
    return pending;
}

// The names the file services gave files of their own lately: fresh random names that no
// read lists while they stand, whose comings and goings are no change of a listing.
std::vector<std::string>& OwnPrivateNames() {
    static std::vector<std::string> names;
    return names;
}
constexpr size_t OwnPrivateNamesKept = 16;

bool IsOwnPrivateName(std::string_view name) {
    const auto& own = OwnPrivateNames();
    return std::find(own.begin(), own.end(), name) != own.end();
}

// Whether a reported change of a name is one of the runtime's own that an update left with
// the read; it is then taken off the list.
bool TakeOwnChange(DirListing* listing, std::string_view name, bool added) {
    auto& own = listing->OwnChangesToCome;
    for (auto it = own.begin(); it != own.end(); ++it) {
        if (it->first != name || it->second != added) continue;
        own.erase(it);
        return true;
    }
    return false;
}

// A report of a watch: a change of a name that an earlier update made is the read's own;
// any other goes to the update that holds the read, if one does (it may be the update's
// own), else it is another program's change and the read is stale. A name of the file
// services' own is no change.
void NoteReport(int watch, WatchedChange what, std::string_view name, bool added) {
    if (what == WatchedChange::Name && IsOwnPrivateName(name)) return;
    for (DirListing* listing : WatchedListings()) {
        if (what != WatchedChange::Lost && listing->Watch != watch) continue;
        if (what == WatchedChange::Name && TakeOwnChange(listing, name, added)) continue;
        ListingUpdate* holder = nullptr;
        for (ListingUpdate* update : PendingUpdates())
            if (update->Holds() == listing) holder = update;
        if (what == WatchedChange::Name && holder) {
            holder->Reported(name, added);
        } else {
            listing->ChangedElsewhere = true;
        }
    }
}

// The looks under way (OneLookAtReports), and whether the reports were taken in them since
// they began or since the program's last change of a directory.
int LooksUnderWay = 0;
bool ReportsTakenInLook = false;

void TakeReportedChanges() {
    ReadWatchedChanges(NoteReport);
    ReportsTakenInLook = LooksUnderWay > 0;
}

// What a lookup needs: the reports up to the look under way, if there is one.
void TakeReportsForLookup() {
    if (!ReportsTakenInLook) TakeReportedChanges();
}

// Whether a directory's times, looked at in the tick `now`, cannot prove that a later change
// will show in them. Times of an earlier tick can: a later change gets a later tick. Times of
// this tick cannot, however fine: a file system may stamp a later change of the same tick
// with the times the directory already has (on tmpfs, removing the entry made last in the
// tick leaves the directory's times as they were).
bool RacyTimes(const struct stat& st, const timespec& now) {
    return !Before(st.st_mtim, now) || !Before(st.st_ctim, now);
}

// Position of the first entry whose host name is not before name.
size_t HostNamePosition(const DirListing& listing, std::string_view name) {
    size_t lo = 0, hi = listing.Count();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (std::string_view(listing.HostName(mid)) < name) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// While a read is sorted, an entry's Dos holds the first bytes of its host name, NUL padded,
// and this bit of its Flags tells that they are the whole name.
constexpr size_t SortKeySize = FieldNameSize;
constexpr uint8_t NameInSortKey = 0x20;

// The low bits of an entry's Flags: the host's type and whether the name begins with '.'.
uint8_t HostFlags(unsigned char hostType, std::string_view name) {
    return static_cast<uint8_t>((hostType & HostTypeBits) | (name[0] == '.' ? HiddenNameBit : 0));
}

// Room for the host's directory records of one read call. The listing calls getdents64
// itself: a large folder then costs a few calls instead of one per 32 KB, and no copy of
// each record into a DIR's own buffer. Only the pages a folder fills are ever touched.
alignas(8) char DirectoryRecords[256 << 10];

// False (errno ENOMEM) when the read has no room for the name.
bool TakeName(DirListing* listing, const char* name, unsigned char hostType) {
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) return true;
    size_t length = std::strlen(name);
    ListEntry entry{static_cast<uint32_t>(listing->Names.Size()), {}, HostFlags(hostType, name)};
    std::memcpy(entry.Dos, name, std::min(length, SortKeySize));
    if (length <= SortKeySize) entry.Flags |= NameInSortKey;
    return listing->Names.TryAppend(name, length + 1) && listing->Entries.TryPush(entry);
}

bool ReadNames(DirListing* listing) {
    ssize_t got;  // the descriptor is the read's own, opened for it
    while ((got = getdents64(listing->Fd, DirectoryRecords, sizeof DirectoryRecords)) > 0) {
        for (ssize_t at = 0; at < got;) {
            const auto* record = reinterpret_cast<const dirent64*>(DirectoryRecords + at);
            if (!TakeName(listing, record->d_name, record->d_type)) return false;
            at += record->d_reclen;
        }
    }
    int error = got < 0 ? errno : 0;
    listing->Names.ShrinkToFit();
    listing->Entries.ShrinkToFit();
    errno = error;
    return error == 0;
}

// The byte of a host name at depth (0 at its end). Names sit in the names block in the order
// the host listed them, so the sort would reach for each at random: it finds the bytes from
// keyAt on in the entry's sort key instead.
uint8_t NameByte(const char* names, const ListEntry& e, size_t depth, size_t keyAt) {
    size_t inKey = depth - keyAt;
    return static_cast<uint8_t>(inKey < SortKeySize ? e.Dos[inKey] : names[e.HostName + depth]);
}

// Puts the bytes of each host name from depth on in its entry's sort key, NUL padded, for a
// sort that has gone past the bytes the keys held: each name is met once here, where each
// byte past the key would meet it twice. The entries become ones whose keys do not hold the
// whole name (only the one whose name ends at depth did, and its key is now empty).
void RefillSortKeys(ListEntry* entries, size_t count, const char* names, size_t depth) {
    constexpr size_t Ahead = 16;
    for (size_t i = 0; i < count; ++i) {
        if (i + Ahead < count) __builtin_prefetch(names + entries[i + Ahead].HostName + depth);
        ListEntry& e = entries[i];
        const char* rest = names + e.HostName + depth;
        std::memset(e.Dos, 0, SortKeySize);
        std::memcpy(e.Dos, rest, strnlen(rest, SortKeySize));
        e.Flags &= static_cast<uint8_t>(~NameInSortKey);
    }
}

// The bytes of an entry's sort key (of its name from keyAt on) from depth on, as one number
// whose lowest byte is the byte at depth.
unsigned __int128 KeyFrom(const ListEntry& e, size_t depth, size_t keyAt) {
    uint64_t head, tail;
    FieldWords(e.Dos, &head, &tail);
    return ((static_cast<unsigned __int128>(tail) << 64) | head) >> (8 * (depth - keyAt));
}

// How many bytes from depth on, up to the end of the sort keys, every name of the entries
// shares with the first (at least 1 when they all share the byte at depth, which is then not
// the end of a name). Only the keys are read, a whole key at a time: a prefix that goes on
// past them is found in the keys filled anew.
size_t SharedPrefix(const ListEntry* entries, size_t count, size_t depth, size_t keyAt) {
    const unsigned __int128 first = KeyFrom(entries[0], depth, keyAt);
    unsigned __int128 differs = 0;
    for (size_t i = 1; i < count; ++i) differs |= KeyFrom(entries[i], depth, keyAt) ^ first;
    auto byteOf = [](unsigned __int128 key, size_t at) {
        return static_cast<uint8_t>(key >> (8 * at));
    };
    size_t shared = 0, inKey = keyAt + SortKeySize - depth;
    while (shared < inKey && byteOf(differs, shared) == 0 && byteOf(first, shared) != 0) ++shared;
    return shared;
}

// Whether a's host name comes before b's, both agreeing in their first depth bytes. The sort
// keys (of the bytes from keyAt on) compare as two big-endian words, which agree wherever the
// names do; past the keys, only names longer than them are left to compare.
bool NameBefore(const char* names, const ListEntry& a, const ListEntry& b, size_t depth,
                size_t keyAt) {
    if (depth < keyAt + SortKeySize) {
        uint64_t aHead, aTail, bHead, bTail;
        FieldWords(a.Dos, &aHead, &aTail);
        FieldWords(b.Dos, &bHead, &bTail);
        if (aHead != bHead) return __builtin_bswap64(aHead) < __builtin_bswap64(bHead);
        if (aTail != bTail)
            return __builtin_bswap32(static_cast<uint32_t>(aTail)) <
                   __builtin_bswap32(static_cast<uint32_t>(bTail));
        bool aWhole = a.Flags & NameInSortKey, bWhole = b.Flags & NameInSortKey;
        if (aWhole || bWhole) return aWhole && !bWhole;  // a prefix comes first
        depth = keyAt + SortKeySize;
    }
    return std::strcmp(names + a.HostName + depth, names + b.HostName + depth) < 0;
}

// Moves each entry from `from` to its bucket of the byte at depth in `to`, bucket b beginning
// at next[b]: one pass of plain copies, where chains of swaps in place would wait, swap by
// swap, for the entry each one brings.
void Distribute(const ListEntry* from, ListEntry* to, size_t count, size_t* next, const char* names,
                size_t depth, size_t keyAt) {
    for (size_t i = 0; i < count; ++i) to[next[NameByte(names, from[i], depth, keyAt)]++] = from[i];
}

// Up to this many entries are sorted by comparing names.
constexpr size_t SmallCount = 16;

// Room for a read's entries while they are sorted. A large one is mapped apart from the heap
// so that it goes back to the host whole once the sort is done; a small one comes from the
// heap, whose memory is used again and again. Where the host has no memory to give, Data()
// is null (errno ENOMEM) and the read fails.
class SortScratch {
  public:
    explicit SortScratch(size_t count) : bytes_(count * sizeof(ListEntry)) {
        if (count <= SmallCount) return;
        if (faults::AllocationFails()) {
            errno = ENOMEM;
            return;
        }
        if (bytes_ < MappedBytes) {
            data_ = static_cast<ListEntry*>(std::malloc(bytes_));
            if (!data_) errno = ENOMEM;
            return;
        }
        void* block =
            mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block != MAP_FAILED) data_ = static_cast<ListEntry*>(block);
        mapped_ = data_ != nullptr;
    }
    ~SortScratch() {
        if (mapped_) {
            munmap(data_, bytes_);
        } else {
            std::free(data_);
        }
    }
    SortScratch(const SortScratch&) = delete;
    SortScratch& operator=(const SortScratch&) = delete;
    // Whether there is the room the sort needs (a few entries need none).
    bool Ready(size_t count) const { return count <= SmallCount || data_; }
    ListEntry* Data() const { return data_; }

  private:
    static constexpr size_t MappedBytes = 64 << 10;  // below the size malloc maps itself
    size_t bytes_;
    ListEntry* data_ = nullptr;
    bool mapped_ = false;
};

// Where a sort's entries lie: at `at`, with `spare` the same room in the other block, and
// whether `at` is the block they are to end in.
struct SortPlace {
    ListEntry* at;
    ListEntry* spare;
    bool home;
    SortPlace Part(size_t start) const { return {at + start, spare + start, home}; }
    // Puts count entries from `at` on where they are to end.
    void SendHome(size_t count) const {
        if (!home) std::memcpy(spare, at, count * sizeof(ListEntry));
    }
};

// Sorts count entries whose names agree in their first depth bytes, by the bytes from there
// on: a most-significant-byte radix sort between the entries and a scratch block of the same
// size, each pass moving the entries from one to the other, so that no pass copies them back;
// each part ends in the entries' own block. The entries' sort keys hold the bytes of their
// names from keyAt on; past them the keys are filled anew. The largest bucket is sorted by the
// loop, the others by recursion, so recursion stays shallower than log2 of the count. Only the
// buckets from the lowest byte met to the highest are visited: names of digits fill ten of
// the 256.
void SortByHostName(SortPlace place, size_t count, const char* names, size_t depth, size_t keyAt) {
    while (count > SmallCount) {
        if (depth >= keyAt + SortKeySize) {
            RefillSortKeys(place.at, count, names, depth);
            keyAt = depth;
        }
        size_t sizes[256] = {};
        size_t lo = 255, hi = 0;
        for (size_t i = 0; i < count; ++i) {
            uint8_t b = NameByte(names, place.at[i], depth, keyAt);
            ++sizes[b];
            lo = std::min<size_t>(lo, b);
            hi = std::max<size_t>(hi, b);
        }
        if (lo == hi) {
            depth += SharedPrefix(place.at, count, depth, keyAt);  // long names share one
            continue;
        }
        size_t next[256];
        for (size_t b = lo, start = 0; b <= hi; start += sizes[b++]) next[b] = start;
        Distribute(place.at, place.spare, count, next, names, depth, keyAt);
        place = {place.spare, place.at, !place.home};
        // Bucket 0 holds a name that ends here: there is at most one.
        size_t largest = std::max<size_t>(lo, 1);
        for (size_t b = largest + 1; b <= hi; ++b)
            if (sizes[b] > sizes[largest]) largest = b;
        size_t largestStart = 0;
        for (size_t b = lo, start = 0; b <= hi; start += sizes[b++]) {
            if (b == largest) {
                largestStart = start;
            } else if (b > 0 && sizes[b] > 1) {
                SortByHostName(place.Part(start), sizes[b], names, depth + 1, keyAt);
            } else {
                place.Part(start).SendHome(sizes[b]);
            }
        }
        place = place.Part(largestStart);
        count = sizes[largest];
        ++depth;
    }
    std::sort(place.at, place.at + count,
              [names, depth, keyAt](const ListEntry& a, const ListEntry& b) {
                  return NameBefore(names, a, b, depth, keyAt);
              });
    place.SendHome(count);
}

// The length of a name its sort key holds whole: up to its first NUL, found a word at a time.
size_t WholeKeyLength(const char key[SortKeySize]) {
    constexpr uint64_t HighBits = 0x8080808080808080ull;
    constexpr uint64_t PastTail = ~((uint64_t{1} << (8 * (SortKeySize - 8))) - 1);
    uint64_t head, tail;
    FieldWords(key, &head, &tail);
    if (uint64_t ends = ~NonZeroBytes(head) & HighBits) return std::countr_zero(ends) / 8;
    if (uint64_t ends = ~NonZeroBytes(tail | PastTail) & HighBits)
        return 8 + std::countr_zero(ends) / 8;
    return SortKeySize;
}

// Each entry's own form of its DOS name (naming.h) in place of its sort key. A name the key
// holds whole is taken from there; the others are now met out of the order they lie in, so
// each is asked of the memory a few entries ahead.
void OwnDosNames(DirListing* listing) {
    constexpr size_t Ahead = 16;
    std::string cp437;
    size_t count = listing->Count();
    for (size_t i = 0; i < count; ++i) {
        if (i + Ahead < count && !(listing->Entries[i + Ahead].Flags & NameInSortKey))
            __builtin_prefetch(listing->HostName(i + Ahead));
        ListEntry& entry = listing->Entries[i];
        if (!(entry.Flags & NameInSortKey)) {
            OwnDosName(listing->HostName(i), &entry, &cp437);
            continue;
        }
        entry.Flags &= static_cast<uint8_t>(~NameInSortKey);
        char key[SortKeySize];
        std::memcpy(key, entry.Dos, SortKeySize);  // the own form is written over it
        OwnDosName(std::string_view(key, WholeKeyLength(key)), &entry, &cp437);
    }
}

// The names of directories whose reads have left the cache, most recent first: host names
// and DOS names only, without the directory kept open.
std::vector<std::unique_ptr<DirListing>>& Remembered() {
    static std::vector<std::unique_ptr<DirListing>> remembered;
    return remembered;
}

std::unique_ptr<DirListing> TakeRememberedNames(dev_t dev, ino_t ino) {
    auto& remembered = Remembered();
    for (size_t i = 0; i < remembered.size(); ++i) {
        if (remembered[i]->Dev != dev || remembered[i]->Ino != ino) continue;
        std::unique_ptr<DirListing> found = std::move(remembered[i]);
        remembered.erase(remembered.begin() + static_cast<long>(i));
        return found;
    }
    return nullptr;
}

size_t NamesHeld(const DirListing& listing) {
    return listing.Count() + listing.Retired.Entries.Size();
}

// Keeps the names of a read that leaves the cache for the directory's next read, where there
// is the memory for them (else a directory not in use is named afresh when it is read again;
// the names of one in use are memory the run cannot go without).
void RememberNames(const DirListing& listing) {
    auto kept = std::make_unique<DirListing>();
    kept->HostDir = listing.HostDir;
    kept->Dev = listing.Dev;
    kept->Ino = listing.Ino;
    TakeRememberedNames(listing.Dev, listing.Ino);  // an older copy of the same directory
    if (!kept->Entries.TryAppend(listing.Entries.Data(), listing.Count()) ||
        !kept->Names.TryAppend(listing.Names.Data(), listing.Names.Size())) {
        if (DirectoryInUse(listing.HostDir)) EndForLackOfMemory();
        return;
    }
    kept->Retired.CopyFrom(listing.Retired);
    auto& remembered = Remembered();
    remembered.insert(remembered.begin(), std::move(kept));
    size_t directories = 0, names = 0;
    for (const auto& r : remembered) {
        if (DirectoryInUse(r->HostDir)) continue;
        ++directories;
        names += NamesHeld(*r);
    }
    for (size_t i = remembered.size();
         i-- > 1 && (directories > RememberedDirectories || names > RememberedNames);) {
        if (DirectoryInUse(remembered[i]->HostDir)) continue;
        --directories;
        names -= NamesHeld(*remembered[i]);
        remembered.erase(remembered.begin() + static_cast<long>(i));
    }
}

// Reads a directory. earlier is the read it replaces, if that is at hand; the names that it
// (or the remembered names of the directory) had keep their DOS names. Null (errno set) when
// the directory cannot be read, ENOMEM where the host has not the memory for its names.
std::shared_ptr<DirListing> ReadListing(const std::string& hostDir, const DirListing* earlier) {
    auto listing = std::make_shared<DirListing>();
    listing->HostDir = hostDir;
    timespec now = CoarseNow();
    listing->Fd = open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing->Fd < 0) return nullptr;
    // Watched before its names are read, so that no change after the read goes unreported;
    // what was reported before belongs to the reads there already.
    TakeReportedChanges();
    listing->Watch = WatchDirectory(listing->Fd);
    if (listing->Watch >= 0) WatchedListings().push_back(listing.get());
    struct stat st;
    if (fstat(listing->Fd, &st) != 0) return nullptr;
    listing->Dev = st.st_dev;
    listing->Ino = st.st_ino;
    listing->Modified = st.st_mtim;
    listing->Changed = st.st_ctim;
    listing->Racy = listing->Watch < 0 && RacyTimes(st, now);
    listing->Tick = now;
    listing->Checked = now;
    if (!ReadNames(listing.get())) return nullptr;
    {
        SortScratch scratch(listing->Count());
        if (!scratch.Ready(listing->Count())) return nullptr;
        SortByHostName({listing->Entries.Data(), scratch.Data(), true}, listing->Count(),
                       listing->Names.Data(), 0, 0);
    }
    OwnDosNames(listing.get());
    std::unique_ptr<DirListing> remembered = TakeRememberedNames(st.st_dev, st.st_ino);
    if (!earlier || earlier->Dev != st.st_dev || earlier->Ino != st.st_ino)
        earlier = remembered.get();
    std::span<const ListEntry> earlierEntries;
    if (earlier) {
        earlierEntries = {earlier->Entries.Data(), earlier->Count()};
        listing->Retired.CopyFrom(earlier->Retired);
    }
    if (!GiveDosNames({listing->Entries.Data(), listing->Count()}, listing->Names.Data(),
                      earlierEntries, earlier ? earlier->Names.Data() : nullptr, &listing->Retired,
                      &listing->Index))
        return nullptr;
    return listing;
}

bool SameTimesAsDirectory(const DirListing& listing) {
    struct stat st;
    return stat(listing.HostDir.c_str(), &st) == 0 && st.st_dev == listing.Dev &&
           st.st_ino == listing.Ino && SameTime(st.st_mtim, listing.Modified) &&
           SameTime(st.st_ctim, listing.Changed);
}

bool PathLeadsToIt(const DirListing& listing) {
    struct stat st;
    return stat(listing.HostDir.c_str(), &st) == 0 && st.st_dev == listing.Dev &&
           st.st_ino == listing.Ino;
}

bool InItsTick(const DirListing& listing) {
    return SameTime(CoarseNow(), listing.Tick);
}

bool StillCurrent(DirListing& listing) {
    if (listing.Watch >= 0) {
        TakeReportsForLookup();
        if (listing.ChangedElsewhere) return false;
        timespec now = CoarseNow();
        if (SameTime(listing.Checked, now)) return true;
        if (!PathLeadsToIt(listing)) return false;
        listing.Checked = now;
        return true;
    }
    if (listing.Racy && !(listing.UpdatedInPlace && InItsTick(listing))) return false;
    return SameTimesAsDirectory(listing);
}

// The next use reads the directory again (keeping the names of this read).
void MarkStale(DirListing* listing) {
    listing->ChangedElsewhere = true;
    listing->Racy = true;
    listing->UpdatedInPlace = false;
    listing->Tick = {};
}

// A read brought up to date in place takes the directory's times after the change, and is
// trusted for the tick of the change. A watched read needs no times.
void Restamp(DirListing* listing) {
    if (listing->Watch >= 0) return;
    timespec now = CoarseNow();
    struct stat st;
    if (stat(listing->HostDir.c_str(), &st) != 0 || st.st_dev != listing->Dev ||
        st.st_ino != listing->Ino) {
        MarkStale(listing);
        return;
    }
    listing->Modified = st.st_mtim;
    listing->Changed = st.st_ctim;
    listing->Racy = listing->Watch < 0 && RacyTimes(st, now);
    listing->Tick = now;
    listing->Checked = now;
    listing->UpdatedInPlace = true;
}

// Takes the entries the runtime removed out of a listing that no search is using, and
// indexes the rest at their new places; false (the index lost) when there is no memory for
// the index. Their names were retired as they went.
bool DropGoneEntries(DirListing* listing) {
    size_t kept = 0;
    for (size_t i = 0; i < listing->Count(); ++i)
        if (!IsGone(listing->Entries[i])) listing->Entries[kept++] = listing->Entries[i];
    listing->Entries.Resize(kept, {});  // fewer: no memory is asked for
    listing->Gone = 0;
    return listing->Index.Rebuild(listing->Entries.Data(), kept);
}

// Most recently used first.
std::vector<std::shared_ptr<DirListing>>& Cache() {
    static std::vector<std::shared_ptr<DirListing>> cache;
    return cache;
}

}  // namespace

DirListing::~DirListing() {
    if (Watch >= 0) {
        auto& watched = WatchedListings();
        watched.erase(std::find(watched.begin(), watched.end(), this));
        bool shared = false;  // one directory under two paths has one watch
        for (const DirListing* other : watched) shared = shared || other->Watch == Watch;
        if (!shared) UnwatchDirectory(Watch);
    }
    if (Fd >= 0) close(Fd);
}

long DirListing::FindDos(const char* field) const {
    return Index.Find(Entries.Data(), field);
}

long DirListing::FindHost(std::string_view name) const {
    size_t i = HostNamePosition(*this, name);
    return i < Count() && HostName(i) == name && !IsGone(Entries[i]) ? static_cast<long>(i) : -1;
}

bool DirListing::IsDirectory(size_t i) const {
    uint8_t type = HostType(Entries[i]);
    if (type != DT_LNK && type != DT_UNKNOWN) return type == DT_DIR;
    struct stat st;
    return fstatat(Fd, HostName(i), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

void DirListing::ReadAttributes(size_t i, uint8_t* attr, uint32_t* size) const {
    if (HostType(Entries[i]) == DT_DIR) {
        *attr = IsHiddenName(Entries[i]) ? AttrDirectory | AttrHidden : AttrDirectory;
        *size = 0;
        return;
    }
    uint64_t bytes = 0;
    if (!HostEntryAttributes(Fd, HostName(i), attr, &bytes)) {
        *attr = IsHiddenName(Entries[i]) ? AttrHidden : 0;  // gone since the read
        bytes = 0;
    }
    *size = static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX));
}

std::string JoinHost(const std::string& dir, std::string_view name) {
    std::string path = dir;
    if (path.back() != '/') path += '/';
    path += name;
    return path;
}

bool HostEntryAttributes(int dirFd, const char* path, uint8_t* attr, uint64_t* size) {
    struct stat st;
    bool broken = false;
    if (fstatat(dirFd, path, &st, 0) != 0) {
        if (fstatat(dirFd, path, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
        broken = true;
    }
    uint8_t a = 0;
    uint64_t bytes = 0;
    if (!broken && S_ISDIR(st.st_mode)) {
        a = AttrDirectory;
    } else if (!broken) {
        if (S_ISREG(st.st_mode)) {
            a = AttrArchive;
            bytes = static_cast<uint64_t>(st.st_size);
        }
        if (!(st.st_mode & S_IWUSR)) a |= AttrReadOnly;
    }
    const char* base = std::strrchr(path, '/');
    if ((base ? base + 1 : path)[0] == '.') a |= AttrHidden;
    *attr = a;
    *size = bytes;
    return true;
}

std::shared_ptr<DirListing> ListDirectory(const std::string& hostDir) {
    auto& cache = Cache();
    std::shared_ptr<DirListing> stale;
    for (size_t i = 0; i < cache.size(); ++i) {
        if (cache[i]->HostDir != hostDir) continue;
        std::shared_ptr<DirListing> found = cache[i];
        cache.erase(cache.begin() + static_cast<long>(i));
        if (!StillCurrent(*found)) {
            stale = found;
            break;
        }
        cache.insert(cache.begin(), found);
        return found;
    }
    std::shared_ptr<DirListing> listing = ReadListing(hostDir, stale.get());
    if (stale && (!listing || listing->Dev != stale->Dev || listing->Ino != stale->Ino))
        RememberNames(*stale);  // another directory now has this path
    if (!listing) return nullptr;
    cache.insert(cache.begin(), listing);
    if (cache.size() > CachedListings) {
        RememberNames(*cache.back());
        cache.pop_back();
    }
    return listing;
}

ListingUpdate::ListingUpdate(const std::string& hostDir) {
    PendingUpdates().push_back(this);
    for (const std::shared_ptr<DirListing>& cached : Cache()) {
        if (cached->HostDir != hostDir) continue;
        // A watched read is taken unless another program's change was reported. A racy read
        // is as good as a read made now while its tick lasts: a change of another program's
        // before ours is then no older than the tick. Whether the directory is as read is
        // checked just before the change (RecheckListingUpdates). A report that is not taken
        // here goes to this update at its end, which drops the read unless it is the update's.
        if (cached->Watch >= 0) {
            TakeReportsForLookup();
            if (cached->ChangedElsewhere) return;
        } else if (cached->Racy && !InItsTick(*cached)) {
            return;
        }
        // A search in progress holds the read too: it is never changed under the search.
        if (cached.use_count() == 1) {
            listing_ = cached;
        } else {
            MarkStale(cached.get());
        }
        break;
    }
    // One directory under two paths (a link, drives that overlap) in one change, as the two
    // ends of a rename: each read would take only its half of the change.
    for (ListingUpdate* other : PendingUpdates()) {
        if (other == this || !listing_ || !other->listing_) continue;
        if (other->listing_->Dev == listing_->Dev && other->listing_->Ino == listing_->Ino) {
            other->Drop();
            Drop();
        }
    }
}

ListingUpdate::~ListingUpdate() {
    if (noted_ && listing_ && listing_->Watch >= 0) HandOverOwnChanges();
    if (!noted_) Drop();
    auto& pending = PendingUpdates();
    pending.erase(std::find(pending.begin(), pending.end(), this));
}

void RecheckListingUpdates() {
    // A watched read's reports are taken at the end of its update, which sees them all; the
    // change to come is taken by the next lookup.
    ReportsTakenInLook = false;
    for (ListingUpdate* update : PendingUpdates())
        if (update->listing_ && update->listing_->Watch < 0 &&
            !SameTimesAsDirectory(*update->listing_))
            update->Drop();
}

void ListingUpdate::Reported(std::string_view hostName, bool added) {
    reported_.emplace_back(std::string(hostName), added ? Kind::Added : Kind::Removed);
}

void ListingUpdate::Expect(std::string_view hostName, Kind kind) {
    expected_.emplace_back(std::string(hostName), kind);
}

// The reports taken while the update held the read must be of its own changes; those not
// reported yet are left with the read, which takes their reports as its own when they are
// read, at the next lookup. A name replaced may go and come back any number of times, which
// no list of changes to come can tell from another program's: its reports are read now.
void ListingUpdate::HandOverOwnChanges() {
    bool replaced = std::any_of(expected_.begin(), expected_.end(),
                                [](const auto& e) { return e.second == Kind::Replaced; });
    if (replaced) TakeReportedChanges();
    if (!ReportsAreOwnChanges()) return Drop();
    if (replaced) return;  // every report of the update's changes is in by now
    for (auto& [name, kind] : expected_)
        listing_->OwnChangesToCome.emplace_back(std::move(name), kind == Kind::Added);
}

// Each reported change must be one of the update's own, each of those reported once; a name
// replaced may have gone and come back.
bool ListingUpdate::ReportsAreOwnChanges() {
    for (const auto& report : reported_) {
        auto own = std::find_if(expected_.begin(), expected_.end(), [&](const auto& e) {
            return e.first == report.first &&
                   (e.second == report.second || e.second == Kind::Replaced);
        });
        if (own == expected_.end()) return false;
        if (own->second != Kind::Replaced) expected_.erase(own);
    }
    return true;
}

void ListingUpdate::Drop() {
    if (listing_) MarkStale(listing_.get());
    listing_.reset();
}

void ListingUpdate::Added(std::string_view hostName, uint8_t hostType) {
    noted_ = true;
    if (!listing_) return;
    Expect(hostName, Kind::Added);
    DirListing& listing = *listing_;
    if (hostName.empty()) return Drop();
    size_t at = HostNamePosition(listing, hostName);
    bool back = at < listing.Count() && listing.HostName(at) == hostName;
    if (back && !IsGone(listing.Entries[at])) return Drop();  // it is there already
    uint32_t nameAt =
        back ? listing.Entries[at].HostName : static_cast<uint32_t>(listing.Names.Size());
    ListEntry entry{nameAt, {}, HostFlags(hostType, hostName)};
    std::string cp437;
    OwnDosName(hostName, &entry, &cp437);
    if (!GiveNewDosName(&entry, hostName, listing.Entries.Data(), listing.Index, listing.Retired))
        return Drop();
    if (back) {
        listing.Entries[at] = entry;
        --listing.Gone;
        listing.Index.Add(listing.Entries.Data(), static_cast<uint32_t>(at));
    } else {
        // Without the memory for the new entry the read is dropped, to be made again.
        if (!listing.Names.TryAppend(hostName.data(), hostName.size()) ||
            !listing.Names.TryPush('\0') || !listing.Entries.TryInsert(at, entry) ||
            !listing.Index.Inserted(listing.Entries.Data(), listing.Count(), at))
            return Drop();
    }
    Restamp(&listing);
}

void ListingUpdate::SameNames(std::string_view hostName) {
    noted_ = true;
    if (!listing_) return;
    Expect(hostName, Kind::Replaced);
    Restamp(listing_.get());
}

void ListingUpdate::Removed(std::string_view hostName) {
    noted_ = true;
    if (!listing_) return;
    Expect(hostName, Kind::Removed);
    DirListing& listing = *listing_;
    long i = listing.FindHost(hostName);
    if (i < 0) return Drop();
    ListEntry& entry = listing.Entries[static_cast<size_t>(i)];
    listing.Index.Remove(listing.Entries.Data(), static_cast<size_t>(i));
    listing.Retired.Retire(hostName, entry.Dos);
    std::memset(entry.Dos, ' ', FieldNameSize);
    entry.Flags = GoneBit;
    if (++listing.Gone * 2 > listing.Count() && !DropGoneEntries(&listing)) return Drop();
    Restamp(&listing);
}

OneLookAtReports::OneLookAtReports() {
    if (LooksUnderWay++ == 0) ReportsTakenInLook = false;
}

OneLookAtReports::~OneLookAtReports() {
    if (--LooksUnderWay == 0) ReportsTakenInLook = false;
}

void NoteOwnPrivateName(std::string_view hostName) {
    auto& own = OwnPrivateNames();
    if (own.size() == OwnPrivateNamesKept) own.erase(own.begin());
    own.emplace_back(hostName);
}

void ReadAgainUnlessWatched(const std::string& hostDir) {
    for (const std::shared_ptr<DirListing>& cached : Cache())
        if (cached->HostDir == hostDir && cached->Watch < 0) MarkStale(cached.get());
}

void ForgetListings() {
    Cache().clear();
    Remembered().clear();
}

}  // namespace dos
