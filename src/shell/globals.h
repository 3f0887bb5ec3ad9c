// The shell core's globals that every subsystem shares: the last key, the screen save
// buffers and the start-up state. InitGlobals gives every global of the shell (these and
// those of the panel, player and file operations) its start value; tests call it too.
#pragma once

#include <string>

#include "tools/shortstring.h"
#include "tools/tools.h"

extern bool QuitRequested;         // set by Alt-X; the main loop ends after the turn
extern bool EmsAllowed;            // cleared by /NE (accepted; the runtime has no overlays)
extern KeyCode Key;                // the last key read, by the loop or a command's own reads
extern dos::KeyMark CommandStart;  // keys that had arrived when the command began
extern int SavedCursorX;           // console cursor when the program started
extern int SavedCursorY;
extern SaveBuffer ScreenBuffer;       // the console as found at start-up, until the exit
extern SaveBuffer DialogBuffer;       // under a dialog, the help window or a player run
extern SaveBuffer FieldBuffer;        // under the tagged operations' field and overwrite prompt
extern SaveBuffer NoticeBuffer;       // under the tagged operations' space notice
extern ShortString<255> StartDir;     // start directory named by the user, ending in '\'
extern bool StartDirGiven;            // the command line named a directory
extern ShortString<255> InitialDir;   // the directory the panel opens on
extern ShortString<255> ExeDir;       // directory of the program's own file
extern ShortString<255> ConfigPath;   // ExeDir + "QUORVEL.CFG"
extern std::string ConfigHostPath;    // the user's own configuration, read by its host path
                                      // instead of ConfigPath; empty when there is none
extern ShortString<255> OverlayPath;  // program path up to its last '\' + "quorvel.ovr"
extern int CommandArgCount;           // the program's arguments as the platform passed them
extern char** CommandArgs;            // CommandArgs[0] is the program itself
extern bool StartUpStopped;           // a start-up stop printed its lines; the program ends
extern int ExitStatus;                // 0, or 1 when start-up stopped on a host failure

// The whole screen kept in DialogBuffer under a dialog, the help window or a player run, and
// put back.
void SaveWholeScreen();
void RestoreWholeScreen();

// Gives every global of the shell its start value (InitialDir from the runtime's current
// directory of the current drive).
void InitGlobals();
