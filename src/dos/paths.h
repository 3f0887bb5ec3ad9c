// Names and paths. A DOS path is a drive letter, ':', '\' and names separated by '\'.
// A path without a drive is taken on the current drive; one without a leading '\' against
// that drive's current directory. "." and ".." are resolved, never above the drive's root.
// Names match ignoring case.
//
// Host names appear to DOS as a VFAT volume shows long names: a host name that is a valid
// 8.3 name ignoring case, and unique ignoring case in its directory, is itself in upper
// case; every other name gets a deterministic alias BASE~N.EXT, unique in its directory and
// stable while the directory's set of names does not change. DOS names are code page 437;
// bytes 0x80-0xFF become their Unicode characters in UTF-8 on the host (0xFF is U+00A0).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/cp437.h"

namespace dos {

// DOS error numbers the runtime reports.
constexpr int ErrFileNotFound = 2;
constexpr int ErrPathNotFound = 3;
constexpr int ErrNoMoreFiles = 18;

// Makes a DOS path full and canonical: upper case drive letter, ':', '\', "." and ".."
// resolved (clamped at the root), doubled backslashes collapsed, no trailing backslash
// except for a root. Names keep their case. False when the drive does not exist.
bool FullDosPath(std::string_view dosPath, std::string* full);

// Resolves a DOS path to its host path. Every directory on the way must exist. The last
// name resolves to the existing host entry it names (by DOS name or alias, ignoring case);
// when none exists it becomes the host name for a new entry of that DOS name (cut to 8.3 as
// DOS cuts names, CP437 bytes as UTF-8). *exists tells which. Returns a DOS error number,
// 0 on success: 3 for a missing drive or directory, 2 for a last name DOS cannot hold.
// '/' separates names as '\' does. full, when given, gets the path as FullDosPath makes it.
int ResolveHostPath(std::string_view dosPath, std::string* host, bool* exists = nullptr,
                    std::string* full = nullptr);

// Host path to DOS path on the drive whose root holds it (the longest root), each name as
// its DOS name or alias; false when no mapped drive holds it or a name on the way does not
// exist.
bool HostToDosPath(std::string_view hostPath, std::string* dosPath);

// True when name is a valid 8.3 DOS name in the shell's character set (ignoring case):
// a base of 1-8, an optional '.' and extension of 1-3 characters, none of
// blank, control characters, '"' '*' '+' ',' '/' ':' ';' '<' '=' '>' '?' '\' '|'.
bool IsValidShortName(std::string_view name);

// Whether a DOS name may hold the byte c: every code page 437 byte but the blank, the
// control characters and '"' '*' '+' ',' '/' ':' ';' '<' '=' '>' '?' '\' '|' ('.' is one:
// it parts base and extension). The shell's name, path and mask fields take these and only
// add their own separators, so every name typed there is listed as itself.
bool IsDosNameChar(uint8_t c);

}  // namespace dos
