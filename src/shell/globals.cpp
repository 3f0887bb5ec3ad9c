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
ShortString<255> OverlayPath;
int CommandArgCount;
char** CommandArgs;
bool StartUpStopped;

void SaveWholeScreen() {
    SaveRegion(1, 1, 80, 25, 0, DialogBuffer);
}

void RestoreWholeScreen() {
    RestoreRegion(1, 1, 80, 25, 0, DialogBuffer);
}

namespace {

void InitPanelGlobals() {
    EntryTable.Clear();
    for (auto& column : PageGrid)
        for (PageEntry& e : column) e = PageEntry{};
    TagMemory.Clear();
    EntryCount = 0;
    DirCount = 0;
    TagCount = 0;
    AllTagged = false;
    ColumnX[1] = 4;
    ColumnX[2] = 30;
    ColumnX[3] = 56;
    PanelTopRow = 6;
    PanelLastRow = 20;
    PageTop = 1;
    RedrawFrames = true;
    CursorIndex = 0;
    BarX = 4;
    BarY = 6;
    HighlightText.Clear();
    CurrentDir.Clear();
    CurrentDrive = ' ';
    for (auto& dir : DriveDirs) dir.Clear();
    DriveLetters.Clear();
    FileMask = "*.*";
}

void InitPlayerGlobals() {
    for (PlayerConfig& c : ConfigTable) c = PlayerConfig{};
    ConfigCount = 0;
    CurrentConfig = 1;
    ConfigNumberText = "1";
    ListPath.Clear();
}

void InitFileOpsGlobals() {
    DestPath.Clear();
    NoRoom = false;
    FlagReadOnly = FlagHidden = FlagSystem = FlagArchive = false;
}

}  // namespace

void InitGlobals() {
    QuitRequested = false;
    EmsAllowed = true;
    StartUpStopped = false;
    Key = KeyCode{};
    CommandStart = 0;
    SavedCursorX = SavedCursorY = 0;
    for (SaveBuffer* b : {&ScreenBuffer, &DialogBuffer, &FieldBuffer, &NoticeBuffer})
        b->InUse = false;
    StartDir.Clear();
    StartDirGiven = false;
    InitialDir = dos::GetCurrentDir(0);
    if (!InitialDir.EndsWith('\\')) InitialDir.Append('\\');
    ExeDir.Clear();
    ConfigPath.Clear();
    OverlayPath.Clear();
    CommandArgCount = 0;
    CommandArgs = nullptr;
    InitPanelGlobals();
    InitPlayerGlobals();
    InitFileOpsGlobals();
}
