// Directory watches through inotify: one descriptor for the program, read without waiting.
#include "dos/internal/dir_watch.h"

#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

namespace dos {

namespace {

constexpr uint32_t NameChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t DirectoryChanges = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

int Descriptor = -2;  // -2: not made yet; -1: the host has none to give

int InotifyDescriptor() {
    if (Descriptor == -2) Descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    return Descriptor;
}

// File systems whose directories can change without this machine's kernel seeing it.
bool ReportsEveryChange(const struct statfs& fs) {
    switch (static_cast<uint32_t>(fs.f_type)) {
        case 0x6969:      // NFS
        case 0x517B:      // SMB
        case 0xFF534D42:  // CIFS
        case 0xFE534D42:  // SMB2
        case 0x65735546:  // FUSE
        case 0x00C36400:  // Ceph
        case 0x01021997:  // 9P
        case 0x5346414F:  // AFS
        case 0x47504653:  // GPFS
        case 0x013111A8:  // IBRIX
            return false;
        default:
            return true;
    }
}

}  // namespace

bool FileSystemReportsEveryChange(const char* path) {
    struct statfs fs;
    return statfs(path, &fs) == 0 && ReportsEveryChange(fs);
}

int WatchDirectory(int dirFd) {
    int inotify = InotifyDescriptor();
    struct statfs fs;
    if (inotify < 0 || fstatfs(dirFd, &fs) != 0 || !ReportsEveryChange(fs)) return -1;
    // Through the open descriptor, so that the watch is on the very directory that was read.
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", dirFd);
    return inotify_add_watch(inotify, self, NameChanges | DirectoryChanges | IN_ONLYDIR);
}

void UnwatchDirectory(int watch) {
    if (watch >= 0 && Descriptor >= 0) inotify_rm_watch(Descriptor, watch);
}

void ReadWatchedChanges(ChangeSeen seen) {
    if (Descriptor < 0) return;
    alignas(inotify_event) char buffer[16384];
    // A read takes every report queued, as many as fit: one that left room for the longest
    // report found none after its last, and another read would only learn that again.
    constexpr ssize_t LongestReport = sizeof(inotify_event) + NAME_MAX + 1;
    for (bool more = true; more;) {
        ssize_t n = read(Descriptor, buffer, sizeof buffer);
        if (n <= 0) return;  // nothing more reported (EAGAIN)
        more = n > static_cast<ssize_t>(sizeof buffer) - LongestReport;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                seen(-1, WatchedChange::Lost, {}, false);
            } else if (e->mask & DirectoryChanges) {
                seen(e->wd, WatchedChange::Directory, {}, false);
            } else if (e->mask & NameChanges) {
                std::string_view name(e->name, strnlen(e->name, e->len));
                seen(e->wd, WatchedChange::Name, name, (e->mask & (IN_CREATE | IN_MOVED_TO)) != 0);
            }
        }
    }
}

}  // namespace dos
