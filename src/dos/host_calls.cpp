// The fault seam at every host call of the file services. A test arms faults::Inject to fail
// the nth call of a kind or to run its action (another program's change to the disk) just
// before it; nothing else here changes what the call does. The calls that may change a
// directory check the cached reads under update just before they are made
// (RecheckListingUpdates), after the seam: a test's action there is a change of another
// program.
#include "dos/internal/host_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "dos/faults.h"
#include "dos/internal/host_fd.h"
#include "dos/internal/listing.h"

namespace dos {

using faults::Call;

namespace {

// A look at an entry, with its times as the seam may stamp them (in FAT's 2-second steps).
int Looked(int result, struct stat* st) {
    if (result != 0 || !faults::TimesStampedCoarsely()) return result;
    for (timespec* t : {&st->st_atim, &st->st_mtim, &st->st_ctim}) *t = {t->tv_sec & ~1L, 0};
    return 0;
}

// Whether the host links a file by its descriptor alone (Linux 6.10 on lets the process that
// made the file do so; before, only a privileged one may). Until the way through /proc is
// seen to work where that did not, it is tried first: /proc costs a path walk per file.
bool LinksByDescriptor = true;

}  // namespace

int HostStat(const char* path, struct stat* st) {
    return faults::Inject(Call::Stat) ? -1 : Looked(stat(path, st), st);
}
int HostLstat(const char* path, struct stat* st) {
    return faults::Inject(Call::Stat) ? -1 : Looked(lstat(path, st), st);
}
int HostFstat(int fd, struct stat* st) {
    return faults::Inject(Call::Stat) ? -1 : Looked(fstat(fd, st), st);
}
int HostOpen(const char* path, int flags, mode_t mode) {
    if (faults::Inject(Call::Open)) return -1;
    if (flags & O_CREAT) RecheckListingUpdates();
    return open(path, flags, mode);
}
int HostCreateTemporary(char* pattern) {
    return faults::Inject(Call::Create) ? -1 : mkostemp(pattern, O_CLOEXEC);
}
int HostCreateUnnamed(const std::string& dir, mode_t mode) {
    if (faults::Inject(Call::Create)) return -1;
    if (faults::UnnamedFilesFail()) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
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
int HostSyncFileSystem(int fd) {
    return faults::Inject(Call::Sync) ? -1 : syncfs(fd);
}

int HostClose(int fd) {
    bool fails = faults::Inject(Call::Close);
    int result = close(fd);
    return fails ? -1 : result;
}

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
ssize_t HostCopyRange(int in, int out, size_t count) {
    if (faults::Inject(Call::Read) || faults::Inject(Call::Write)) return -1;
    return copy_file_range(in, nullptr, out, nullptr, count, 0);
}

}  // namespace dos
