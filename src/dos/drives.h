// Drives: DOS drive letters mapped to host directories through the environment.
//   QUORVEL_DRIVE_<L>=HOSTDIR   maps drive L: (C: is / unless QUORVEL_DRIVE_C says otherwise)
//   QUORVEL_FREE_<L>=BYTES      caps the free space drive L: reports
// The current drive and one current directory per drive are the runtime's own state, never
// the process's working directory. At start the current drive is the one whose root holds the
// working directory (the longest such root) and its current directory is the working
// directory; every other drive starts at its root.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

// Reads the drive map from the environment and sets the current drive and directories.
// argv0 is the program's argument 0: when it holds a '/', its real path is the program's
// own path (tests pass a fake program file beside a configuration); otherwise the running
// executable's. Tests call it again after changing the environment; it forgets all earlier
// state, the cached directory reads and the record of the run's own files included.
void InitDrives(const char* argv0);

// Letters of the mapped drives whose host directory exists, in order, upper case.
std::string ListDrives();
bool DriveExists(char letter);
// Host directory of a drive ("" when not mapped), without a trailing slash except for "/".
std::string DriveHostRoot(char letter);

// The current drive's letter, upper case; changing to a drive that does not exist fails.
char CurrentDrive();
bool SetCurrentDrive(char letter);

// The current directory of a drive as a full DOS path: "C:\" or "C:\MUSIC\ROCK" (no
// trailing backslash below the root), as DOS's get-directory service gives it.
// drive: 0 = the current drive, 1 = A:, 2 = B:, ... A drive that does not exist answers
// with its root.
std::string GetCurrentDir(int drive);
// Changes the current directory of the drive the path names (or of the current drive);
// does not change the current drive. Fails (false) when the directory does not exist.
bool ChangeDir(std::string_view dosPath);
// The directory a program shows on the drive the path names, or goes back to when it comes
// to that drive again (one for each drive, the last noted). While it is, it is in use as a
// drive's current directory is: the DOS names of it and of every folder above it are never
// forgotten, so its path keeps naming the same folder. False when it does not exist.
bool NoteDirectoryInUse(std::string_view dosPath);

// Free bytes on a drive: statvfs for an unprivileged user, capped by QUORVEL_FREE_<L>.
// False for a drive that does not exist.
bool DiskFree(char letter, uint64_t* bytes);

// The host path of the user's own copy of a configuration file, which a user may keep and
// change where the program's folder is not theirs: $XDG_CONFIG_HOME/quorvel/NAME, or
// $HOME/.config/quorvel/NAME where XDG_CONFIG_HOME is unset or not an absolute path. Empty
// when nothing but a directory is there, or neither variable gives a place.
std::string UserConfigFile(std::string_view name);

// The executable's real path expressed as a DOS path on the drive that holds it
// (for example "C:\HOME\ME\QUORVEL\BUILD\QUORVEL"); falls back to the host path.
std::string ProgramPath();

}  // namespace dos
