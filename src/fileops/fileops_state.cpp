#include "fileops/fileops.h"

ShortString<255> DestPath;
bool NoRoom;
bool FlagReadOnly;
bool FlagHidden;
bool FlagSystem;
bool FlagArchive;
