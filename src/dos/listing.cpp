// Reading host directories for DOS. A FAT directory holds each file's 8.3 name; a host
// directory holds long names, so each read gives every name its DOS name: a host name that
// is a valid 8.3 name (ignoring case) and not taken by an earlier name in byte order keeps
// itself in upper case; every other name gets the first free alias BASE~N.EXT of its stem.
// Names are handled in host byte order, so the DOS names are a function of the set of host
// names: the same set always gives the same names. Of two case twins (Song.mod, SONG.MOD) the
// first in byte order (SONG.MOD) keeps the plain name and the other gets an alias.
//
// A read is cached and checked against the directory's inode and change times on each use.
// A read made in the same clock tick as the directory's last change cannot prove that later
// changes will show in those times, so it serves its own search only and is read again.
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
#include "dos/paths.h"

namespace dos {

namespace {

constexpr size_t CachedListings = 8;

// Marks entries whose Dos field holds an alias stem instead of a name while naming runs.
constexpr uint8_t NeedsAlias = 0x80;

uint32_t HashField(const char* field) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (size_t i = 0; i < FieldNameSize; ++i) h = (h ^ static_cast<uint8_t>(field[i])) * 16777619u;
    return h;
}

bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The open hash of DOS names. Sized for every entry at once, so it never grows.
void ClearIndex(DirListing* listing) {
    size_t slots = 16;
    while (slots < listing->Count() * 2) slots *= 2;
    listing->Index.Resize(0, 0);
    listing->Index.Resize(slots, 0);
}

void AddToIndex(DirListing* listing, uint32_t entry) {
    size_t mask = listing->Index.Size() - 1;
    size_t slot = HashField(listing->Entries[entry].Dos) & mask;
    while (listing->Index[slot] != 0) slot = (slot + 1) & mask;
    listing->Index[slot] = entry + 1;
}

bool ReadNames(DirListing* listing) {
    int fd = dup(listing->Fd);
    DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
    if (!dir) {
        if (fd >= 0) close(fd);
        return false;
    }
    errno = 0;
    while (const dirent* d = readdir(dir)) {
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        ListEntry entry{static_cast<uint32_t>(listing->Names.Size()), {}, d->d_type};
        listing->Names.Append(name, std::strlen(name) + 1);
        listing->Entries.Push(entry);
    }
    int error = errno;
    closedir(dir);
    listing->Names.ShrinkToFit();
    listing->Entries.ShrinkToFit();
    errno = error;
    return error == 0;
}

void SortByHostName(DirListing* listing) {
    const char* names = listing->Names.Data();
    std::sort(listing->Entries.Data(), listing->Entries.Data() + listing->Count(),
              [names](const ListEntry& a, const ListEntry& b) {
                  return std::strcmp(names + a.HostName, names + b.HostName) < 0;
              });
}

// First pass: the names that keep themselves, each entered in the index; the others get
// their alias stem and wait for the second pass.
void GivePlainNames(DirListing* listing) {
    std::string cp437;
    for (size_t i = 0; i < listing->Count(); ++i) {
        ListEntry& e = listing->Entries[i];
        bool exact = HostNameToCp437(listing->HostName(i), &cp437);
        if (exact && IsValidShortName(cp437) && DosNameToField(cp437, e.Dos) &&
            listing->FindDos(e.Dos) < 0) {
            AddToIndex(listing, static_cast<uint32_t>(i));
        } else {
            AliasStem(cp437, e.Dos);
            e.Type |= NeedsAlias;
        }
    }
}

// Second pass: aliases, stem by stem and within a stem in host byte order, each the first
// BASE~N.EXT that no name holds yet.
void GiveAliases(DirListing* listing) {
    std::vector<uint32_t> waiting;
    for (size_t i = 0; i < listing->Count(); ++i)
        if (listing->Entries[i].Type & NeedsAlias) waiting.push_back(static_cast<uint32_t>(i));
    const ListEntry* entries = listing->Entries.Data();
    std::sort(waiting.begin(), waiting.end(), [entries](uint32_t a, uint32_t b) {
        int order = std::memcmp(entries[a].Dos, entries[b].Dos, AliasStemSize);
        return order != 0 ? order < 0 : a < b;
    });
    char stem[AliasStemSize] = {};
    uint32_t n = 1;
    for (uint32_t entry : waiting) {
        ListEntry& e = listing->Entries[entry];
        if (std::memcmp(stem, e.Dos, AliasStemSize) != 0) {
            std::memcpy(stem, e.Dos, AliasStemSize);
            n = 1;
        }
        char field[FieldNameSize];
        while (AliasField(stem, n, field) && listing->FindDos(field) >= 0) ++n;
        e.Type &= static_cast<uint8_t>(~NeedsAlias);
        if (AliasField(stem, n, field)) {
            std::memcpy(e.Dos, field, FieldNameSize);
            AddToIndex(listing, entry);
            ++n;
        } else {
            std::memset(e.Dos, ' ', FieldNameSize);  // more than ten million of one stem
        }
    }
}

std::shared_ptr<DirListing> ReadListing(const std::string& hostDir) {
    auto listing = std::make_shared<DirListing>();
    listing->HostDir = hostDir;
    timespec now;
    clock_gettime(CLOCK_REALTIME_COARSE, &now);  // the clock the host stamps changes with
    listing->Fd = open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (listing->Fd < 0 || fstat(listing->Fd, &st) != 0) return nullptr;
    listing->Dev = st.st_dev;
    listing->Ino = st.st_ino;
    listing->Modified = st.st_mtim;
    listing->Changed = st.st_ctim;
    listing->Racy = !Before(st.st_mtim, now) || !Before(st.st_ctim, now);
    if (!ReadNames(listing.get())) return nullptr;
    SortByHostName(listing.get());
    ClearIndex(listing.get());
    GivePlainNames(listing.get());
    GiveAliases(listing.get());
    return listing;
}

bool StillCurrent(const DirListing& listing) {
    struct stat st;
    return !listing.Racy && stat(listing.HostDir.c_str(), &st) == 0 && st.st_dev == listing.Dev &&
           st.st_ino == listing.Ino && SameTime(st.st_mtim, listing.Modified) &&
           SameTime(st.st_ctim, listing.Changed);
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
    if (Index.Size() == 0) return -1;
    size_t mask = Index.Size() - 1;
    for (size_t slot = HashField(field) & mask; Index[slot] != 0; slot = (slot + 1) & mask) {
        uint32_t entry = Index[slot] - 1;
        if (std::memcmp(Entries[entry].Dos, field, FieldNameSize) == 0) return entry;
    }
    return -1;
}

long DirListing::FindHost(std::string_view name) const {
    size_t lo = 0, hi = Count();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        int order = std::string_view(HostName(mid)).compare(name);
        if (order == 0) return static_cast<long>(mid);
        if (order < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return -1;
}

bool DirListing::IsDirectory(size_t i) const {
    uint8_t type = Entries[i].Type;
    if (type != DT_LNK && type != DT_UNKNOWN) return type == DT_DIR;
    struct stat st;
    return fstatat(Fd, HostName(i), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

void DirListing::ReadAttributes(size_t i, uint8_t* attr, uint32_t* size) const {
    if (Entries[i].Type == DT_DIR) {
        *attr = HostName(i)[0] == '.' ? AttrDirectory | AttrHidden : AttrDirectory;
        *size = 0;
        return;
    }
    uint64_t bytes = 0;
    if (!HostEntryAttributes(Fd, HostName(i), attr, &bytes)) {
        *attr = HostName(i)[0] == '.' ? AttrHidden : 0;  // gone since the read
        bytes = 0;
    }
    *size = static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX));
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
    for (size_t i = 0; i < cache.size(); ++i) {
        if (cache[i]->HostDir != hostDir) continue;
        std::shared_ptr<DirListing> found = cache[i];
        cache.erase(cache.begin() + static_cast<long>(i));
        if (!StillCurrent(*found)) break;
        cache.insert(cache.begin(), found);
        return found;
    }
    std::shared_ptr<DirListing> listing = ReadListing(hostDir);
    if (!listing) return nullptr;
    cache.insert(cache.begin(), listing);
    if (cache.size() > CachedListings) cache.pop_back();
    return listing;
}

void ForgetListings() { Cache().clear(); }

}  // namespace dos
