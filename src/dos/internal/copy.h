// The copy of one host file to a host entry, complete or not there at all: what the copy and
// the move between file systems share. Defined in copy.cpp. Not for the shell.
#pragma once

#ifndef QUORVEL_DOS_INTERNAL
#error "a header of the runtime's own: the shell uses the runtime's public headers"
#endif

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace dos {

// Bytes read at a time where a copy, or a comparison of two files, goes through a buffer.
constexpr size_t CopyBufferBytes = 1024 * 1024;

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

// What of its source's permissions a copy must hold where its file system can hold them.
enum class Permissions {
    AsHeld,        // a copy: the bytes and the time are the copy, permissions as far as held
    ReadOnlyKept,  // a move: a read-only file stays read-only where the flag can be held
};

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
                  const struct stat* seen = nullptr);

}  // namespace dos
