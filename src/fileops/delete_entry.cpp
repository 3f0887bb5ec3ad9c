// D: the highlighted file deleted, or the highlighted subdirectory removed when it is empty,
// after one confirmation. A subdirectory that holds anything, hidden and system entries
// included, is left alone without a word. An entry the file system will not remove stays as
// it was, read-only flag included, with the notice "Delete failed."; one that another
// program removed meanwhile is simply gone from the refreshed panel.
#include "dos/find.h"
#include "dos/paths.h"
#include "fileops/fileops.h"
#include "fileops/single_entry.h"
#include "player/player.h"

namespace {

// A subdirectory's search begins with "." and ".."; it is empty when the third step finds
// nothing more. A search that fails earlier counts as not empty: nothing is removed then.
// The pattern has room for "\*.*" after a path of 255 characters.
bool DirectoryIsEmpty(const ShortString<255>& path) {
    ShortString<255 + 4> pattern(path);
    pattern.Append("\\*.*");
    dos::SearchRec rec;
    if (dos::FindFirst(pattern, 63, &rec) != 0) return false;
    if (dos::FindNext(&rec) != 0) return false;
    int third = dos::FindNext(&rec);
    return third == dos::ErrNoMoreFiles || third == dos::ErrFileNotFound;
}

bool ConfirmRemoval(char kind, const ShortString<12>& name) {
    if (kind == 'D') return ConfirmDialog(20, 61, 20, 61, "REMOVING the subdirectory:  " + name);
    // The title is centred as between columns 25 and 56, but with a 12-character name it is
    // 32 characters, the whole inside of the box: centred in the box it comes out at the
    // same place and is not cut.
    return ConfirmDialog(24, 57, 24, 57, "DELETING the file:  " + name);
}

}  // namespace

void DeleteEntry() {
    if (!CursorOnEntry()) return;
    char kind = EntryTable[CursorIndex].Kind;
    if (kind != 'N' && kind != 'D') return;
    int32_t oldCount = EntryCount;
    int32_t oldIndex = CursorIndex;
    ShortString<12> name = EntryTable[CursorIndex].Name;
    ShortString<255> path;
    if (!JoinPath(&path, CurrentDir, name)) return EndWithFailure("Path too long.");
    SaveWholeScreen();
    CollectTagged();
    if (kind == 'D' && !DirectoryIsEmpty(path)) {
        RestoreWholeScreen();
        return;
    }
    if (!ConfirmRemoval(kind, name)) {
        RestoreWholeScreen();
        return;
    }
    RedrawFrames = true;
    bool removed = kind == 'D' ? RemoveDir(path) : EraseEvenIfReadOnly(path);
    if (!removed && (FileExists(path) || DirExists(path + '\\')))
        return EndWithFailure("Delete failed.");
    RefreshAfterRemoval(oldCount, oldIndex);
}
