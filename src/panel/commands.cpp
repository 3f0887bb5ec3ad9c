// The commands that change what the panel shows: Enter (into a subdirectory or up to the
// parent), L (log onto a drive, back to the directory last shown there) and F (the filespec
// mask). A new directory or drive drops the tags; a new mask keeps those whose files still
// match.
#include "dos/drives.h"
#include "dos/paths.h"
#include "panel/panel.h"
#include "panel/panel_text.h"
#include "player/player.h"
#include "shell/globals.h"
#include "tools/tools.h"

namespace {

void ForgetTags() {
    TagMemory.Clear();
}

// The new directory must fit CurrentDir whole: a path cut short would name another place.
bool EnterSubdirectory(const ShortString<12>& name) {
    return JoinPath(&CurrentDir, CurrentDir, name, "\\");
}

// C:\A\B\ becomes C:\A\; a root stays as it is.
void GoToParent() {
    if (CurrentDir.Length() <= 3) return;
    CurrentDir.DeleteLast();
    while (!CurrentDir.Empty() && !CurrentDir.EndsWith('\\')) CurrentDir.DeleteLast();
}

// The operating system's current directory of a drive, ending in a backslash; the root
// when that path does not fit.
ShortString<255> DriveCurrentDir(char letter) {
    std::string dir = dos::GetCurrentDir(DriveNumber(letter));
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    if (dir.size() > CurrentDir.Capacity) return DriveRoot(letter);
    return ShortString<255>(dir);
}

ShortString<255> DirectoryForDrive(char letter) {
    const ShortString<255>& remembered = DriveDirs[DriveNumber(letter)];
    if (remembered.Empty()) return DriveCurrentDir(letter);
    if (DirExists(remembered)) return remembered;
    return DriveRoot(letter);
}

void AddMaskChar(ShortString<12>& mask, char c) {
    if (IsMaskChar(static_cast<uint8_t>(c)) && ShortNameHasRoomFor(mask, c)) mask.Append(c);
    size_t n = mask.Length();
    if (n >= 2 && mask[n - 1] == '*' && mask[n - 2] == '*') mask.DeleteLast();
}

void ShowNewMask(const ShortString<12>& mask) {
    WriteCentered(28, 15, 53, mask, 15, 0, 0);
}

// Reads the new mask; false when the entry ended with Esc.
bool EnterMask(ShortString<12>& mask) {
    for (;;) {
        Key = GetKey();
        if (Key.Code == KeyEnter) return true;
        if (Key.Code == KeyEsc) return false;
        if (Key.Class != 'n') continue;
        if (Key.Code >= 0x21 && mask.Length() < mask.Capacity) {
            AddMaskChar(mask, UpCase(static_cast<char>(Key.Code)));
            ShowNewMask(mask);
        } else if (Key.Code == KeyBackspace && !mask.Empty()) {
            mask.DeleteLast();
            ShowNewMask(mask);
        }
    }
}

int32_t CountTaggedFiles() {
    int32_t count = 0;
    for (int i = DirCount + 1; i <= EntryCount; ++i)
        if (EntryTable[i].Kind == 'N' && EntryTable[i].Tagged == 1) ++count;
    return count;
}

}  // namespace

bool IsMaskChar(uint8_t c) {
    return dos::IsDosNameChar(c) || c == '*';
}

void EnterDirectory() {
    const DirEntry& entry = EntryTable[EntryCount > 0 ? CursorIndex : 0];
    if (entry.Kind == 'N') return;
    if (entry.Kind == 'D' && !EnterSubdirectory(entry.Name)) return;
    if (entry.Kind == 'P') GoToParent();
    TagCount = 0;
    ForgetTags();
    RereadWithBarOnFirst();
}

void LogDrive() {
    SaveRegion(32, 12, 49, 14, 0, DialogBuffer);
    DrawBox(32, 12, 49, 14, 8, 0, 0, 1);
    WriteAt(33, 13, "Enter new drive:", 14, 0);
    Key = GetKey();
    RestoreRegion(32, 12, 49, 14, 0, DialogBuffer);
    DriveLetters = ListDrives();
    if (Key.Class == 's') return;
    char letter = UpCase(static_cast<char>(Key.Code));
    if (!IsDriveLetter(letter) || !DriveLetters.Contains(letter)) return;
    TagCount = 0;
    if (IsDriveLetter(CurrentDrive)) DriveDirs[DriveNumber(CurrentDrive)] = CurrentDir;
    CurrentDrive = letter;
    CurrentDir = DirectoryForDrive(letter);
    ForgetTags();
    RereadWithBarOnFirst();
}

void ChangeMask() {
    ShortString<12> oldMask = FileMask;
    ShortString<12> newMask;
    SaveWholeScreen();
    DrawBox(27, 11, 54, 16, 2, 0, 0, 1);
    WriteAt(29, 12, "Current filespec mask is", 15, 0);
    WriteCentered(28, 13, 53, FileMask, 15, 0, 0);
    WriteAt(29, 14, "Enter new filespec mask:", 15, 0);
    if (EnterMask(newMask) && !newMask.Empty()) FileMask = newMask;
    RestoreWholeScreen();
    WriteAt(3, 4, Blanks(77), PathLinePen);
    if (FileMask == oldMask) {
        WritePathLine();
        return;
    }
    CollectTagged();
    RereadWithBarOnFirst();
    TagCount = CountTaggedFiles();
}
