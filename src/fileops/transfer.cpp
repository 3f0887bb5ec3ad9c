// C and M: the highlighted file copied or moved into a directory the user types in full.
// The tests come in a fixed order: the directory exists, it is not the current directory,
// there is room on its drive, and an existing file of that name may be replaced. Every
// refusal puts the screen back as it was before the key. A copy or move the file system
// refuses is reported. An existing target the user agreed to replace is replaced only by the
// complete file, so it stays as it was when the copy or move fails.
#include "fileops/fileops.h"
#include "fileops/single_entry.h"
#include "player/player.h"

namespace {

// The destination field and its tests; false when the command ends here, the screen then
// put back.
bool AcceptDestination(std::string_view source, Transfer kind) {
    if (!DestinationField()) {
        RestoreWholeScreen();
        return false;
    }
    if (!DestinationIsUsable()) return false;
    if (!DestinationHasRoomFor(source, kind)) {
        NoRoom = true;
        InsufficientSpaceNotice();
        RestoreWholeScreen();
        return false;
    }
    return true;
}

}  // namespace

void CopyEntry() {
    if (!HighlightedIsFile()) return;
    ShortString<12> name = EntryTable[CursorIndex].Name;
    ShortString<255> source;
    if (!JoinPath(&source, CurrentDir, name)) return EndWithFailure("Path too long.");
    ShortString<255> title = "COPYING the file:  " + name;
    NoRoom = false;
    CollectTagged();
    SaveWholeScreen();
    if (!ConfirmDialog(24, 56, 24, 56, title)) {
        RestoreWholeScreen();
        return;
    }
    DrawConfirmBox(24, 56, 24, 56, title, 0);
    if (!AcceptDestination(source, Transfer::Copy)) return;
    ShortString<255> target;
    if (!JoinPath(&target, DestPath, name)) return EndWithFailure("Path too long.");
    const OldTarget old = TargetExists(source, target) ? OldTarget::Replace : OldTarget::Keep;
    if (old == OldTarget::Replace && !OverwriteDialog(target)) {
        RestoreWholeScreen();
        return;
    }
    if (!TransferFile(source, target, Transfer::Copy, old)) return EndWithFailure("Copy failed.");
    RestoreWholeScreen();
}

void MoveEntry() {
    if (!HighlightedIsFile()) return;
    int32_t oldCount = EntryCount;
    int32_t oldIndex = CursorIndex;
    ShortString<12> name = EntryTable[CursorIndex].Name;
    ShortString<255> source;
    if (!JoinPath(&source, CurrentDir, name)) return EndWithFailure("Path too long.");
    ShortString<255> title = "MOVING the file:  " + name;
    NoRoom = false;
    CollectTagged();
    SaveWholeScreen();
    GetFileFlags(source, FlagReadOnly, FlagHidden, FlagSystem, FlagArchive);
    if (!ConfirmDialog(25, 56, 25, 56, title)) {
        RestoreWholeScreen();
        return;
    }
    RedrawFrames = true;
    DrawConfirmBox(25, 56, 25, 56, title, 0);
    if (!AcceptDestination(source, Transfer::Move)) return;
    ShortString<255> target;
    if (!JoinPath(&target, DestPath, name)) return EndWithFailure("Path too long.");
    const OldTarget old = TargetExists(source, target) ? OldTarget::Replace : OldTarget::Keep;
    if (old == OldTarget::Replace) {
        RedrawDestinationField();
        bool replace = OverwriteDialog(target);
        RestoreWholeScreen();
        if (!replace) return;
    }
    // A read-only file moves as it is: making it writable first would make writable every
    // other name of it (a hard link) and the file a link leads to. Its flags go with it.
    if (!TransferFile(source, target, Transfer::Move, old)) {
        SetFileFlags(source, FlagReadOnly, FlagHidden, FlagSystem, FlagArchive);
        return EndWithFailure("Move failed.");
    }
    SetFileFlags(target, FlagReadOnly, FlagHidden, FlagSystem, FlagArchive);
    RefreshAfterRemoval(oldCount, oldIndex);
}
