// The helpers that the files of the file services share: DOS paths resolved to host entries,
// the renames that never replace, and the changes of entries that are taken into the cached
// reads of their directories. Defined in files.cpp. Not for the shell.
#pragma once

#ifndef QUORVEL_DOS_INTERNAL
#error "a header of the runtime's own: the shell uses the runtime's public headers"
#endif

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos/internal/host_fd.h"

namespace dos {

// A DOS path made full and resolved to its host entry.
struct Located {
    std::string Full;  // canonical DOS path, no trailing backslash below a root
    std::string Host;
    bool Exists = false;
    bool WantsDir = false;  // the path was given with a trailing backslash
    // The entry as a transfer looked at it for its size (links followed), when it did.
    std::optional<struct stat> Seen;
};

bool Locate(std::string_view dosPath, Located* loc);
bool LocateExisting(std::string_view dosPath, Located* loc);
// "C:\" and the like.
bool IsRoot(const Located& loc);

std::string HostDirOf(const std::string& host);
std::string HostBaseOf(const std::string& host);
bool HostEntryMissing(const std::string& host);
// Attribute byte and size of a host entry (either may be null); false when it cannot be looked
// at.
bool HostAttributes(const std::string& host, uint8_t* attr, uint64_t* size);

// Six letters and digits for a name of the program's own; they need not be secret, only
// unlikely to be taken, as a taken one is simply tried again.
std::string PrivateName(const std::string& dir);
constexpr int PrivateNameTries = 100;

// Whether the no-replace rename just failed because the host has none (errno).
bool NoReplaceUnsupported();
// Renames from to `to`, failing when `to` is taken, also on a file system without the
// no-replace rename.
bool RenameNoReplace(const std::string& from, const std::string& to);

// Opens a regular file for reading (opened, when given, gets what it is). Pipes, devices,
// sockets and broken links are refused before anything opens them, so no copy or read can
// hang on them. seen, when given, is what a look at the entry just before found.
HostFd OpenRegularForReading(const std::string& host, struct stat* opened = nullptr,
                             const struct stat* seen = nullptr);

// Renames a host entry and takes the change into the cached reads of the directories it
// leaves and enters. replace: the new name is taken, by a file the entry replaces.
bool RenameHostEntry(const std::string& from, const std::string& to, bool replace);

// Unlinks a host entry and takes that into the cached read of its directory.
bool UnlinkHostEntry(const std::string& host);

}  // namespace dos
