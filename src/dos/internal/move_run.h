// The move of one host file: a rename on one file system, else a copy and the removal of
// its source, alone or as part of the open run of moves (dos/files.h). Defined in move_run.cpp.
// Not for the shell.
#pragma once

#ifndef QUORVEL_DOS_INTERNAL
#error "a header of the runtime's own: the shell uses the runtime's public headers"
#endif

#include <string>

#include "dos/internal/copy.h"
#include "dos/internal/files.h"

namespace dos {

// Moves source to the host entry `to`, refusing (EEXIST) to replace the source itself or a
// file that a move of the open run put there.
bool MoveHostFile(const Located& source, const std::string& to, Existing existing);

}  // namespace dos
