// The run's own files for the programs it runs (Alt-P's list file and its host list): always
// new files that this run made (never through a link, never a file someone else made first)
// in a folder only the user may write, erased at the exit and when a signal ends the program.
#pragma once

#include <string>

namespace dos {

// The program's folder as a full DOS path ending in '\', where the folder may hold the
// run's files: the user owns it, nobody else may write it, and it lies outside /usr and
// /opt, where programs are installed (root's own there too, but the package's); empty
// otherwise or when it lies on no drive.
std::string OwnProgramFolder();

// A private folder made for this run at the first call (mode 0700, under XDG_RUNTIME_DIR
// where that is a folder of the user's own that nobody else may enter, else under TMPDIR
// where that is an absolute directory, else under /tmp), as a full DOS path ending in '\';
// empty when none can be made or it lies on no drive. EraseRunFiles removes it.
std::string PrivateRunFolder();

// Erases the files this run made that are still there as it made them, then its private
// folder (at the exit).
void EraseRunFiles();

}  // namespace dos
