// Files on DOS paths, on a POSIX host.
//
// DOS's file services (get/set attributes, delete, rename, remove directory, create, read
// and write) report failure with an error number and never replace an existing name: rename
// fails when the new name exists, delete and create refuse a read-only file, remove
// directory takes only an empty one and never a root. The host would happily replace files
// (and root may write anything), so these rules are checked here from the attribute byte,
// renames use the host's no-replace rename, and a copy is written under a temporary name and
// renamed into place only once every byte is written. A copy that replaces an old file, or
// whose source a move removes next, is on the disk (fsync) before the rename, so a crash
// cannot leave neither; a plain copy beside its source protects nothing by waiting for the
// disk, and does not.
//
// Every change of a directory made here is taken into the runtime's cached read of it
// (ListingUpdate), so a run of copies into one directory does not read it again per file.
//
// DOS text files end lines with CR LF, though readers take CR or LF alone as well, and a
// Ctrl-Z (1Ah) marks the end of the text: what follows it is not read.
#include "dos/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "dos/console.h"
#include "dos/faults.h"
#include "dos/find.h"
#include "dos/internal/dir_watch.h"
#include "dos/internal/host_fd.h"
#include "dos/internal/listing.h"
#include "dos/internal/names.h"
#include "dos/internal/pending.h"
#include "dos/internal/run_files.h"
#include "dos/paths.h"

namespace dos {

namespace {

using faults::Call;

// The host calls of the file services, each offered first to the fault seam of the tests,
// which may fail it (errno set) or run a test's action before it.
// A look at an entry, with its times as the seam may stamp them (in FAT's 2-second steps).
int Looked(int result, struct stat* st) {
    if (result != 0 || !faults::TimesStampedCoarsely()) return result;
    for (timespec* t : {&st->st_atim, &st->st_mtim, &st->st_ctim}) *t = {t->tv_sec & ~1L, 0};
    return 0;
}
int HostStat(const char* path, struct stat* st) {
    return faults::Inject(Call::Stat) ? -1 : Looked(stat(path, st), st);
}
int HostLstat(const char* path, struct stat* st) {
    return faults::Inject(Call::Stat) ? -1 : Looked(lstat(path, st), st);
}
int HostFstat(int fd, struct stat* st) {
    return faults::Inject(Call::Stat) ? -1 : Looked(fstat(fd, st), st);
}
// The calls that may change a directory check the cached reads under update just before
// they are made (RecheckListingUpdates), after the seam: a test's action there is a change
// of another program.
int HostOpen(const char* path, int flags, mode_t mode = 0) {
    if (faults::Inject(Call::Open)) return -1;
    if (flags & O_CREAT) RecheckListingUpdates();
    return open(path, flags, mode);
}
int HostCreateTemporary(char* pattern) {
    return faults::Inject(Call::Create) ? -1 : mkostemp(pattern, O_CLOEXEC);
}
// A new file without a name in dir, which is gone with its descriptor unless it is linked.
// Nothing can reach it by a name meanwhile, so it is made with the permissions it is to have.
int HostCreateUnnamed(const std::string& dir, mode_t mode) {
    return faults::Inject(Call::Create) ? -1
                                        : open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}
ssize_t HostRead(int fd, void* bytes, size_t count) {
    return faults::Inject(Call::Read) ? -1 : read(fd, bytes, count);
}
ssize_t HostWrite(int fd, const void* bytes, size_t count) {
    return faults::Inject(Call::Write) ? -1 : write(fd, bytes, count);
}
int HostSync(int fd) {
    return faults::Inject(Call::Sync) ? -1 : fsync(fd);
}
// Flushes the whole file system that holds the open file fd.
int HostSyncFileSystem(int fd) {
    return faults::Inject(Call::Sync) ? -1 : syncfs(fd);
}

}  // namespace

// As on Linux, a close that reports an error has released the descriptor all the same.
int HostClose(int fd) {
    bool fails = faults::Inject(Call::Close);
    int result = close(fd);
    return fails ? -1 : result;
}

namespace {

int HostChmod(const char* path, mode_t mode) {
    return faults::Inject(Call::Chmod) ? -1 : chmod(path, mode);
}
int HostFchmod(int fd, mode_t mode) {
    return faults::Inject(Call::Chmod) ? -1 : fchmod(fd, mode);
}
int HostFutimens(int fd, const struct timespec times[2]) {
    return faults::Inject(Call::Chmod) ? -1 : futimens(fd, times);
}
int HostUtimens(const char* path, const struct timespec times[2]) {
    return faults::Inject(Call::Chmod) ? -1 : utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW);
}
int HostRename(const char* from, const char* to, unsigned flags) {
    if (faults::Inject(Call::Rename)) return -1;
    RecheckListingUpdates();
    if (!flags) return rename(from, to);
    if (faults::NoReplaceRenameFails()) {
        errno = EINVAL;
        return -1;
    }
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
}
int HostLink(const char* from, const char* to) {
    if (faults::Inject(Call::Link)) return -1;
    RecheckListingUpdates();
    return link(from, to);
}
// Whether the host links a file by its descriptor alone (Linux 6.10 on lets the process that
// made the file do so; before, only a privileged one may). Until the way through /proc is
// seen to work where that did not, it is tried first: /proc costs a path walk per file.
bool LinksByDescriptor = true;

// Gives a file made by HostCreateUnnamed the name `to`; fails when the name is taken.
int HostLinkUnnamed(int fd, const char* to) {
    if (faults::Inject(Call::Link)) return -1;
    RecheckListingUpdates();
    if (LinksByDescriptor) {
        if (linkat(fd, "", AT_FDCWD, to, AT_EMPTY_PATH) == 0) return 0;
        // Refused for want of privilege, it fails as for an empty path.
        if (errno != ENOENT && errno != EPERM) return -1;
    }
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    int linked = linkat(AT_FDCWD, self, AT_FDCWD, to, AT_SYMLINK_FOLLOW);
    if (linked == 0) LinksByDescriptor = false;
    return linked;
}
int HostUnlink(const char* path) {
    if (faults::Inject(Call::Unlink)) return -1;
    RecheckListingUpdates();
    return unlink(path);
}
int HostRmdir(const char* path) {
    if (faults::Inject(Call::RemoveDir)) return -1;
    RecheckListingUpdates();
    return rmdir(path);
}
// copy_file_range reads and writes in one call: the seam sees it as both.
ssize_t HostCopyRange(int in, int out, size_t count) {
    if (faults::Inject(Call::Read) || faults::Inject(Call::Write)) return -1;
    return copy_file_range(in, nullptr, out, nullptr, count, 0);
}

constexpr int CtrlZ = 0x1A;
constexpr size_t CopyBufferBytes = 1024 * 1024;
// Bytes one copy_file_range call is asked for: the kernel copies them without a trip
// through user memory.
constexpr size_t CopyRangeBytes = 1024 * 1024 * 1024;
constexpr off_t LongCopyBytes = 8 * 1024 * 1024;

// A DOS path made full and resolved to its host entry.
struct Located {
    std::string Full;  // canonical DOS path, no trailing backslash below a root
    std::string Host;
    bool Exists = false;
    bool WantsDir = false;  // the path was given with a trailing backslash
    // The entry as a transfer looked at it for its size (links followed), when it did.
    std::optional<struct stat> Seen;
};

bool Locate(std::string_view dosPath, Located* loc) {
    loc->WantsDir = !dosPath.empty() && dosPath.back() == '\\';
    return ResolveHostPath(dosPath, &loc->Host, &loc->Exists, &loc->Full) == 0;
}

bool LocateExisting(std::string_view dosPath, Located* loc) {
    return Locate(dosPath, loc) && loc->Exists;
}

// "C:\" and the like.
bool IsRoot(const Located& loc) {
    return loc.Full.size() == 3;
}

std::string LastDosName(const std::string& full) {
    return full.substr(full.rfind('\\') + 1);
}

std::string HostDirOf(const std::string& host) {
    size_t slash = host.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : host.substr(0, slash);
}

std::string HostBaseOf(const std::string& host) {
    return host.substr(host.rfind('/') + 1);
}

bool SameDosName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperCp437(a[i]) != UpperCp437(b[i])) return false;
    return true;
}

bool HostEntryMissing(const std::string& host) {
    struct stat st;
    return HostLstat(host.c_str(), &st) != 0 && errno == ENOENT;
}

// Six letters and digits for a name of the program's own; they need not be secret, only
// unlikely to be taken, as a taken one is simply tried again.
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

constexpr int PrivateNameTries = 100;

bool NoReplaceUnsupported() {
    return errno == EINVAL || errno == ENOSYS || errno == ENOTSUP;
}

bool RenameNoReplace(const std::string& from, const std::string& to);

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

enum class Removal {
    Removed,  // it was the file, and is gone (or another program removed it meanwhile)
    Changed,  // another program put another file there meanwhile, which stays
    Failed,   // it could not be removed and stays as it was
};

bool SameBytes(const std::string& a, const std::string& b);

// Removes the entry at path only while it is still `file` (and, when sameBytesAs is given,
// holds the bytes of that file). Looked at under its own name, the entry could be replaced
// by another program's file between the look and the removal; so it is first set aside
// under a fresh name, looked at there, and then removed, or given its name back when it is
// not the file.
Removal RemoveIfStill(const std::string& path, const struct stat& file, bool followLinks,
                      const std::string* sameBytesAs = nullptr) {
    std::string aside;
    if (!RenameAside(path, &aside)) return errno == ENOENT ? Removal::Removed : Removal::Failed;
    struct stat now;
    bool looked =
        (followLinks ? HostStat(aside.c_str(), &now) : HostLstat(aside.c_str(), &now)) == 0;
    bool same = looked && now.st_dev == file.st_dev && now.st_ino == file.st_ino &&
                now.st_size == file.st_size && (!sameBytesAs || SameBytes(aside, *sameBytesAs));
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

// Opens a regular file for reading (opened, when given, gets what it is). Pipes, devices,
// sockets and broken links are refused before anything opens them, so no copy or read can
// hang on them. seen, when given, is what a look at the entry just before found.
HostFd OpenRegularForReading(const std::string& host, struct stat* opened = nullptr,
                             const struct stat* seen = nullptr) {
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

bool WriteAll(int fd, const char* bytes, size_t count, uint64_t* written) {
    size_t done = 0;
    while (done < count) {
        uint64_t allowed = faults::AllowedWrite(*written, count - done);
        if (allowed == 0) {
            errno = ENOSPC;
            return false;
        }
        ssize_t n = HostWrite(fd, bytes + done, allowed);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
        *written += static_cast<uint64_t>(n);
    }
    return true;
}

bool CopyBytesThroughBuffer(int in, int out, uint64_t written) {
    std::vector<char> buffer(CopyBufferBytes);
    for (;;) {
        ssize_t n = HostRead(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(n), &written)) return false;
    }
}

// Copies in the kernel where the host can; where it cannot (another kind of file system,
// or a file that tells no size, which copy_file_range reads as empty) through a buffer
// from the position reached. The copy is of the file as it was opened, `size` bytes: once
// they are all there, no call is made only to find the end.
bool CopyBytes(int in, int out, off_t size) {
    uint64_t written = 0;
    while (size <= 0 || written < static_cast<uint64_t>(size)) {
        uint64_t allowed = faults::AllowedWrite(written, CopyRangeBytes);
        if (allowed == 0) {
            errno = ENOSPC;
            return false;
        }
        ssize_t n = HostCopyRange(in, out, allowed);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                      errno == EBADF))
            return CopyBytesThroughBuffer(in, out, written);
        if (n < 0) return false;
        if (n == 0) return written > 0 || CopyBytesThroughBuffer(in, out, written);
        written += static_cast<uint64_t>(n);
    }
    return true;
}

// Makes a finished rename in a directory durable; some file systems cannot, which is fine.
void SyncDirectory(const std::string& dir) {
    HostFd fd(HostOpen(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.IsOpen()) HostSync(fd.Get());
}

// What a copy does with an entry already under its target's name.
enum class Existing {
    Refuse,   // the copy fails; nothing of it remains
    Replace,  // the finished copy takes its place in one rename
};

// Whether a copy must be on the disk before it is renamed into place: the old file it
// replaces, or the source a move removes next, is then gone for good.
enum class Flush {
    No,
    ToDisk,
};

// One file is one file, whatever path reaches it: same device and inode, links followed.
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

// What of its source's permissions a copy must hold where its file system can hold them.
enum class Permissions {
    AsHeld,        // a copy: the bytes and the time are the copy, permissions as far as held
    ReadOnlyKept,  // a move: a read-only file stays read-only where the flag can be held
};

// The answers to chmod of a file system that keeps no Unix permissions (FAT and exFAT
// through FUSE, phones, many network mounts): not implemented, not supported, or refused
// for every mode it cannot hold (a FAT volume holds a read-only flag and no modes).
bool KeepsNoPermissions(int error) {
    return error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

// Gives a copy its permissions. A file made with them may have fewer (the umask and a
// directory's default ACL take some away), and a temporary with a name has only the owner's:
// only then are they set. Where the file system keeps no permissions the copy is complete
// without them, as cp makes it without -p; a moved read-only file is then made read-only
// as the file system can hold it (its own mode without the write bits), and fails only when
// that change fails for another reason.
bool GiveMode(int fd, mode_t mode, Permissions wanted) {
    struct stat st;
    if (HostFstat(fd, &st) != 0) return false;
    mode_t now = st.st_mode & 0777;
    if (now == mode || HostFchmod(fd, mode) == 0) return true;
    if (!KeepsNoPermissions(errno)) return false;
    bool readOnly = !(mode & S_IWUSR);
    if (wanted == Permissions::AsHeld || !readOnly || !(now & 0222)) return true;
    return HostFchmod(fd, now & ~0222) == 0 || KeepsNoPermissions(errno);
}

// Where the host has no files without a name: a temporary name, held for removal should a
// signal end the program while the copy is written.
int CreateNamedTemporary(const std::string& dir, std::string* temporary) {
    SignalsHeld held;
    *temporary = JoinHost(dir, std::string(PrivateNamePrefix) + "XXXXXX");
    int fd = HostCreateTemporary(temporary->data());
    if (fd >= 0) {
        NoteOwnPrivateName(HostBaseOf(*temporary));
        HoldPending(*temporary);
    } else {
        temporary->clear();
    }
    return fd;
}

// Gives a complete copy without a name a temporary name of its own, from which one rename
// puts it over the file it replaces.
bool LinkUnderPrivateName(int fd, const std::string& dir, std::string* temporary) {
    for (int tries = 0; tries < PrivateNameTries; ++tries) {
        std::string candidate = PrivateName(dir);
        SignalsHeld held;
        if (HostLinkUnnamed(fd, candidate.c_str()) == 0) {
            HoldPending(candidate);
            *temporary = candidate;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// Puts a complete copy under its name `to`: a copy without a name is linked there (which
// fails when the name is taken), or first under a temporary name when it replaces a file; a
// named one is renamed. On failure nothing of the copy keeps a name.
bool PlaceCopy(HostFd out, std::string temporary, const std::string& to, Existing existing,
               bool written) {
    bool replace = existing == Existing::Replace;
    if (temporary.empty() && !replace) {
        bool linked =
            written && !faults::TakeRenameFailure() && HostLinkUnnamed(out.Get(), to.c_str()) == 0;
        bool ok = out.Close() == 0 && linked;
        if (!ok && linked) HostUnlink(to.c_str());  // in place, yet not all written
        return ok;
    }
    if (temporary.empty() && written)
        written = LinkUnderPrivateName(out.Get(), HostDirOf(to), &temporary);
    bool ok = out.Close() == 0 && written;
    ok = ok && !faults::TakeRenameFailure() &&
         (replace ? HostRename(temporary.c_str(), to.c_str(), 0) == 0
                  : RenameNoReplace(temporary, to));
    if (!ok && !temporary.empty()) HostUnlink(temporary.c_str());
    ReleasePending();
    return ok;
}

// Copies a regular file's bytes, permissions and times to the host entry `to`, which gets
// them only once the copy is complete (and, when it replaces a file or is asked to, on the
// disk); on any failure nothing of the copy remains and an old `to` stays as it was. A `to`
// that is the source itself under another path is refused. copied, when given, gets the
// source as it was opened; seen, when given, is what a look at the source just before found.
//
// The copy is made as a file without a name, which no crash can leave behind, and named only
// once complete. Hosts without such files get a temporary name, removed on a failure and on
// a signal that ends the program.
bool CopyHostFile(const std::string& from, const std::string& to, Existing existing, Flush flush,
                  Permissions permissions, struct stat* copied = nullptr,
                  const struct stat* seen = nullptr) {
    struct stat source;
    HostFd in = OpenRegularForReading(from, &source, seen);
    if (!in.IsOpen()) return false;
    if (existing == Existing::Replace && IsFileOf(to, source)) {
        errno = EEXIST;
        return false;
    }
    std::string dir = HostDirOf(to);
    bool durable = existing == Existing::Replace || flush == Flush::ToDisk;
    std::string temporary;
    mode_t mode = source.st_mode & 0777;
    HostFd out(HostCreateUnnamed(dir, mode));
    if (!out.IsOpen() && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
        out.Reset(CreateNamedTemporary(dir, &temporary));
    if (!out.IsOpen()) return false;
    // A copy that takes long is a wait: what the program drew before it is shown first.
    if (source.st_size >= LongCopyBytes) Present();
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    bool written = CopyBytes(in.Get(), out.Get(), source.st_size) &&
                   GiveMode(out.Get(), mode, permissions) && HostFutimens(out.Get(), times) == 0 &&
                   (!durable || HostSync(out.Get()) == 0);
    in.Reset();  // the source is done with before the copy is placed
    ListingUpdate update(dir);
    if (!PlaceCopy(std::move(out), temporary, to, existing, written)) return false;
    // Some file systems stamp a renamed file with the time of the rename (FAT through
    // fusefat): a copy named by renaming its temporary is given its times again, as far as
    // the file system takes them. The copy is complete and in place either way.
    if (!temporary.empty()) HostUtimens(to.c_str(), times);
    if (existing == Existing::Replace) {
        update.SameNames(HostBaseOf(to));
    } else {
        update.Added(HostBaseOf(to), DT_REG);
    }
    if (durable) SyncDirectory(dir);
    if (copied) *copied = source;
    return true;
}

// Whether two paths are one entry (a hard link of the other), links not followed.
bool SameHostEntry(const std::string& a, const std::string& b) {
    struct stat first, second;
    if (HostLstat(a.c_str(), &first) != 0 || HostLstat(b.c_str(), &second) != 0 ||
        !SameInode(first, second))
        return false;
    errno = EEXIST;  // for the caller, whose rename did nothing
    return true;
}

// Renames a host entry and takes the change into the cached reads of the directories it
// leaves and enters. replace: the new name is taken, by a file the entry replaces.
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

// Unlinks a host entry and takes that into the cached read of its directory.
bool UnlinkHostEntry(const std::string& host) {
    ListingUpdate update(HostDirOf(host));
    if (HostUnlink(host.c_str()) != 0) return false;
    update.Removed(HostBaseOf(host));
    return true;
}

// Whether a host name is itself the DOS name it is listed under (no alias).
bool IsOwnDosName(const std::string& hostName, const std::string& dosName) {
    std::string cp437;
    return HostNameToCp437(hostName, &cp437) && SameDosName(cp437, dosName);
}

// The host entry a copy or move of `from` to `to` makes or replaces.
struct TargetEntry {
    std::string Host;
    bool Exists = false;
};

// When the target keeps the source's DOS name, the copy keeps the source's host name (long
// names survive), and only an entry of that host name is in its way, or one that is that
// 8.3 name itself (DOS holds SONG.MOD and song.mod for one name). An alias in the target
// directory that happens to be the source's stands for another long name there: its file is
// never the one the copy replaces.
TargetEntry TargetOf(const Located& from, const Located& to) {
    if (!SameDosName(LastDosName(from.Full), LastDosName(to.Full))) return {to.Host, to.Exists};
    std::string kept = JoinHost(HostDirOf(to.Host), HostBaseOf(from.Host));
    if (kept == to.Host) return {kept, to.Exists};
    if (!HostEntryMissing(kept)) return {kept, true};
    if (to.Exists && IsOwnDosName(HostBaseOf(to.Host), LastDosName(to.Full)))
        return {to.Host, true};
    return {kept, false};
}

// The DOS path of a target's host entry, in the directory `to` names.
std::string DosPathOfTarget(const Located& to, const std::string& host) {
    std::string dir = to.Full.substr(0, to.Full.rfind('\\') + 1);
    std::shared_ptr<DirListing> listing = ListDirectory(HostDirOf(host));
    long i = listing ? listing->FindHost(HostBaseOf(host)) : -1;
    if (i < 0 || listing->Entries[static_cast<size_t>(i)].Dos[0] == ' ') return to.Full;
    return dir + FieldToName(listing->Entries[static_cast<size_t>(i)].Dos);
}

// The DOS path a new host entry of the directory `to` names would be listed under: the name
// a new name gets beside the names there.
bool DosPathOfNewTarget(const Located& to, const std::string& host, std::string* dosPath) {
    std::shared_ptr<DirListing> listing = ListDirectory(HostDirOf(host));
    if (!listing) return false;
    std::string name = HostBaseOf(host), cp437;
    ListEntry entry{0, {}, 0};
    OwnDosName(name, &entry, &cp437);
    if (!GiveNewDosName(&entry, name, listing->Entries.Data(), listing->Index, listing->Retired))
        return false;
    *dosPath = to.Full.substr(0, to.Full.rfind('\\') + 1) + FieldToName(entry.Dos);
    return true;
}

bool OnOneFileSystem(const std::string& sourceHost, const std::string& targetHost) {
    struct stat from, toDir;
    if (HostLstat(sourceHost.c_str(), &from) != 0) return false;
    if (HostStat(HostDirOf(targetHost).c_str(), &toDir) != 0) return false;
    return from.st_dev == toDir.st_dev && !faults::MovesAcrossFileSystems();
}

bool HostAttributes(const std::string& host, uint8_t* attr, uint64_t* size) {
    uint64_t bytes;
    uint8_t a;
    if (!HostEntryAttributes(AT_FDCWD, host.c_str(), &a, &bytes)) return false;
    if (attr) *attr = a;
    if (size) *size = bytes;
    return true;
}

// Whether a copy or move may take the place of this host entry: a regular file, read-only
// ones too. The user agreed to replace it, and the rename over it needs no write permission
// on it, so its flags are never changed and have nothing to be restored to on a failure.
bool IsReplaceable(const std::string& host) {
    struct stat st;
    return HostStat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether a file is still the version that was copied: another program's save gives it a new
// inode, or at least a new change time.
bool SameVersion(const struct stat& now, const struct stat& copied) {
    return SameInode(now, copied) && now.st_size == copied.st_size &&
           now.st_ctim.tv_sec == copied.st_ctim.tv_sec &&
           now.st_ctim.tv_nsec == copied.st_ctim.tv_nsec;
}

// Whether a file's change time tells each new version of it: one with nanoseconds, on a file
// system whose every change this machine's kernel stamps. A FAT volume stamps the modification
// time alone, in 2-second steps, and gives it as the change time, which a program may set back
// (as a tag editor does that keeps a file's time); a FUSE or network file system's times may
// be cached, or made up. A time without nanoseconds is taken for one of such a grain.
bool ChangeTimeTellsVersions(const std::string& host, const struct stat& copied) {
    return copied.st_ctim.tv_nsec != 0 && FileSystemReportsEveryChange(host.c_str());
}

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

enum class SourceLeft {
    Removed,   // the move is complete
    Replaced,  // another program saved a new version over the source: both stay
    Kept,      // it could not be removed and stays as it was
};

// Removes a moved file's source once its copy `to` is complete and on the disk, if its path
// still names the very file that was copied: another program may have saved a new version
// there since (a new file renamed over the old one, or the old one edited in place), which
// must stay. Where the change time cannot tell a new version, the source's bytes are compared
// with the copy's once it is set aside for its removal: a source removed held the bytes of its
// copy when it was set aside.
// A source that another program removed meanwhile is gone as the move wants it.
SourceLeft RemoveMovedSource(const std::string& host, const struct stat& copied,
                             const std::string& to) {
    struct stat st;
    if (HostStat(host.c_str(), &st) != 0)
        return errno == ENOENT ? SourceLeft::Removed : SourceLeft::Kept;
    if (!SameVersion(st, copied)) return SourceLeft::Replaced;
    std::string dir = HostDirOf(host);
    ListingUpdate update(dir);
    bool byBytes = !ChangeTimeTellsVersions(host, copied);
    switch (RemoveIfStill(host, copied, true, byBytes ? &to : nullptr)) {
        case Removal::Removed:
            // Not flushed: a crash that undoes the removal leaves the file in both places,
            // which loses nothing, and a flush of the source's directory per file would cost
            // more than the copy of a small file.
            update.Removed(HostBaseOf(host));
            return SourceLeft::Removed;
        case Removal::Changed:
            return SourceLeft::Replaced;
        case Removal::Failed:
            break;
    }
    return SourceLeft::Kept;
}

// A move renames on one host file system. Across two it copies, and CopyHostFile has the
// copy on the disk (fsync) before it returns, so the source is removed only once nothing
// can take the copy away. When the source cannot go, a new target is taken back; one that
// replaced an old target stays, since the old one is gone and the copy is all there is. A
// source that another program replaced meanwhile stays beside the copy of the old version.
// A move between file systems in an open run whose copy is made but not yet on the disk: its
// source stays until the run is flushed.
struct PendingMove {
    std::string SourceDos;
    std::string Source;
    std::string Target;
    struct stat Copied;
};

// The open run of moves (files.h), the files its moves made, and the sources its flushes
// could not remove.
struct MoveRunState {
    bool Open = false;
    std::vector<PendingMove> Pending;
    uint64_t PendingBytes = 0;
    std::set<std::pair<dev_t, ino_t>> Made;
    std::vector<std::string> Failed;
};
MoveRunState MoveRun;

// A run is flushed at the latest after this many files or bytes, which bounds what a crash
// can leave in two places.
constexpr size_t RunFiles = 512;
constexpr uint64_t RunBytes = 256u << 20;

// Whether every file system that holds a pending copy is flushed to the disk.
bool FlushTargetFileSystems() {
    // A run's copies mostly share one directory: each directory is looked at once.
    std::vector<std::string> seen;
    std::vector<dev_t> flushed;
    for (const PendingMove& move : MoveRun.Pending) {
        std::string dir = HostDirOf(move.Target);
        if (std::find(seen.begin(), seen.end(), dir) != seen.end()) continue;
        seen.push_back(dir);
        HostFd fd(HostOpen(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        if (!fd.IsOpen()) return false;
        bool synced = HostFstat(fd.Get(), &st) == 0 &&
                      (std::find(flushed.begin(), flushed.end(), st.st_dev) != flushed.end() ||
                       HostSyncFileSystem(fd.Get()) == 0);
        if (!synced) return false;
        flushed.push_back(st.st_dev);
    }
    return true;
}

// Ends a move whose copy is on the disk: its source goes, while it is the file copied. When
// it cannot, a new target is taken back; a source that another program replaced meanwhile
// stays beside the copy of the old version. False when the move failed.
bool RemoveSourceOfMove(const std::string& from, const std::string& to, const struct stat& copied,
                        Existing existing) {
    SourceLeft left = RemoveMovedSource(from, copied, to);
    if (left == SourceLeft::Kept && existing == Existing::Refuse) UnlinkHostEntry(to);
    return left == SourceLeft::Removed;
}

void FlushPendingMoves() {
    bool durable = MoveRun.Pending.empty() || FlushTargetFileSystems();
    for (const PendingMove& move : MoveRun.Pending) {
        bool removed =
            durable && RemoveSourceOfMove(move.Source, move.Target, move.Copied, Existing::Refuse);
        if (!durable) UnlinkHostEntry(move.Target);  // not known to be on the disk: taken back
        if (!removed) MoveRun.Failed.push_back(move.SourceDos);
    }
    MoveRun.Pending.clear();
    MoveRun.PendingBytes = 0;
}

// A move renames on one host file system. Across two it copies, and has the copy on the disk
// before the source goes: at once (fsync) on its own, or with the other copies of an open run
// when that is flushed. A copy that replaces an old target is always on the disk at once,
// since the old target goes with the rename. When the source cannot go, a new target is taken
// back; one that replaced an old target stays, since the old one is gone and the copy is all
// there is.
bool RenameOrCopyHostFile(const Located& source, const std::string& to, Existing existing) {
    const std::string& from = source.Host;
    if (OnOneFileSystem(from, to)) {
        if (RenameHostEntry(from, to, existing == Existing::Replace)) return true;
        if (errno != EXDEV) return false;  // one device, yet two mounts: copy as below
    }
    bool deferred = MoveRun.Open && existing == Existing::Refuse;
    struct stat copied;
    const struct stat* seen = source.Seen ? &*source.Seen : nullptr;
    if (!CopyHostFile(from, to, existing, deferred ? Flush::No : Flush::ToDisk,
                      Permissions::ReadOnlyKept, &copied, seen))
        return false;
    if (!deferred) return RemoveSourceOfMove(from, to, copied, existing);
    MoveRun.Pending.push_back({source.Full, from, to, copied});
    MoveRun.PendingBytes += static_cast<uint64_t>(copied.st_size);
    if (MoveRun.Pending.size() >= RunFiles || MoveRun.PendingBytes >= RunBytes) FlushPendingMoves();
    return true;
}

// Whether the target is a file that a move of the open run put there: replacing it would
// lose the file moved before, whose source is gone (case twins, or long names under
// aliases, can meet so in the target directory).
bool MadeByThisRun(const std::string& to) {
    struct stat st;
    return MoveRun.Open && HostStat(to.c_str(), &st) == 0 &&
           MoveRun.Made.count({st.st_dev, st.st_ino});
}

void NoteMadeByThisRun(const std::string& to) {
    struct stat st;
    if (MoveRun.Open && HostStat(to.c_str(), &st) == 0) MoveRun.Made.insert({st.st_dev, st.st_ino});
}

bool MoveHostFile(const Located& source, const std::string& to, Existing existing) {
    if (existing == Existing::Replace && (SameHostFile(source.Host, to) || MadeByThisRun(to))) {
        errno = EEXIST;
        return false;
    }
    if (!RenameOrCopyHostFile(source, to, existing)) return false;
    NoteMadeByThisRun(to);
    return true;
}

// Whether the entry a transfer to `to` meets is a file (not a directory); found then gets its
// DOS path.
bool FoundTargetFile(const Located& to, const TargetEntry& entry, std::string* found) {
    uint8_t attr;
    if (!entry.Exists || !HostAttributes(entry.Host, &attr, nullptr) || (attr & AttrDirectory))
        return false;
    *found = DosPathOfTarget(to, entry.Host);
    return true;
}

// Whether room has room for the source's size. The look at the source serves its copy too.
bool HasRoomFor(Located* from, const RoomCheck& room) {
    uint64_t size = 0;  // what cannot be looked at (a broken link) takes no room
    struct stat st;
    if (HostStat(from->Host.c_str(), &st) == 0) {
        from->Seen = st;
        if (S_ISREG(st.st_mode)) size = static_cast<uint64_t>(st.st_size);
    }
    if (room(size)) return true;
    errno = ENOSPC;
    return false;
}

// A copy or move of the file `source` to the path `target`; made gets the DOS path of the
// file it made or replaced, found that of the file that refused it (FoundTargetFile). room,
// when given, is asked before anything else is done.
bool Transfer(std::string_view source, std::string_view target, bool moving, Existing existing,
              std::string* made, std::string* found = nullptr, const RoomCheck& room = {}) {
    OneLookAtReports look;
    Located from, to;
    if (!LocateExisting(source, &from) || from.WantsDir || IsRoot(from)) return false;
    if (!Locate(target, &to) || to.WantsDir) return false;
    if (room && !HasRoomFor(&from, room)) return false;
    TargetEntry entry = TargetOf(from, to);
    if (entry.Exists && existing == Existing::Refuse) {
        if (found) FoundTargetFile(to, entry, found);
        errno = EEXIST;
        return false;
    }
    if (entry.Exists && !IsReplaceable(entry.Host)) return false;
    if (!entry.Exists) existing = Existing::Refuse;
    bool done = moving
                    ? MoveHostFile(from, entry.Host, existing)
                    : CopyHostFile(from.Host, entry.Host, existing,
                                   existing == Existing::Replace ? Flush::ToDisk : Flush::No,
                                   Permissions::AsHeld, nullptr, from.Seen ? &*from.Seen : nullptr);
    if (done && made) *made = DosPathOfTarget(to, entry.Host);
    return done;
}

}  // namespace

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

bool CopyFile(std::string_view source, std::string_view target, std::string* made,
              std::string* found, const RoomCheck& room) {
    return Transfer(source, target, false, Existing::Refuse, made, found, room);
}

bool MoveFile(std::string_view source, std::string_view target, std::string* made,
              std::string* found, const RoomCheck& room) {
    return Transfer(source, target, true, Existing::Refuse, made, found, room);
}

bool CopyOver(std::string_view source, std::string_view target, std::string* made) {
    return Transfer(source, target, false, Existing::Replace, made);
}

bool MoveOver(std::string_view source, std::string_view target, std::string* made) {
    return Transfer(source, target, true, Existing::Replace, made);
}

bool FindTransferTarget(std::string_view source, std::string_view target, std::string* existing) {
    OneLookAtReports look;
    Located from, to;
    if (!LocateExisting(source, &from) || !Locate(target, &to) || to.WantsDir) return false;
    return FoundTargetFile(to, TargetOf(from, to), existing);
}

bool TransferTargetName(std::string_view source, std::string_view target, std::string* dosPath) {
    OneLookAtReports look;
    Located from, to;
    if (!LocateExisting(source, &from) || !Locate(target, &to) || to.WantsDir) return false;
    TargetEntry entry = TargetOf(from, to);
    if (!entry.Exists) return DosPathOfNewTarget(to, entry.Host, dosPath);
    *dosPath = DosPathOfTarget(to, entry.Host);
    return true;
}

void BeginMoveRun() {
    MoveRun.Open = true;
    MoveRun.Made.clear();
}

void FlushMoveRun() {
    FlushPendingMoves();
}

void EndMoveRun() {
    FlushPendingMoves();
    MoveRun.Open = false;
    MoveRun.Made.clear();
}

bool TakeFailedMove(std::string* source) {
    if (MoveRun.Failed.empty()) return false;
    *source = MoveRun.Failed.front();
    MoveRun.Failed.erase(MoveRun.Failed.begin());
    return true;
}

bool SameEntry(std::string_view a, std::string_view b) {
    Located first, second;
    return LocateExisting(a, &first) && LocateExisting(b, &second) &&
           SameHostFile(first.Host, second.Host);
}

TextReader::~TextReader() {
    Close();
}

bool TextReader::Open(std::string_view dosPath) {
    Located loc;
    errno = 0;
    // A path that leads nowhere without a host error is a file that is not there.
    if (!LocateExisting(dosPath, &loc)) return Failed(errno != 0 ? errno : ENOENT);
    return OpenHost(loc.Host);
}

bool TextReader::OpenHost(const std::string& hostPath) {
    Close();
    failure_ = "";
    errno = 0;
    HostFd fd = OpenRegularForReading(hostPath);
    if (!fd.IsOpen()) return Failed(errno);  // 0: there, but no regular file
    file_ = fdopen(fd.Get(), "rb");
    if (!file_) return Failed(errno);
    fd.Release();  // the stream closes it
    return true;
}

bool TextReader::Failed(int error) {
    Close();
    const char* words = error != 0 ? strerrordesc_np(error) : "Not a regular file";
    failure_ = words ? words : "Unknown error";
    return false;
}

std::string_view TextReader::OpenFailure() const {
    return failure_;
}

bool TextReader::ReadLine(std::string* line, size_t keep) {
    line->clear();
    if (!file_ || ended_) return false;
    for (;;) {
        int c = getc(file_);
        if (c == EOF || c == CtrlZ) {
            ended_ = true;
            return !line->empty();
        }
        if (c == '\n') return true;
        if (c == '\r') {
            int next = getc(file_);
            if (next != '\n' && next != EOF) ungetc(next, file_);
            return true;
        }
        if (line->size() < keep) line->push_back(static_cast<char>(c));
    }
}

bool TextReader::SkipUtf8Mark() {
    static constexpr unsigned char Mark[] = {0xEF, 0xBB, 0xBF};
    unsigned char start[sizeof Mark];
    if (!file_) return false;
    if (fread(start, 1, sizeof start, file_) == sizeof start &&
        std::memcmp(start, Mark, sizeof Mark) == 0)
        return true;
    rewind(file_);
    return false;
}

void TextReader::Close() {
    if (file_) fclose(file_);
    file_ = nullptr;
    ended_ = false;
}

TextWriter::~TextWriter() {
    if (file_) Close();
}

bool TextWriter::Create(std::string_view dosPath) {
    if (file_) Close();
    failed_ = false;
    Located loc;
    if (!Locate(dosPath, &loc) || loc.WantsDir) return false;
    if (loc.Exists) {
        struct stat st;
        uint8_t attr;
        // Only an existing regular file that is not read-only may be emptied, and never
        // through a link (symbolic, or a second name of a file): that would empty whatever
        // file the link stands for.
        if (HostLstat(loc.Host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
            !HostAttributes(loc.Host, &attr, nullptr) || (attr & AttrReadOnly))
            return false;
    }
    std::optional<ListingUpdate> update;  // a new file is a change of its directory
    if (!loc.Exists) update.emplace(HostDirOf(loc.Host));
    HostFd fd(HostOpen(
        loc.Host.c_str(),
        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!fd.IsOpen()) return false;
    if (update) update->Added(HostBaseOf(loc.Host), DT_REG);
    struct stat opened;
    if (HostFstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        !(file_ = fdopen(fd.Get(), "wb")))
        return false;
    fd.Release();  // the stream closes it
    return true;
}

// The run's earlier file goes first and the new one is made under its name with O_EXCL, so
// an entry someone else left under that name is never removed, emptied or written through.
int CreateRunFile(const std::string& host) {
    SignalsHeld held;  // never made without being recorded for erasing
    ListingUpdate update(HostDirOf(host));
    const bool replacing = IsRunFile(host) && HostUnlink(host.c_str()) == 0;
    HostFd fd(HostOpen(host.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
    if (!fd.IsOpen()) return -1;
    if (!RecordRunFile(host, fd.Get())) {
        fd.Reset();
        HostUnlink(host.c_str());
        return -1;
    }
    if (replacing) {
        update.SameNames(HostBaseOf(host));
    } else {
        update.Added(HostBaseOf(host), DT_REG);
    }
    return fd.Release();
}

bool TextWriter::CreateRunFile(std::string_view dosPath) {
    if (file_) Close();
    failed_ = false;
    Located loc;
    if (!Locate(dosPath, &loc) || loc.WantsDir) return false;
    HostFd fd(dos::CreateRunFile(loc.Host));
    if (!fd.IsOpen() || !(file_ = fdopen(fd.Get(), "wb"))) return false;
    fd.Release();  // the stream closes it
    return true;
}

bool TextWriter::WriteLine(std::string_view line) {
    bool ok = file_ && !faults::Inject(Call::Write) &&
              fwrite(line.data(), 1, line.size(), file_) == line.size() &&
              fwrite("\r\n", 1, 2, file_) == 2;
    if (!ok) failed_ = true;
    return ok;
}

bool TextWriter::Close() {
    bool ok = file_ && !failed_;
    if (file_) {
        ok = !faults::Inject(Call::Write) && fflush(file_) == 0 && ok;
        ok = !faults::Inject(Call::Close) && ok;
        ok = fclose(file_) == 0 && ok;
    }
    file_ = nullptr;
    failed_ = false;
    return ok;
}

}  // namespace dos
