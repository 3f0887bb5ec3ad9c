// Tagging: Space tags or untags the highlighted file and steps on; Alt-T tags every file,
// or untags them all when the last Alt-T tagged them all. TagCount always counts the
// tagged entries; TagMemory is brought up to date by CollectTagged before every re-read.
#include "panel/panel.h"
#include "panel/panel_text.h"
#include "player/player.h"
#include "tools/tools.h"

namespace {

constexpr char TagMarkText[] = "\x10";

// Writes the tag mark (or a blank) into the bar's slot and steps on; on the last entry the
// mark goes inside the bar, which stays.
void ShowMarkAndStep(std::string_view mark) {
    if (CursorIndex < EntryCount) {
        WriteAt(BarX - 1, BarY, mark, SlotPen);
        MoveBar('+');
    } else {
        WriteAt(BarX - 1, BarY, mark, BarPen);
    }
}

void SetAllFileTags(uint8_t tagged) {
    for (int i = 1; i <= EntryCount; ++i)
        if (EntryTable[i].Kind == 'N') EntryTable[i].Tagged = tagged;
}

}  // namespace

void ToggleTag() {
    if (!CursorOnEntry()) return;
    DirEntry& entry = EntryTable[CursorIndex];
    if (entry.Kind != 'N') {
        if (CursorIndex < EntryCount) MoveBar('+');
        return;
    }
    if (entry.Tagged == 0) {
        entry.Tagged = 1;
        CollectTagged();
        ShowMarkAndStep(TagMarkText);
    } else {
        --TagCount;
        entry.Tagged = 0;
        ShowMarkAndStep(" ");
    }
}

void ToggleAllTags() {
    for (int i = 1; i <= EntryCount; ++i)
        if (EntryTable[i].Kind == 'N' && EntryTable[i].Tagged == 0) AllTagged = false;
    if (AllTagged) {
        TagCount = 0;
        SetAllFileTags(0);
    } else {
        AllTagged = true;
        TagCount = EntryCount - DirCount;
        SetAllFileTags(1);
    }
    DrawPage();
    if (EntryCount > 0) HighlightBar();
}

void ForgetTag(std::string_view name) {
    ShortString<12> forgotten(name);  // name may be a TagMemory slot itself
    for (auto& tagged : TagMemory)
        if (tagged == forgotten) tagged.Clear();
}
