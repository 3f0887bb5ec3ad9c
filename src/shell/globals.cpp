/*
 * Holds the shell core's shared state and sets it back in one pass, which ends by calling the
 * panel, player and file operations to reset theirs.
 */
#include "shell/globals.h"

#include "dos/drives.h"
#include "fileops/fileops.h"
#include "panel/panel.h"
#include "player/player.h"

bool QuitRequested;
bool EmsAllowed;
KeyCode Key;
dos::KeyMark CommandStart;
int SavedCursorX;
int SavedCursorY;
SaveBuffer ScreenBuffer;
SaveBuffer DialogBuffer;
SaveBuffer FieldBuffer;
SaveBuffer NoticeBuffer;
ShortString<255> StartDir;
bool StartDirGiven;
ShortString<255> InitialDir;
ShortString<255> ExeDir;
ShortString<255> ConfigPath;
std::string ConfigHostPath;
ShortString<255> OverlayPath;
int CommandArgCount;
char** CommandArgs;
bool StartUpStopped;
int ExitStatus;

void SaveWholeScreen() {
    SaveRegion(1, 1, 80, 25, 0, DialogBuffer);
}

void RestoreWholeScreen() {
    RestoreRegion(1, 1, 80, 25, 0, DialogBuffer);
}

void InitGlobals() {
    QuitRequested = false;
    EmsAllowed = true;
    StartUpStopped = false;
    ExitStatus = 0;
    Key = KeyCode{};
    CommandStart = 0;
    SavedCursorX = SavedCursorY = 0;
    // Only the flag is reset here; the rest of each buffer is left as it was.
    for (SaveBuffer* b : {&ScreenBuffer, &DialogBuffer, &FieldBuffer, &NoticeBuffer})
        b->InUse = false;
    StartDir.Clear();
    StartDirGiven = false;
    InitialDir = dos::GetCurrentDir(0);
    if (!InitialDir.EndsWith('\\')) InitialDir.Append('\\');
    ExeDir.Clear();
    ConfigPath.Clear();
    ConfigHostPath.clear();
    OverlayPath.Clear();
    // With a count of 0 NextArgument finds nothing, so the real arguments must be stored after
    // this call and before ReadCommandLine.
    CommandArgCount = 0;
    CommandArgs = nullptr;
    InitPanelGlobals();
    InitPlayerGlobals();
    InitFileOpsGlobals();
}
