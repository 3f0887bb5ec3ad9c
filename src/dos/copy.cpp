// Copies of host files. A copy is written where no name reaches it (a file without a name, or
// a temporary name of the program's own) and given its name only once every byte is
// written, so a failure leaves no partial target and never harms the source. A copy that
// replaces an old file, or whose source a move removes next, is on the disk (fsync) before
// the rename, so a crash cannot leave neither; a plain copy beside its source protects
// nothing by waiting for the disk, and does not.
#include "dos/internal/copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "dos/console.h"
#include "dos/faults.h"
#include "dos/internal/files.h"
#include "dos/internal/host_calls.h"
#include "dos/internal/host_fd.h"
#include "dos/internal/listing.h"
#include "dos/internal/pending.h"
#include "dos/internal/same_file.h"
#include "dos/paths.h"

namespace dos {

namespace {

// Bytes one copy_file_range call is asked for: the kernel copies them without a trip
// through user memory.
constexpr size_t CopyRangeBytes = 1024 * 1024 * 1024;
constexpr off_t LongCopyBytes = 8 * 1024 * 1024;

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

}  // namespace

bool CopyHostFile(const std::string& from, const std::string& to, Existing existing, Flush flush,
                  Permissions permissions, struct stat* copied, const struct stat* seen) {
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

}  // namespace dos
