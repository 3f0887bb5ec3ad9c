// A host file descriptor with one owner. DOS hands out a handle per open file and the program
// must close each one; here the owner closes it when it goes out of scope, so a path that
// returns early cannot leak it. Closes go through the fault seam like every other host call
// of the file services, so the tests can fail them. Not for the shell.
#pragma once

#ifndef QUORVEL_DOS_INTERNAL
#error "a header of the runtime's own: the shell uses the runtime's public headers"
#endif

#include <cerrno>
#include <utility>

namespace dos {

// Closes fd through the fault seam (host_calls.cpp, where the file services' host calls are): 0,
// or -1 with errno set. As on Linux, a close that reports an error has released the
// descriptor all the same.
int HostClose(int fd);

class HostFd {
  public:
    HostFd() = default;
    explicit HostFd(int fd) : fd_(fd) {}
    ~HostFd() { Reset(); }
    HostFd(HostFd&& other) noexcept : fd_(other.Release()) {}
    HostFd& operator=(HostFd&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    HostFd(const HostFd&) = delete;
    HostFd& operator=(const HostFd&) = delete;

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Hands the descriptor to a new owner (a FILE*, a caller that keeps it); none is held then.
    int Release() { return std::exchange(fd_, -1); }
    // Closes the descriptor held, if any, where its close result does not matter (a file only
    // read, or one given up after a failure): errno stays what the failure before set. Then
    // holds fd.
    void Reset(int fd = -1) {
        if (fd_ >= 0) {
            int error = errno;
            HostClose(fd_);
            errno = error;
        }
        fd_ = fd;
    }
    // Closes the descriptor held now: 0, or -1 with errno set when the close failed, which for
    // a file written means its bytes may not all be there. 0 when none is held.
    int Close() { return fd_ >= 0 ? HostClose(Release()) : 0; }

  private:
    int fd_ = -1;
};

}  // namespace dos
