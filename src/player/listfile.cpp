// The tag list and the list file: TagMemory holds the names of the tagged file entries in
// table order, and Alt-P hands them to the player as a text file of full paths.
#include "dos/files.h"
#include "dos/hostlist.h"
#include "dos/run_files.h"
#include "panel/panel.h"
#include "player/player.h"
#include "tools/tools.h"

namespace {

// Beside the list file, what its DOS paths mean on the host: the names are the shell's
// own, kept with their files for the whole session, and a player that listed the folders
// afresh could number an alias otherwise and play another file.
bool WriteHostList() {
    dos::HostListWriter hosts;
    hosts.Create(ListPath);
    for (int32_t k = 1; k <= TagCount; ++k) hosts.Add(EntryPath(TagMemory[k]));
    return hosts.Close();
}

// One line per tagged file (CurrentDir + name), then one empty line, in a new list file of
// the run's own in the folder, and the host list; ListPath names it from then on.
bool WriteListFileIn(const std::string& folder) {
    ShortString<255> path;
    if (folder.empty() || !JoinPath(&path, folder, ListFileName)) return false;
    dos::TextWriter list;
    if (!list.CreateRunFile(path)) return false;
    ListPath = path;
    for (int32_t k = 1; k <= TagCount; ++k) list.WriteLine(EntryPath(TagMemory[k]));
    list.WriteLine("");
    return list.Close() && WriteHostList();
}

// The list file and its host list go into a folder only the user may write: beside the
// program when that folder is the user's (a build or demo folder), else, or when they
// cannot be written there (another run's file under the name), into a private folder made
// for the run. The player is handed the one ListPath names, and the exit erases both.
// False when neither could be written completely.
bool WriteListFile() {
    return WriteListFileIn(dos::OwnProgramFolder()) || WriteListFileIn(dos::PrivateRunFolder());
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
    dos::EraseRunFiles();
}
