// The tag list and the list file: TagMemory holds the names of the tagged file entries in
// table order, and Alt-P hands them to the player as a text file of full paths.
#include "dos/drives.h"
#include "dos/files.h"
#include "dos/hostlist.h"
#include "panel/panel.h"
#include "player/player.h"
#include "tools/tools.h"

namespace {

// The list file is made beside the program. The directory of a shared install is not the
// user's to write (and one list there would serve every user at once), so where it cannot
// be made there it goes into the user's private scratch directory, and ListPath follows:
// the player is handed that one and the exit erases it.
bool CreateListFile(dos::TextWriter& list) {
    if (list.Create(ListPath)) return true;
    const std::string scratch = dos::PrivateScratchDir();
    if (scratch.empty() || scratch.size() + sizeof ListFileName - 1 > ListPath.Capacity)
        return false;
    if (!list.Create(scratch + ListFileName)) return false;
    ListPath = scratch + ListFileName;
    return true;
}

// Beside the list file, what its DOS paths mean on the host: the names are the shell's
// own, kept with their files for the whole session, and a player that listed the folders
// afresh could number an alias otherwise and play another file.
bool WriteHostList() {
    dos::HostListWriter hosts;
    hosts.Create(ListPath);
    for (int32_t k = 1; k <= TagCount; ++k) hosts.Add(EntryPath(TagMemory[k]));
    return hosts.Close();
}

// One line per tagged file (CurrentDir + name), then one empty line, and the host list.
// False when either could not be created or written completely.
bool WriteListFile() {
    dos::TextWriter list;
    if (!CreateListFile(list)) return false;
    for (int32_t k = 1; k <= TagCount; ++k) list.WriteLine(EntryPath(TagMemory[k]));
    list.WriteLine("");
    return list.Close() && WriteHostList();
}

}  // namespace

void CollectTagged() {
    TagMemory.Clear();
    for (int32_t i = DirCount + 1; i <= EntryCount; ++i)
        if (EntryTable[i].Kind == 'N' && EntryTable[i].Tagged == 1)
            TagMemory.Add(EntryTable[i].Name);
    TagCount = TagMemory.Last();
}

bool CollectTaggedIntoListFile() {
    CollectTagged();
    return WriteListFile();
}

void EraseListFile() {
    dos::EraseHostList(ListPath);  // first: it is found through the list file
    if (FileExists(ListPath)) EraseFile(ListPath);
}
