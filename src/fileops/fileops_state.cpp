// The file operations' globals and their start values.
#include "fileops/fileops.h"

ShortString<255> DestPath;
bool NoRoom;
bool FlagReadOnly;
bool FlagHidden;
bool FlagSystem;
bool FlagArchive;

void InitFileOpsGlobals() {
    DestPath.Clear();
    NoRoom = false;
    FlagReadOnly = FlagHidden = FlagSystem = FlagArchive = false;
}
