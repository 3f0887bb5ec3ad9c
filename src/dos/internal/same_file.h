// The rules by which two paths or two looks are one file, and the removal that takes a file
// only while its path still names it. Defined in same_file.cpp. Not for the shell.
#pragma once

#ifndef QUORVEL_DOS_INTERNAL
#error "a header of the runtime's own: the shell uses the runtime's public headers"
#endif

#include <sys/stat.h>

#include <string>

namespace dos {

// One file is one file, whatever path reaches it: same device and inode, links followed.
bool SameInode(const struct stat& a, const struct stat& b);
bool IsFileOf(const std::string& host, const struct stat& file);
bool SameHostFile(const std::string& a, const std::string& b);

// Whether a file is still the version that was copied: another program's save gives it a new
// inode, or at least a new change time.
bool SameVersion(const struct stat& now, const struct stat& copied);

// Whether a file's change time tells each new version of it: one with nanoseconds, on a file
// system whose every change this machine's kernel stamps. A FAT volume stamps the modification
// time alone, in 2-second steps, and gives it as the change time, which a program may set back
// (as a tag editor does that keeps a file's time); a FUSE or network file system's times may
// be cached, or made up. A time without nanoseconds is taken for one of such a grain.
bool ChangeTimeTellsVersions(const std::string& host, const struct stat& copied);

// What RemoveIfStill did with the entry.
enum class Removal {
    Removed,  // it was the file, and is gone (or another program removed it meanwhile)
    Changed,  // another program put another file there meanwhile, which stays
    Failed,   // it could not be removed and stays as it was
};

// Removes the entry at path only while it is still `file` (and, when sameBytesAs is given,
// holds the bytes of that file). Looked at under its own name, the entry could be replaced
// by another program's file between the look and the removal; so it is first set aside
// under a fresh name, looked at there, and then removed, or given its name back when it is
// not the file.
Removal RemoveIfStill(const std::string& path, const struct stat& file, bool followLinks,
                      const std::string* sameBytesAs = nullptr);

}  // namespace dos
