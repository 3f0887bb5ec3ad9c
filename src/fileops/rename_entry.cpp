// R: the highlighted file renamed within the current directory. The new name is typed into
// a field that takes only DOS 8.3 names: up to 8 characters, then one '.' and up to 3 more.
// A name that is taken, or the old name, is refused with a notice; so is a rename the file
// system refuses. A tagged file stays tagged under its new name.
#include "dos/paths.h"
#include "fileops/fileops.h"
#include "fileops/single_entry.h"
#include "player/player.h"

namespace {

ShortString<12> OldName;
ShortString<12> NewName;

void SaveRenameBox() {
    SaveRegion(24, 11, 34, 5, 0, DialogBuffer);
}
void RestoreRenameBox() {
    RestoreRegion(24, 11, 34, 5, 0, DialogBuffer);
}

// The notice stands over the rename box, which is then put back.
void EndWithRenameFailure(std::string_view text) {
    FailureNoticeInRun(text);
    RestoreRenameBox();
}

void WriteNewName() {
    WriteCentered(24, 14, 57, NewName, 3, 0, 0);
}

void TypeIntoNewName() {
    char c = UpCase(static_cast<char>(Key.Code));
    if (dos::IsDosNameChar(static_cast<uint8_t>(c)) && ShortNameHasRoomFor(NewName, c))
        NewName.Append(c);
    WriteNewName();
}

// True on Enter, false on Esc.
bool EditNewName() {
    for (;;) {
        Key = GetKey();
        if (Key.Class == 'n' && Key.Code >= 33 && NewName.Length() < 12) {
            TypeIntoNewName();
        } else if (Key.Class == 'n' && Key.Code == KeyBackspace && !NewName.Empty()) {
            NewName.DeleteLast();
            WriteNewName();
        }
        // Enter and Esc are told by their code alone, whatever the key class.
        if (Key.Code == KeyEnter) return true;
        if (Key.Code == KeyEsc) return false;
    }
}

// A subdirectory of that name counts as taken too: the rename would fail on it.
bool NameTaken(const ShortString<255>& path) {
    return FileExists(path) || DirExists(path + '\\');
}

// A new name the mask does not list takes the file out of the panel: its tag then no longer
// counts, and when it was the last entry the bar steps back onto the new last one.
void PlaceBarAfterRename() {
    if (CursorOnEntry()) {
        HighlightBar();
    } else if (CursorIndex == EntryCount + 1 && EntryCount > 0) {
        MoveBar('-');
    } else {
        RereadWithBarOnFirst();
        CollectTagged();
    }
}

void RedrawPanelAfterRename() {
    ClearPanel();
    CollectTagged();
    ReadAndDrawPage();
    CollectTagged();
    PlaceBarAfterRename();
    DiscardRegion(DialogBuffer);
}

}  // namespace

void RenameEntry() {
    if (!HighlightedIsFile()) return;
    ShortString<255> oldPath;
    if (!JoinPath(&oldPath, CurrentDir, EntryTable[CursorIndex].Name))
        return EndWithFailure("Path too long.");
    CollectTagged();
    NewName.Clear();
    OldName = EntryTable[CursorIndex].Name;
    SaveRenameBox();
    DrawBox(24, 11, 57, 15, 14, 0, 0, 1);
    WriteCentered(24, 12, 57, "RENAMING the file:  " + OldName, 15, 0, 0);
    WriteAt(39, 13, "to:", 15, 0);
    bool entered = EditNewName();
    if (NewName.EndsWith('.')) NewName.DeleteLast();
    if (!entered || NewName.Empty()) {
        RestoreRenameBox();
        return;
    }
    RedrawFrames = true;
    ShortString<255> newPath;
    if (!JoinPath(&newPath, CurrentDir, NewName)) return EndWithRenameFailure("Path too long.");
    if (NameTaken(newPath) || NewName == OldName) {
        NameExistsNotice(NewName);
        RestoreRenameBox();
        return;
    }
    if (!RenameFile(oldPath, newPath)) return EndWithRenameFailure("Rename failed.");
    EntryTable[CursorIndex].Name = NewName;
    RedrawPanelAfterRename();
}
