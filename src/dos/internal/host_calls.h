// The host calls of the file services, each offered first to the fault seam of the tests
// (faults.h), which counts it by kind and may fail it (errno set) or run a test's action
// before it. Each answers as the POSIX call it stands for; HostClose is declared beside the
// descriptor's owner (host_fd.h). Not for the shell.
#pragma once

#ifndef QUORVEL_DOS_INTERNAL
#error "a header of the runtime's own: the shell uses the runtime's public headers"
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace dos {

// Looks at an entry, with its times as the seam may stamp them (in FAT's 2-second steps).
int HostStat(const char* path, struct stat* st);
int HostLstat(const char* path, struct stat* st);
int HostFstat(int fd, struct stat* st);
int HostOpen(const char* path, int flags, mode_t mode = 0);
int HostCreateTemporary(char* pattern);
// A new file without a name in dir, which is gone with its descriptor unless it is linked.
// Nothing can reach it by a name meanwhile, so it is made with the permissions it is to have.
int HostCreateUnnamed(const std::string& dir, mode_t mode);
ssize_t HostRead(int fd, void* bytes, size_t count);
ssize_t HostWrite(int fd, const void* bytes, size_t count);
int HostSync(int fd);
// Flushes the whole file system that holds the open file fd.
int HostSyncFileSystem(int fd);
int HostChmod(const char* path, mode_t mode);
int HostFchmod(int fd, mode_t mode);
int HostFutimens(int fd, const struct timespec times[2]);
int HostUtimens(const char* path, const struct timespec times[2]);
// flags: 0 (a plain rename, which replaces) or RENAME_NOREPLACE.
int HostRename(const char* from, const char* to, unsigned flags);
int HostLink(const char* from, const char* to);
// Gives a file made by HostCreateUnnamed the name `to`; fails when the name is taken.
int HostLinkUnnamed(int fd, const char* to);
int HostUnlink(const char* path);
int HostRmdir(const char* path);
// copy_file_range reads and writes in one call: the seam sees it as both.
ssize_t HostCopyRange(int in, int out, size_t count);

}  // namespace dos
