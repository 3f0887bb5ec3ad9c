// Bringing the panel up to date after the highlighted entry has been deleted or moved away:
// the directory is read again and the bar kept at its screen position where it can be, so
// it marks the entry that took the removed one's place; at the end of the list it marks the
// entry before. When the entry is still there (the file system refused), the panel is read
// again with the bar on that same entry.
#include "dos/files.h"
#include "fileops/fileops.h"
#include "fileops/single_entry.h"
#include "player/player.h"

namespace {

// The directory read again and the page drawn from PageTop; tags that went with the
// removed entry no longer count.
void Reread() {
    ReadAndDrawPage();
    CollectTagged();
}

bool StillThere(int32_t index) {
    uint8_t attr;
    return dos::GetAttributes(EntryPath(EntryTable[index].Name), &attr);
}

// The bar's slot holds the entry CursorIndex names. Changes made by others meanwhile can
// break that; the panel then starts again from its first entry.
bool BarOnItsEntry() {
    int slot = CursorIndex - PageTop;
    return CursorOnEntry() && slot >= 0 && slot < PageSlots;
}

void Bar() {
    if (BarOnItsEntry()) {
        HighlightBar();
        return;
    }
    RereadWithBarOnFirst();
    CollectTagged();
}

}  // namespace

void RefreshAfterRemoval(int32_t oldCount, int32_t oldIndex) {
    ForgetTag(EntryTable[oldIndex].Name);
    if (StillThere(oldIndex)) {
        Reread();
        Bar();
    } else if (PageTop > 1) {
        if (oldIndex < oldCount && oldCount - PageTop != PageSlots - 1) {
            // A full page stays full; a page that was already partial just loses an entry.
            Reread();
            Bar();
        } else {
            // The page was full to its last entry, or the last entry went: the page starts
            // one entry earlier, under a bar that keeps its slot.
            --PageTop;
            Reread();
            --CursorIndex;
            Bar();
        }
    } else if (oldCount == 1) {
        ClearPanel();
        RereadWithBarOnFirst();
        CollectTagged();
    } else if (oldIndex == oldCount) {
        ClearPanel();
        Reread();
        MoveBar('-');
    } else {
        if (oldCount <= PageSlots) ClearPanel();
        Reread();
        Bar();
    }
    DiscardRegion(DialogBuffer);
}
