// Watches on host directories: the kernel reports every name made, removed or renamed in a
// watched directory, by this program or any other, the moment it happens. A cached read of a
// watched directory is then known to be current without looking at the directory's times,
// which a file system stamps once a clock tick: two changes in one tick leave the same times,
// so the times alone cannot show a change made in the tick of the read. Not for the shell.
#pragma once

#ifndef QUORVEL_DOS_INTERNAL
#error "a header of the runtime's own: the shell uses the runtime's public headers"
#endif

#include <cstdint>
#include <string_view>

namespace dos {

// What a reported change touched.
enum class WatchedChange {
    Name,       // a name came or went (name says which; added tells how)
    Directory,  // the directory itself went, moved or is watched no more
    Lost,       // reports were lost: every watched directory may have changed
};

// Whether the file system that holds path is one whose every change this machine's kernel
// sees (false for network and user-space file systems, and when it cannot be told).
bool FileSystemReportsEveryChange(const char* path);
// A watch on the open directory dirFd; -1 where none can be had, or where the file system's
// reports are incomplete (network and user-space file systems report only the changes made
// through this machine's kernel).
int WatchDirectory(int dirFd);
void UnwatchDirectory(int watch);
// Hands each change reported since the last call to `seen`.
using ChangeSeen = void (*)(int watch, WatchedChange what, std::string_view name, bool added);
void ReadWatchedChanges(ChangeSeen seen);

}  // namespace dos
