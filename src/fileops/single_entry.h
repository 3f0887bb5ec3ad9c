// What the commands on the highlighted entry (copy, move, delete, rename) share.
#pragma once

#include <string_view>

#include "fileops/fileops.h"
#include "panel/panel.h"
#include "shell/globals.h"
#include "tools/tools.h"

// A failure the file system reported ("Copy failed.", ...): the notice is shown over the
// screen as it stands and held, then the screen is put back as it was before the command.
inline void EndWithFailure(std::string_view text) {
    if (!DialogBuffer.InUse) SaveWholeScreen();
    FailureNotice(text);
    RestoreWholeScreen();
}
