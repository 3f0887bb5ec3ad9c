// The tag list and the list file: TagMemory holds the names of the tagged file entries in
// table order, and Alt-P hands them to the player as a text file of full paths.
#include "dos/files.h"
#include "panel/panel.h"
#include "player/player.h"

namespace {

// One line per tagged file (CurrentDir + name), then one empty line. False when the file
// could not be created or written completely.
bool WriteListFile() {
    dos::TextWriter list;
    if (!list.Create(ListPath)) return false;
    for (int k = 1; k <= TagCount; ++k) list.WriteLine(EntryPath(TagMemory[k]));
    list.WriteLine("");
    return list.Close();
}

}  // namespace

bool CollectTagged(bool writeList) {
    for (auto& name : TagMemory) name.Clear();
    TagCount = 0;
    for (int i = DirCount + 1; i <= EntryCount; ++i) {
        if (EntryTable[i].Kind == 'N' && EntryTable[i].Tagged == 1) {
            ++TagCount;
            TagMemory[TagCount] = EntryTable[i].Name;
        }
    }
    return !writeList || WriteListFile();
}
