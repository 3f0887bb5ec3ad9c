// Same-file rules. One file is one file whatever path reaches it (a hard or symbolic link, a
// bind mount, two drives mapped onto one folder), so a copy never replaces its own source
// and a move never removes a file it did not copy. A file may also be replaced behind the
// program's back by another program's new version under the same name: a removal therefore
// sets the entry aside under a name of the program's own first and removes it only when it is
// still the file it was meant to be.
#include "dos/internal/same_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "dos/files.h"
#include "dos/internal/copy.h"
#include "dos/internal/dir_watch.h"
#include "dos/internal/files.h"
#include "dos/internal/host_calls.h"
#include "dos/internal/pending.h"

namespace dos {

namespace {

// Whether two regular files hold the same bytes (false where either cannot be read).
bool SameBytes(const std::string& a, const std::string& b) {
    struct stat first, second;
    HostFd one = OpenRegularForReading(a, &first);
    if (!one.IsOpen()) return false;
    HostFd two = OpenRegularForReading(b, &second);
    bool same = two.IsOpen() && first.st_size == second.st_size;
    std::vector<char> bytes(same ? 2 * CopyBufferBytes : 0);
    while (same) {
        ssize_t n = HostRead(one.Get(), bytes.data(), CopyBufferBytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            same = n == 0 && HostRead(two.Get(), bytes.data(), 1) == 0;
            break;
        }
        ssize_t got = 0;
        while (same && got < n) {
            ssize_t m = HostRead(two.Get(), bytes.data() + CopyBufferBytes + got,
                                 static_cast<size_t>(n - got));
            if (m < 0 && errno == EINTR) continue;
            same = m > 0;
            got += std::max<ssize_t>(m, 0);
        }
        same = same && std::memcmp(bytes.data(), bytes.data() + CopyBufferBytes,
                                   static_cast<size_t>(n)) == 0;
    }
    return same;
}

// Renames an entry to a fresh name of the program's own in its directory, held to be given
// back should a signal end the program. Where the host cannot refuse to replace, the fresh
// name is looked at first: no other program knows it, so none takes it meanwhile.
bool RenameAside(const std::string& host, std::string* aside) {
    for (int tries = 0; tries < PrivateNameTries; ++tries) {
        std::string candidate = PrivateName(HostDirOf(host));
        SignalsHeld held;
        bool renamed = HostRename(host.c_str(), candidate.c_str(), RENAME_NOREPLACE) == 0;
        if (!renamed && NoReplaceUnsupported()) {
            if (!HostEntryMissing(candidate)) continue;
            renamed = HostRename(host.c_str(), candidate.c_str(), 0) == 0;
        }
        if (renamed) {
            HoldPending(candidate, host);
            *aside = candidate;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

}  // namespace

bool SameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsFileOf(const std::string& host, const struct stat& file) {
    struct stat st;
    return HostStat(host.c_str(), &st) == 0 && SameInode(st, file);
}

bool SameHostFile(const std::string& a, const std::string& b) {
    struct stat st;
    return HostStat(a.c_str(), &st) == 0 && IsFileOf(b, st);
}

bool SameVersion(const struct stat& now, const struct stat& copied) {
    return SameInode(now, copied) && now.st_size == copied.st_size &&
           now.st_ctim.tv_sec == copied.st_ctim.tv_sec &&
           now.st_ctim.tv_nsec == copied.st_ctim.tv_nsec;
}

bool ChangeTimeTellsVersions(const std::string& host, const struct stat& copied) {
    return copied.st_ctim.tv_nsec != 0 && FileSystemReportsEveryChange(host.c_str());
}

Removal RemoveIfStill(const std::string& path, const struct stat& file, bool followLinks,
                      const std::string* sameBytesAs) {
    std::string aside;
    if (!RenameAside(path, &aside)) return errno == ENOENT ? Removal::Removed : Removal::Failed;
    struct stat now;
    bool looked =
        (followLinks ? HostStat(aside.c_str(), &now) : HostLstat(aside.c_str(), &now)) == 0;
    // An edit that came after the last look at the file and before the rename shows in the
    // bytes, where they are compared; else in the time of the last write, which the rename
    // itself leaves as it was (where the bytes are compared, the times cannot tell: FAT
    // through FUSE stamps a renamed file anew).
    bool sameTime =
        now.st_mtim.tv_sec == file.st_mtim.tv_sec && now.st_mtim.tv_nsec == file.st_mtim.tv_nsec;
    bool same = looked && now.st_dev == file.st_dev && now.st_ino == file.st_ino &&
                now.st_size == file.st_size &&
                (sameBytesAs ? SameBytes(aside, *sameBytesAs) : sameTime);
    if (same && HostUnlink(aside.c_str()) == 0) {
        ReleasePending();
        return Removal::Removed;
    }
    bool back = RenameNoReplace(aside, path);
    ReleasePending();
    // Not given back (a third file took the name meanwhile), it stays under the name aside,
    // and counts as changed, so that nothing else of it is taken away.
    return back && (same || !looked) ? Removal::Failed : Removal::Changed;
}

bool SameEntry(std::string_view a, std::string_view b) {
    Located first, second;
    return LocateExisting(a, &first) && LocateExisting(b, &second) &&
           SameHostFile(first.Host, second.Host);
}

}  // namespace dos
