// Reading host directories for DOS. A FAT directory holds each file's 8.3 name; a host
// directory holds long names, so each read gives every name its DOS name: a host name that
// is a valid 8.3 name (ignoring case) and not taken by an earlier name in byte order keeps
// itself in upper case; every other name gets the first free alias BASE~N.EXT of its stem.
// Names are handled in host byte order, so the first read of a directory gives DOS names that
// are a function of the set of host names: the same set always gives the same names. Of two
// case twins (Song.mod, SONG.MOD) the first in byte order (SONG.MOD) keeps the plain name and
// the other gets an alias.
//
// A VFAT volume stores each alias when the file is made, so a file keeps its alias when
// another name of its stem goes away. A read of a directory that has changed does the same:
// names that were there before keep the aliases they had (but a valid 8.3 name whose case
// twin has gone is itself again), and only new names are numbered afresh. Otherwise erasing
// AB~1.MOD would turn the file AB~3.MOD into AB~2.MOD, and the next file the shell erases, moves or
// renames by its name would be the wrong one. The aliases of a read that leaves the cache are
// remembered for this.
//
// A read is cached and checked against the directory's inode and change times on each use.
// A read made in the same clock tick as the directory's last change cannot prove that later
// changes will show in those times, so it serves its own search only and is read again.
//
// The runtime's own changes (a file copied, moved, renamed or erased) are taken into the read
// in place, as a later read would name them: a new valid 8.3 name is itself, any other name
// gets the first free alias of its stem, and the other names keep theirs. Such a read is
// always of the tick of the change; it serves until the clock moves on, so a run of changes
// within one tick costs no read, and another program's change in that tick shows at the
// first use after it.
#include "dos/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "dos/find.h"

namespace dos {

namespace {

constexpr size_t CachedListings = 8;
// Directories out of the cache whose aliases are remembered.
constexpr size_t RememberedAliasListings = 32;

uint32_t Fnv1a(const char* bytes, size_t count) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < count; ++i) h = (h ^ static_cast<uint8_t>(bytes[i])) * 16777619u;
    return h;
}

// Remembers, per alias stem, the next number to try. Every number below it is taken (names
// are only ever added while naming runs), so the cache changes how fast the first free
// number is found, never which one it is; a stem pushed out just starts again from 1.
class AliasNumbers {
  public:
    uint32_t& For(const char* stem) {
        Slot& slot = slots_[Fnv1a(stem, AliasStemSize) % SlotCount];
        if (std::memcmp(slot.Stem, stem, AliasStemSize) != 0) {
            std::memcpy(slot.Stem, stem, AliasStemSize);
            slot.Next = 1;
        }
        return slot.Next;
    }

  private:
    static constexpr size_t SlotCount = 4093;
    struct Slot {
        char Stem[AliasStemSize] = {};
        uint32_t Next = 1;
    };
    Slot slots_[SlotCount];
};

uint32_t HashField(const char* field) {
    return Fnv1a(field, FieldNameSize);
}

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

// Whether a directory's times, looked at in the tick `now`, cannot prove that a later change
// will show in them. Times of an earlier tick can: a later change gets a later tick. Times of
// this tick cannot, however fine: a file system may stamp a later change of the same tick
// with the times the directory already has (on tmpfs, removing the entry made last in the
// tick leaves the directory's times as they were).
bool RacyTimes(const struct stat& st, const timespec& now) {
    return !Before(st.st_mtim, now) || !Before(st.st_ctim, now);
}

// The open hash of DOS names, with linear probing. Sized once for every entry at a load of
// at most 3/4, so it never grows and never fills.
void ClearIndex(DirListing* listing) {
    size_t slots = listing->Count() + listing->Count() / 3 + 16;
    listing->Index.Resize(0, 0);
    listing->Index.Resize(slots, 0);
}

// The home slot of a field: the hash scaled to the table's size (no power of two needed).
size_t HomeSlot(const char* field, size_t slots) {
    return static_cast<size_t>((static_cast<uint64_t>(HashField(field)) * slots) >> 32);
}

void AddToIndex(DirListing* listing, uint32_t entry) {
    size_t slots = listing->Index.Size();
    size_t slot = HomeSlot(listing->Entries[entry].Dos, slots);
    while (listing->Index[slot] != 0) slot = slot + 1 == slots ? 0 : slot + 1;
    listing->Index[slot] = entry + 1;
}

// After entries came or went: every entry that has a DOS name, at their new positions.
void RebuildIndex(DirListing* listing) {
    ClearIndex(listing);
    for (size_t i = 0; i < listing->Count(); ++i)
        if (listing->Entries[i].Dos[0] != ' ') AddToIndex(listing, static_cast<uint32_t>(i));
}

// Makes room in the index for an entry inserted at position at: the entries from there on
// move up one place. Rebuilt instead once the index would pass three-quarter load.
void IndexInsertion(DirListing* listing, size_t at) {
    size_t slots = listing->Index.Size();
    if (listing->Count() * 4 > slots * 3) {
        RebuildIndex(listing);
        return;
    }
    for (size_t slot = 0; slot < slots; ++slot)
        if (listing->Index[slot] > at) ++listing->Index[slot];
    if (listing->Entries[at].Dos[0] != ' ') AddToIndex(listing, static_cast<uint32_t>(at));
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

// An entry's own DOS name, before any other name is known: its field form when the host
// name is a valid 8.3 name, else its alias stem (and NeedsAlias). Made while the name is
// fresh in the cache; the passes after the sort then read entries only.
void NameEntry(std::string_view hostName, ListEntry* e, std::string* cp437) {
    if (!HostNameToCp437(hostName, cp437) || !ShortNameToField(*cp437, e->Dos)) {
        AliasStem(*cp437, e->Dos);
        e->Flags |= ListEntry::NeedsAlias;
    }
}

bool ReadNames(DirListing* listing) {
    int fd = dup(listing->Fd);
    DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
    if (!dir) {
        if (fd >= 0) close(fd);
        return false;
    }
    std::string cp437;
    errno = 0;
    while (const dirent* d = readdir(dir)) {
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        size_t length = std::strlen(name);
        uint8_t flags =
            (d->d_type & ListEntry::TypeBits) | (name[0] == '.' ? ListEntry::HiddenName : 0);
        ListEntry entry{static_cast<uint32_t>(listing->Names.Size()), {}, flags};
        NameEntry(std::string_view(name, length), &entry, &cp437);
        listing->Names.Append(name, length + 1);
        listing->Entries.Push(entry);
    }
    int error = errno;
    closedir(dir);
    listing->Names.ShrinkToFit();
    listing->Entries.ShrinkToFit();
    errno = error;
    return error == 0;
}

uint8_t NameByte(const char* names, const ListEntry& e, size_t depth) {
    return static_cast<uint8_t>(names[e.HostName + depth]);
}

// How many bytes from depth on every name of the entries shares with the first (at least 1
// when they all share the byte at depth, which is then not the end of a name).
size_t SharedPrefix(const ListEntry* entries, size_t count, const char* names, size_t depth) {
    const char* first = names + entries[0].HostName + depth;
    size_t shared = std::strlen(first);
    for (size_t i = 1; i < count && shared > 0; ++i) {
        const char* name = names + entries[i].HostName + depth;
        size_t n = 0;
        while (n < shared && name[n] == first[n]) ++n;
        shared = n;
    }
    return shared;
}

// Sorts entries whose names agree in their first depth bytes, by the bytes from there on:
// a most-significant-byte radix sort in place (the listing of a large directory is sorted
// without a second copy of it). The largest bucket is sorted by the loop, the others by
// recursion, so recursion stays shallower than log2 of the count.
void SortByHostName(ListEntry* entries, size_t count, const char* names, size_t depth) {
    constexpr size_t SmallCount = 16;
    while (count > SmallCount) {
        size_t sizes[256] = {};
        for (size_t i = 0; i < count; ++i) ++sizes[NameByte(names, entries[i], depth)];
        if (sizes[NameByte(names, entries[0], depth)] == count) {
            depth += SharedPrefix(entries, count, names, depth);  // long names often share one
            continue;
        }
        size_t next[256];
        for (size_t b = 0, start = 0; b < 256; start += sizes[b++]) next[b] = start;
        for (size_t b = 0, end = 0; b < 256; ++b) {
            end += sizes[b];
            while (next[b] < end) {
                ListEntry moving = entries[next[b]];
                uint8_t home = NameByte(names, moving, depth);
                while (home != b) {
                    std::swap(moving, entries[next[home]++]);
                    home = NameByte(names, moving, depth);
                }
                entries[next[b]++] = moving;
            }
        }
        // Bucket 0 holds a name that ends here: there is at most one.
        size_t largest = 1;
        for (size_t b = 2; b < 256; ++b)
            if (sizes[b] > sizes[largest]) largest = b;
        for (size_t b = 1, start = sizes[0]; b < 256; start += sizes[b++])
            if (b != largest && sizes[b] > 1)
                SortByHostName(entries + start, sizes[b], names, depth + 1);
        size_t largestStart = 0;
        for (size_t b = 0; b < largest; ++b) largestStart += sizes[b];
        entries += largestStart;
        count = sizes[largest];
        ++depth;
    }
    std::sort(entries, entries + count, [names, depth](const ListEntry& a, const ListEntry& b) {
        return std::strcmp(names + a.HostName + depth, names + b.HostName + depth) < 0;
    });
}

// The first alias of stem from number *n on that no entry of the listing has, in field;
// *n is left at its number. False when the numbers ran out.
bool FreeAlias(const DirListing& listing, const char* stem, uint32_t* n, char* field) {
    while (AliasField(stem, *n, field) && listing.FindDos(field) >= 0) ++*n;
    return AliasField(stem, *n, field);
}

// Names waiting for an alias that the earlier read of the directory gave one keep it, while no
// name holds it. Both reads are in host byte order, so one pass over the two finds them.
// Returns how many were kept.
size_t KeepEarlierAliases(DirListing* listing, const DirListing& earlier) {
    size_t kept = 0;
    size_t j = 0;
    for (size_t i = 0; i < listing->Count(); ++i) {
        const char* name = listing->HostName(i);
        while (j < earlier.Count() && std::strcmp(earlier.HostName(j), name) < 0) ++j;
        if (j == earlier.Count()) break;
        const ListEntry& before = earlier.Entries[j];
        ListEntry& e = listing->Entries[i];
        if (!(e.Flags & ListEntry::NeedsAlias) || std::strcmp(earlier.HostName(j), name) != 0 ||
            !(before.Flags & ListEntry::HasAlias) || listing->FindDos(before.Dos) >= 0)
            continue;
        std::memcpy(e.Dos, before.Dos, FieldNameSize);
        e.Flags = static_cast<uint8_t>((e.Flags & ~ListEntry::NeedsAlias) | ListEntry::HasAlias);
        AddToIndex(listing, static_cast<uint32_t>(i));
        ++kept;
    }
    return kept;
}

// In host byte order, each valid 8.3 name keeps itself unless an earlier name took it (a
// case twin); the twin waits for an alias of the stem its name gives.
void GivePlainNames(DirListing* listing) {
    for (size_t i = 0; i < listing->Count(); ++i) {
        ListEntry& e = listing->Entries[i];
        if (e.Flags & (ListEntry::NeedsAlias | ListEntry::HasAlias)) continue;
        if (listing->FindDos(e.Dos) < 0) {
            AddToIndex(listing, static_cast<uint32_t>(i));
        } else {
            FieldToAliasStem(e.Dos);
            e.Flags |= ListEntry::NeedsAlias;
        }
    }
}

// Then, in host byte order, each waiting name gets the first BASE~N.EXT of its stem that no
// name holds yet. Returns how many got one.
size_t GiveAliases(DirListing* listing) {
    size_t given = 0;
    std::unique_ptr<AliasNumbers> numbers;  // most directories need none
    for (size_t i = 0; i < listing->Count(); ++i) {
        ListEntry& e = listing->Entries[i];
        if (!(e.Flags & ListEntry::NeedsAlias)) continue;
        e.Flags &= static_cast<uint8_t>(~ListEntry::NeedsAlias);
        if (!numbers) numbers = std::make_unique<AliasNumbers>();
        uint32_t& n = numbers->For(e.Dos);
        char field[FieldNameSize];
        if (FreeAlias(*listing, e.Dos, &n, field)) {
            std::memcpy(e.Dos, field, FieldNameSize);
            e.Flags |= ListEntry::HasAlias;
            AddToIndex(listing, static_cast<uint32_t>(i));
            ++n;
            ++given;
        } else {
            std::memset(e.Dos, ' ', FieldNameSize);  // ten million names of one stem
        }
    }
    return given;
}

// The aliases of directories whose reads have left the cache, most recent first: host names
// and aliases only, without the directory kept open.
std::vector<std::unique_ptr<DirListing>>& RememberedAliases() {
    static std::vector<std::unique_ptr<DirListing>> remembered;
    return remembered;
}

std::unique_ptr<DirListing> TakeRememberedAliases(dev_t dev, ino_t ino) {
    auto& remembered = RememberedAliases();
    for (size_t i = 0; i < remembered.size(); ++i) {
        if (remembered[i]->Dev != dev || remembered[i]->Ino != ino) continue;
        std::unique_ptr<DirListing> found = std::move(remembered[i]);
        remembered.erase(remembered.begin() + static_cast<long>(i));
        return found;
    }
    return nullptr;
}

// Keeps the aliases of a read that leaves the cache for the directory's next read.
void RememberAliases(const DirListing& listing) {
    if (!listing.HasAliases) return;
    auto kept = std::make_unique<DirListing>();
    kept->Dev = listing.Dev;
    kept->Ino = listing.Ino;
    for (size_t i = 0; i < listing.Count(); ++i) {
        ListEntry entry = listing.Entries[i];
        if (!(entry.Flags & ListEntry::HasAlias)) continue;
        const char* name = listing.HostName(i);
        entry.HostName = static_cast<uint32_t>(kept->Names.Size());
        kept->Names.Append(name, std::strlen(name) + 1);
        kept->Entries.Push(entry);
    }
    TakeRememberedAliases(listing.Dev, listing.Ino);  // an older copy of the same directory
    auto& remembered = RememberedAliases();
    remembered.insert(remembered.begin(), std::move(kept));
    if (remembered.size() > RememberedAliasListings) remembered.pop_back();
}

// Reads a directory. earlier is the read it replaces, if that is at hand; names that it or
// the remembered aliases of the directory gave an alias keep it.
std::shared_ptr<DirListing> ReadListing(const std::string& hostDir, const DirListing* earlier) {
    auto listing = std::make_shared<DirListing>();
    listing->HostDir = hostDir;
    timespec now = CoarseNow();
    listing->Fd = open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (listing->Fd < 0 || fstat(listing->Fd, &st) != 0) return nullptr;
    listing->Dev = st.st_dev;
    listing->Ino = st.st_ino;
    listing->Modified = st.st_mtim;
    listing->Changed = st.st_ctim;
    listing->Racy = RacyTimes(st, now);
    listing->Tick = now;
    if (!ReadNames(listing.get())) return nullptr;
    SortByHostName(listing->Entries.Data(), listing->Count(), listing->Names.Data(), 0);
    ClearIndex(listing.get());
    std::unique_ptr<DirListing> remembered = TakeRememberedAliases(st.st_dev, st.st_ino);
    if (!earlier || earlier->Dev != st.st_dev || earlier->Ino != st.st_ino)
        earlier = remembered.get();
    // Names that are no 8.3 names keep their aliases first; then each valid 8.3 name is itself
    // where it can be (also a case twin whose twin has gone), and a twin that cannot keeps the
    // alias it had.
    size_t aliases = earlier ? KeepEarlierAliases(listing.get(), *earlier) : 0;
    GivePlainNames(listing.get());
    if (earlier) aliases += KeepEarlierAliases(listing.get(), *earlier);
    aliases += GiveAliases(listing.get());
    listing->HasAliases = aliases > 0;
    return listing;
}

bool SameTimesAsDirectory(const DirListing& listing) {
    struct stat st;
    return stat(listing.HostDir.c_str(), &st) == 0 && st.st_dev == listing.Dev &&
           st.st_ino == listing.Ino && SameTime(st.st_mtim, listing.Modified) &&
           SameTime(st.st_ctim, listing.Changed);
}

bool InItsTick(const DirListing& listing) {
    return SameTime(CoarseNow(), listing.Tick);
}

bool StillCurrent(const DirListing& listing) {
    if (listing.Racy && !(listing.UpdatedInPlace && InItsTick(listing))) return false;
    return SameTimesAsDirectory(listing);
}

// The next use reads the directory again (keeping the aliases of this read).
void MarkStale(DirListing* listing) {
    listing->Racy = true;
    listing->UpdatedInPlace = false;
    listing->Tick = {};
}

// A read brought up to date in place takes the directory's times after the change, and is
// trusted for the tick of the change.
void Restamp(DirListing* listing) {
    timespec now = CoarseNow();
    struct stat st;
    if (stat(listing->HostDir.c_str(), &st) != 0 || st.st_dev != listing->Dev ||
        st.st_ino != listing->Ino) {
        MarkStale(listing);
        return;
    }
    listing->Modified = st.st_mtim;
    listing->Changed = st.st_ctim;
    listing->Racy = RacyTimes(st, now);
    listing->Tick = now;
    listing->UpdatedInPlace = true;
}

// Most recently used first.
std::vector<std::shared_ptr<DirListing>>& Cache() {
    static std::vector<std::shared_ptr<DirListing>> cache;
    return cache;
}

}  // namespace

DirListing::~DirListing() {
    if (Fd >= 0) close(Fd);
}

long DirListing::FindDos(const char* field) const {
    size_t slots = Index.Size();
    if (slots == 0) return -1;
    for (size_t slot = HomeSlot(field, slots); Index[slot] != 0;
         slot = slot + 1 == slots ? 0 : slot + 1) {
        uint32_t entry = Index[slot] - 1;
        if (std::memcmp(Entries[entry].Dos, field, FieldNameSize) == 0) return entry;
    }
    return -1;
}

long DirListing::FindHost(std::string_view name) const {
    size_t i = HostNamePosition(*this, name);
    return i < Count() && HostName(i) == name ? static_cast<long>(i) : -1;
}

bool DirListing::IsDirectory(size_t i) const {
    uint8_t type = Entries[i].HostType();
    if (type != DT_LNK && type != DT_UNKNOWN) return type == DT_DIR;
    struct stat st;
    return fstatat(Fd, HostName(i), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

void DirListing::ReadAttributes(size_t i, uint8_t* attr, uint32_t* size) const {
    if (Entries[i].HostType() == DT_DIR) {
        *attr = Entries[i].Hidden() ? AttrDirectory | AttrHidden : AttrDirectory;
        *size = 0;
        return;
    }
    uint64_t bytes = 0;
    if (!HostEntryAttributes(Fd, HostName(i), attr, &bytes)) {
        *attr = Entries[i].Hidden() ? AttrHidden : 0;  // gone since the read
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
        RememberAliases(*stale);  // another directory now has this path
    if (!listing) return nullptr;
    cache.insert(cache.begin(), listing);
    if (cache.size() > CachedListings) {
        RememberAliases(*cache.back());
        cache.pop_back();
    }
    return listing;
}

// The updates under way, for RecheckListingUpdates (a rename has two).
std::vector<ListingUpdate*>& PendingUpdates() {
    static std::vector<ListingUpdate*> pending;
    return pending;
}

ListingUpdate::ListingUpdate(const std::string& hostDir) {
    PendingUpdates().push_back(this);
    for (const std::shared_ptr<DirListing>& cached : Cache()) {
        if (cached->HostDir != hostDir) continue;
        // A racy read is as good as a read made now while its tick lasts: a change of
        // another program's before ours is then no older than the tick. Whether the
        // directory is as read is checked just before the change (RecheckListingUpdates).
        if (cached->Racy && !InItsTick(*cached)) return;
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
    if (!noted_) Drop();
    auto& pending = PendingUpdates();
    pending.erase(std::find(pending.begin(), pending.end(), this));
}

void RecheckListingUpdates() {
    for (ListingUpdate* update : PendingUpdates())
        if (update->listing_ && !SameTimesAsDirectory(*update->listing_)) update->Drop();
}

void ListingUpdate::Drop() {
    if (listing_) MarkStale(listing_.get());
    listing_.reset();
}

void ListingUpdate::Added(std::string_view hostName, uint8_t hostType) {
    noted_ = true;
    if (!listing_) return;
    DirListing& listing = *listing_;
    if (hostName.empty() || listing.FindHost(hostName) >= 0) return Drop();
    uint8_t flags = static_cast<uint8_t>((hostType & ListEntry::TypeBits) |
                                         (hostName[0] == '.' ? ListEntry::HiddenName : 0));
    ListEntry entry{static_cast<uint32_t>(listing.Names.Size()), {}, flags};
    std::string cp437;
    NameEntry(hostName, &entry, &cp437);
    if (!(entry.Flags & ListEntry::NeedsAlias)) {
        // A case twin: a read gives the plain name to the first of the two in byte order.
        if (listing.FindDos(entry.Dos) >= 0) return Drop();
    } else {
        char field[FieldNameSize];
        uint32_t n = 1;
        if (!FreeAlias(listing, entry.Dos, &n, field)) return Drop();
        std::memcpy(entry.Dos, field, FieldNameSize);
        entry.Flags =
            static_cast<uint8_t>((entry.Flags & ~ListEntry::NeedsAlias) | ListEntry::HasAlias);
        listing.HasAliases = true;
    }
    listing.Names.Append(hostName.data(), hostName.size());
    listing.Names.Push('\0');
    size_t at = HostNamePosition(listing, hostName);
    listing.Entries.Insert(at, entry);
    IndexInsertion(&listing, at);
    Restamp(&listing);
}

void ListingUpdate::SameNames() {
    noted_ = true;
    if (listing_) Restamp(listing_.get());
}

void ListingUpdate::Removed(std::string_view hostName) {
    noted_ = true;
    if (!listing_) return;
    DirListing& listing = *listing_;
    long i = listing.FindHost(hostName);
    // A plain name that goes may be taken by a case twin that had to have an alias: a read
    // names that twin afresh.
    if (i < 0 || (listing.HasAliases &&
                  !(listing.Entries[static_cast<size_t>(i)].Flags & ListEntry::HasAlias)))
        return Drop();
    listing.Entries.Erase(static_cast<size_t>(i));
    RebuildIndex(&listing);
    Restamp(&listing);
}

void ForgetListings() {
    Cache().clear();
    RememberedAliases().clear();
}

}  // namespace dos
