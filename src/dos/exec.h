// Program runs, as DOS's EXEC: a program file named by its path, a command tail, wait.
// The command is a DOS path (translated to its host path) or, if it begins with '/', a host
// path used as it is; no search along PATH and no shell. The path is cut at 79 characters
// and the tail at 126. The tail is split into arguments at blanks and tabs (double quotes
// group, as a DOS C runtime reads its tail; a NUL splits as a blank); an argument that is a
// full DOS path on a mapped drive, or '@' followed by one, reaches the program as the host
// path (with its '@'), and every other argument, as a host path command, as host text: its
// CP437 characters in UTF-8. What the DOS paths inside a list file mean goes with the run
// as its host list.
// The child gets the terminal in its normal mode (full screen is left first) and the
// program's working directory; while it runs the shell ignores SIGINT and SIGQUIT, and the
// child has their default actions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

// The longest command tail a program gets whole; RunProgram cuts a longer one.
constexpr size_t MaxTailChars = 126;

// Runs the program and waits. Returns its exit status, or -1 when it could not be started
// (the run then ends at once, with no output and no second copy of the shell running).
int RunProgram(std::string_view command, std::string_view tail);
// As RunProgram, for a tail that hands the program the list file at listPath (a DOS path):
// the child's environment names the list file's host list in QUORVEL_HOST_LIST
// (hostlist.h), so the program learns which host file each of the list's DOS paths means.
int RunProgramWithList(std::string_view command, std::string_view tail, std::string_view listPath);

// The argument vector RunProgram would pass (after cutting, splitting and translation);
// argv[0] is the host path of the program. Exposed for tests.
std::vector<std::string> BuildArgv(std::string_view command, std::string_view tail);

// True when an argument has the form of a full DOS path: a letter, ':' and '\'.
bool IsFullDosPathForm(std::string_view arg);

// The host path an argument stands for when it is a full DOS path on a mapped drive
// ("C:\MUSIC\SONG.MOD"); false for anything else, which programs receive as host text.
bool HostPathOfDosArgument(std::string_view arg, std::string* host);

}  // namespace dos
