// The entries of a read of a host directory, as the DOS calls find and examine them. A FAT
// directory entry holds its 8.3 name, its attribute byte and its size; a read holds each host
// name with its kind and its DOS name, so an entry is found by its DOS name through the read's
// index, or by its host name by halving (the names are in host byte order), and its attributes
// and size are asked of the host only when a search wants them, through the directory the
// read keeps open.
#include "dos/internal/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "dos/find.h"
#include "dos/internal/dir_watch.h"
#include "dos/internal/listing_shared.h"

namespace dos {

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

}  // namespace dos
