// The DOS file services on a POSIX host: get and set attributes, delete, rename, remove
// directory, and the DOS paths they and the copies resolve to host entries.
//
// DOS's file services (get/set attributes, delete, rename, remove directory, create, read
// and write) report failure with an error number and never replace an existing name: rename
// fails when the new name exists, delete and create refuse a read-only file, remove
// directory takes only an empty one and never a root. The host would happily replace files
// (and root may write anything), so these rules are checked here from the attribute byte,
// and renames use the host's no-replace rename.
//
// Every change of a directory made by the file services is taken into the runtime's cached
// read of it (ListingUpdate), so a run of copies into one directory does not read it again
// per file.
#include "dos/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "dos/find.h"
#include "dos/internal/files.h"
#include "dos/internal/host_calls.h"
#include "dos/internal/listing.h"
#include "dos/internal/pending.h"
#include "dos/internal/same_file.h"
#include "dos/paths.h"

namespace dos {

namespace {

// Whether two paths are one entry (a hard link of the other), links not followed.
bool SameHostEntry(const std::string& a, const std::string& b) {
    struct stat first, second;
    if (HostLstat(a.c_str(), &first) != 0 || HostLstat(b.c_str(), &second) != 0 ||
        !SameInode(first, second))
        return false;
    errno = EEXIST;  // for the caller, whose rename did nothing
    return true;
}

}  // namespace

bool Locate(std::string_view dosPath, Located* loc) {
    loc->WantsDir = !dosPath.empty() && dosPath.back() == '\\';
    return ResolveHostPath(dosPath, &loc->Host, &loc->Exists, &loc->Full) == 0;
}

bool LocateExisting(std::string_view dosPath, Located* loc) {
    return Locate(dosPath, loc) && loc->Exists;
}

bool IsRoot(const Located& loc) {
    return loc.Full.size() == 3;
}

std::string HostDirOf(const std::string& host) {
    size_t slash = host.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : host.substr(0, slash);
}

std::string HostBaseOf(const std::string& host) {
    return host.substr(host.rfind('/') + 1);
}

bool HostEntryMissing(const std::string& host) {
    struct stat st;
    return HostLstat(host.c_str(), &st) != 0 && errno == ENOENT;
}

bool HostAttributes(const std::string& host, uint8_t* attr, uint64_t* size) {
    uint64_t bytes;
    uint8_t a;
    if (!HostEntryAttributes(AT_FDCWD, host.c_str(), &a, &bytes)) return false;
    if (attr) *attr = a;
    if (size) *size = bytes;
    return true;
}

std::string PrivateName(const std::string& dir) {
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    uint8_t random[6];
    if (getrandom(random, sizeof random, GRND_NONBLOCK) != sizeof random) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        uint64_t mixed = static_cast<uint64_t>(now.tv_nsec) * 2654435761u ^ getpid();
        std::memcpy(random, &mixed, sizeof random);
    }
    std::string name(PrivateNamePrefix);
    for (uint8_t r : random) name += Letters[r % (sizeof Letters - 1)];
    NoteOwnPrivateName(name);
    return JoinHost(dir, name);
}

bool NoReplaceUnsupported() {
    return errno == EINVAL || errno == ENOSYS || errno == ENOTSUP;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (HostRename(from.c_str(), to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (!NoReplaceUnsupported()) return false;
    // A file system without the no-replace rename: a hard link fails when the name is taken,
    // and the old name then goes only while it is still the file linked. When another program
    // saved a new file under it meanwhile, both stay and the rename counts as failed.
    struct stat st;
    if (HostLstat(from.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) && HostLink(from.c_str(), to.c_str()) == 0) {
        struct stat linked;
        Removal old = HostLstat(to.c_str(), &linked) == 0 ? RemoveIfStill(from, linked, false)
                                                          : Removal::Failed;
        if (old == Removal::Removed) return true;
        if (old == Removal::Failed) HostUnlink(to.c_str());
        errno = EEXIST;
        return false;
    }
    if (errno == EEXIST || !HostEntryMissing(to)) return false;
    return HostRename(from.c_str(), to.c_str(), 0) == 0;
}

HostFd OpenRegularForReading(const std::string& host, struct stat* opened,
                             const struct stat* seen) {
    struct stat st;
    if (seen) {
        st = *seen;
    } else if (HostStat(host.c_str(), &st) != 0) {
        return HostFd();
    }
    if (!S_ISREG(st.st_mode)) return HostFd();
    HostFd fd(HostOpen(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.IsOpen()) return HostFd();
    if (!opened) opened = &st;
    if (HostFstat(fd.Get(), opened) != 0 || !S_ISREG(opened->st_mode))  // swapped since the check
        return HostFd();
    return fd;
}

bool RenameHostEntry(const std::string& from, const std::string& to, bool replace) {
    std::string fromDir = HostDirOf(from), toDir = HostDirOf(to);
    ListingUpdate leaving(fromDir);
    std::optional<ListingUpdate> entering;
    if (toDir != fromDir) entering.emplace(toDir);
    ListingUpdate& arriving = entering ? *entering : leaving;
    bool renamed =
        replace ? HostRename(from.c_str(), to.c_str(), 0) == 0 : RenameNoReplace(from, to);
    if (!renamed) return false;
    // The old name is there again (another program's new file, which the reads then cannot
    // take in place) or never went: the target was a second name of the same file, and the
    // rename did nothing.
    if (replace && !HostEntryMissing(from)) return !SameHostEntry(from, to);
    leaving.Removed(HostBaseOf(from));
    if (replace) {
        arriving.SameNames(HostBaseOf(to));
    } else {
        arriving.Added(HostBaseOf(to), DT_UNKNOWN);
    }
    return true;
}

bool UnlinkHostEntry(const std::string& host) {
    ListingUpdate update(HostDirOf(host));
    if (HostUnlink(host.c_str()) != 0) return false;
    update.Removed(HostBaseOf(host));
    return true;
}

bool GetAttributes(std::string_view dosPath, uint8_t* attr) {
    Located loc;
    uint8_t a;
    if (!LocateExisting(dosPath, &loc) || !HostAttributes(loc.Host, &a, nullptr)) return false;
    if (loc.WantsDir && !(a & AttrDirectory)) return false;
    *attr = IsRoot(loc) ? AttrDirectory : a;  // a drive's root is never hidden
    return true;
}

bool SetAttributes(std::string_view dosPath, uint8_t attr) {
    Located loc;
    struct stat st;  // of a link's target: a broken link has no attributes to set
    if (!LocateExisting(dosPath, &loc) || HostStat(loc.Host.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) return true;  // directories are never read-only
    if (loc.WantsDir) return false;
    mode_t mode = st.st_mode & 07777;
    // As file servers map it: read-only takes every write permission away, clearing it gives
    // the owner's back.
    mode_t wanted = (attr & AttrReadOnly) ? mode & ~0222 : mode | S_IWUSR;
    return wanted == mode || HostChmod(loc.Host.c_str(), wanted) == 0;
}

// Asked through the listing's open directory where the path leads to a listed entry (a page
// of the panel asks for each file it shows), so the host walks no path for it.
bool GetFileSize(std::string_view dosPath, uint64_t* size) {
    std::shared_ptr<DirListing> listing;
    size_t i;
    uint8_t attr;
    if (FindListedEntry(dosPath, &listing, &i))
        return HostEntryAttributes(listing->Fd, listing->HostName(i), &attr, size);
    Located loc;
    return LocateExisting(dosPath, &loc) && HostAttributes(loc.Host, nullptr, size);
}

bool EraseFile(std::string_view dosPath, bool readOnlyToo) {
    OneLookAtReports look;
    Located loc;
    uint8_t attr;
    if (!LocateExisting(dosPath, &loc) || loc.WantsDir || !HostAttributes(loc.Host, &attr, nullptr))
        return false;
    if ((attr & AttrDirectory) || ((attr & AttrReadOnly) && !readOnlyToo)) return false;
    return UnlinkHostEntry(loc.Host);
}

bool RenameEntry(std::string_view oldPath, std::string_view newPath) {
    Located from, to;
    if (!LocateExisting(oldPath, &from) || IsRoot(from)) return false;
    if (!Locate(newPath, &to) || to.Exists) return false;
    return RenameHostEntry(from.Host, to.Host, false);
}

bool RemoveDir(std::string_view dosPath) {
    Located loc;
    if (!LocateExisting(dosPath, &loc) || IsRoot(loc)) return false;
    ListingUpdate update(HostDirOf(loc.Host));
    if (HostRmdir(loc.Host.c_str()) != 0) return false;
    update.Removed(HostBaseOf(loc.Host));
    return true;
}

}  // namespace dos
