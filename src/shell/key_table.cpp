// One turn of the main loop: read a key and carry out its command from the key table.
#include "fileops/fileops.h"
#include "panel/panel.h"
#include "player/player.h"
#include "shell/globals.h"
#include "shell/shell.h"

namespace {

using dos::Ordinary;
using dos::Special;
namespace scan = dos::scan;
namespace key = dos::key;

bool NoFileHighlighted() {
    return !HighlightedIsFile();
}
bool PanelHasEntries() {
    return EntryCount > 0;
}
bool FilesTagged() {
    return TagCount > 0;
}

bool IsFunctionKey(KeyCode key) {
    return key.Class == 's' && key.Code >= scan::F1 && key.Code <= scan::F9;
}

void RequestQuit() {
    QuitRequested = true;
}
// F1 is configuration 1, ... F9 configuration 9.
void ChooseConfigOfKey() {
    ChooseConfig(Key.Code - scan::F1 + 1);
}

struct KeyCommand {
    KeyCode Key;
    bool (*RunsOnlyWhen)();  // nullptr: always
    void (*Command)();
};

// Ordinary keys are compared after upper-casing; special keys by scan code.
const KeyCommand KeyTable[] = {
    {Ordinary('H'), nullptr, ShowHelp},               // help screen
    {Ordinary('R'), nullptr, RenameEntry},            // rename the highlighted file
    {Ordinary('D'), nullptr, DeleteEntry},            // delete file or empty dir
    {Ordinary('M'), nullptr, MoveEntry},              // move the highlighted file
    {Ordinary('C'), nullptr, CopyEntry},              // copy the highlighted file
    {Ordinary('P'), HighlightedIsFile, PlayEntry},    // play the highlighted file
    {key::CtrlP, FilesTagged, PlayTaggedInTurn},      // tagged, one run each
    {Ordinary('L'), nullptr, LogDrive},               // log onto a new drive
    {Ordinary('F'), nullptr, ChangeMask},             // change the filespec mask
    {Ordinary(' '), PanelHasEntries, ToggleTag},      // tag or untag, step on
    {key::Enter, NoFileHighlighted, EnterDirectory},  // enter the directory
    {Special(scan::AltX), nullptr, RequestQuit},      // Alt-X: quit
    {Special(scan::F1), nullptr, ChooseConfigOfKey},  // F1..F9: choose configuration
    {Special(scan::F1 + 1), nullptr, ChooseConfigOfKey},
    {Special(scan::F1 + 2), nullptr, ChooseConfigOfKey},
    {Special(scan::F1 + 3), nullptr, ChooseConfigOfKey},
    {Special(scan::F1 + 4), nullptr, ChooseConfigOfKey},
    {Special(scan::F1 + 5), nullptr, ChooseConfigOfKey},
    {Special(scan::F1 + 6), nullptr, ChooseConfigOfKey},
    {Special(scan::F1 + 7), nullptr, ChooseConfigOfKey},
    {Special(scan::F9), nullptr, ChooseConfigOfKey},
    {Special(scan::Up), nullptr, KeyUp},                  // bar up
    {Special(scan::Down), nullptr, KeyDown},              // bar down
    {Special(scan::Left), nullptr, KeyLeft},              // bar one column left
    {Special(scan::Right), nullptr, KeyRight},            // bar one column right
    {Special(scan::AltT), nullptr, ToggleAllTags},        // tag or untag all files
    {Special(scan::Home), nullptr, KeyHome},              // first entry
    {Special(scan::End), nullptr, KeyEnd},                // last entry
    {Special(scan::PgUp), nullptr, KeyPgUp},              // previous page
    {Special(scan::PgDn), nullptr, KeyPgDn},              // next page
    {Special(scan::AltP), FilesTagged, PlayAllTagged},    // tagged files in one run
    {Special(scan::AltD), FilesTagged, DeleteAllTagged},  // delete all tagged files
    {Special(scan::AltM), FilesTagged, MoveAllTagged},    // move all tagged files
    {Special(scan::AltC), FilesTagged, CopyAllTagged},    // copy all tagged files
};

void RunKeyCommand(KeyCode key) {
    for (const KeyCommand& row : KeyTable) {
        if (!(row.Key == key)) continue;
        if (!row.RunsOnlyWhen || row.RunsOnlyWhen()) row.Command();
        return;
    }
}

}  // namespace

void HandleKey() {
    FlagReadOnly = FlagHidden = FlagSystem = FlagArchive = false;
    Key = GetKey();
    CommandStart = dos::MarkArrivedKeys();
    if (Key.Class == 'n') Key.Code = static_cast<uint8_t>(UpCase(static_cast<char>(Key.Code)));
    RunKeyCommand(Key);
    // Also after a command that ended on an F-key of its own (the help screen closed by one).
    if (IsFunctionKey(Key)) RedrawConfigDisplay();
}
