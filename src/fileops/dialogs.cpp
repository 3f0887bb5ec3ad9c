// The dialogs every file operation shares: the yes test, the confirmation box, the
// destination field, the one-line notices and the overwrite question.
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/paths.h"
#include "fileops/fileops.h"
#include "panel/panel.h"
#include "shell/globals.h"
#include "tools/tools.h"

namespace {

// The inside of a box from column 5 to 75 is 69 columns. DestinationField may still add a closing
// backslash, so DestPath can reach 70 characters.
constexpr size_t MaxTypedPath = 69;

constexpr std::string_view FieldPrompt =
    "Enter the FULL path, including drive, of the destination directory:";

void WriteDestPath() {
    WriteCentered(5, 15, 75, DestPath, 12, 0, 0);
}

void DrawDestinationBox(int style) {
    DrawBox(5, 13, 75, 16, 3, 0, 0, style);
    WriteCentered(5, 14, 75, FieldPrompt, 9, 0, 0);
}

// Whether c may stand at the end of DestPath: the first character must name a present
// drive, the second is ':', the third '\', and from the fourth on any path character.
bool FitsAtEndOfDestPath(char c) {
    // The length is the one before c is appended: with "C:" typed it is 2, so only a backslash
    // gets through.
    switch (DestPath.Length()) {
        case 0:
            return DriveLetters.Contains(c);
        case 1:
            return c == ':';
        case 2:
            return c == '\\';
        default:
            return true;
    }
}

// A backslash never doubles, and ':' stands only in position 2.
void TidyDestPath() {
    // Run after each typed character, so only the end needs looking at: a second backslash after
    // "C:\" gets past FitsAtEndOfDestPath and is taken off again here.
    size_t n = DestPath.Length();
    if (n >= 2 && DestPath[n - 1] == '\\' && DestPath[n - 2] == '\\') DestPath.DeleteLast();
    // The length test spares the colon of "C:" itself, while "C:\A:" goes back to "C:\A".
    if (DestPath.Length() > 2 && DestPath.EndsWith(':')) DestPath.DeleteLast();
}

void TypeIntoDestPath() {
    char c = UpCase(static_cast<char>(Key.Code));
    Key.Code = static_cast<uint8_t>(c);
    if (IsPathChar(Key.Code) && DestPath.Length() < MaxTypedPath && FitsAtEndOfDestPath(c))
        DestPath.Append(c);
    TidyDestPath();
    WriteDestPath();
}

}  // namespace

bool IsPathChar(uint8_t c) {
    return dos::IsDosNameChar(c) || c == ':' || c == '\\';
}

// Reads the global Key, so the caller must have stored the key there first. Class and code are
// compared together: a key of another class with the code of 'y' is no yes.
bool IsYesKey() {
    return Key == "ny" || Key == "nY";
}

void DrawConfirmBox(int x1, int x2, int titleX1, int titleX2, std::string_view title, int style) {
    DrawBox(x1, 11, x2, 14, 14, 0, 0, style);
    WriteCentered(titleX1, 12, titleX2, title, 15, 0, 0);
}

// One key decides, and anything but Y is a no. The box stays on the screen; putting back what was
// under it is the caller's part.
bool ConfirmDialog(int x1, int x2, int titleX1, int titleX2, std::string_view title) {
    DrawConfirmBox(x1, x2, titleX1, titleX2, title, 1);
    WriteAt(35, 13, "Are you sure?", 15, 0);
    Key = GetKey();
    return IsYesKey();
}

bool DestinationField() {
    DriveLetters = ListDrives();
    DestPath.Clear();
    DrawDestinationBox(1);
    for (;;) {
        Key = GetKey();
        if (Key.Class == 'n' && Key.Code >= 33) {
            TypeIntoDestPath();
        } else if (Key.Class == 'n' && Key.Code == KeyBackspace && !DestPath.Empty()) {
            DestPath.DeleteLast();
            WriteDestPath();
        }
        // Enter and Esc are told by their code alone, whatever the key class.
        if (Key.Code == KeyEsc) return false;
        // Enter is ignored until at least a root such as "C:\" is typed.
        if (Key.Code == KeyEnter && DestPath.Length() > 2) break;
    }
    // File names are appended straight to DestPath, as in ShowBatchFile, so it must end in a
    // backslash.
    if (!DestPath.EndsWith('\\')) DestPath.Append('\\');
    return true;
}

bool IsCurrentDirectory(std::string_view dir) {
    return dir == CurrentDir.View() || SameEntry(dir, CurrentDir);
}

void RedrawDestinationField() {
    DrawDestinationBox(0);
    WriteDestPath();
}

// On false the whole screen has already been restored, so the caller must have saved it and must
// not restore it again.
bool DestinationIsUsable() {
    if (!DirExists(DestPath)) {
        // The batch commands have put back the area under the field by now, so the box is drawn
        // again to show the refused path beside the notice.
        RedrawDestinationField();
        InvalidDirectoryNotice();
        RestoreWholeScreen();
        return false;
    }
    if (IsCurrentDirectory(DestPath)) {
        RestoreWholeScreen();
        return false;
    }
    return true;
}

// Only drive letters are compared: a move from C: to "D:\X\" needs room, one to "C:\X\" does not.
// DestPath must already be filled.
bool NeedsRoom(Transfer kind) {
    return kind == Transfer::Copy || DestPath[0] != CurrentDir[0];
}

bool DestinationHasRoomFor(std::string_view source, Transfer kind) {
    return !NeedsRoom(kind) || DiskHasRoom(DestPath[0], source);
}

bool NoticeBox(int x1, int y1, int x2, int y2, int textRow, std::string_view text, int frameColour,
               int textColour, LoneEsc rule) {
    DrawBox(x1, y1, x2, y2, frameColour, 0, 0, 1);
    WriteCentered(x1, textRow, x2, text, textColour, 0, 0);
    return HoldNotice(rule);
}

void InvalidDirectoryNotice() {
    NoticeBox(30, 14, 49, 16, 15, "Invalid directory.", 15, 14);
}

bool InsufficientSpaceNotice(LoneEsc rule) {
    return NoticeBox(30, 14, 50, 16, 15, "Insufficient space.", 15, 14, rule);
}

// Over the rename dialog, in its place.
void NameExistsNotice(std::string_view newName) {
    // A 12-character name makes a text of 28, within the 32 columns inside the box.
    NoticeBox(24, 11, 57, 15, 13, ShortString<12>(newName) + " already exists.", 4, 15);
}

// The box is as wide as the text, placed as "Insufficient space." and "Invalid directory."
// are: those two come out at (30, 14)-(50, 16) and (30, 14)-(49, 16).
int FailureNoticeLeft(std::string_view text) {
    return (79 - static_cast<int>(text.size())) / 2;
}

// "Move failed." has 12 characters, which gives columns 33 to 46. A text of more than 19 would
// start left of column 30, outside the rectangle FailureNoticeInRun saves and restores.
bool FailureNotice(std::string_view text, LoneEsc rule) {
    int x1 = FailureNoticeLeft(text);
    return NoticeBox(x1, 14, x1 + static_cast<int>(text.size()) + 1, 16, 15, text, 15, 14, rule);
}

// The box covers exactly the rectangle of SaveFieldArea, which BatchOverwritePrompt relies on to
// remove it; the two must change together.
void DrawOverwritePrompt(std::string_view target) {
    DrawBox(5, 12, 75, 16, 14, 0, 0, 1);
    WriteCentered(5, 13, 75, "The file:", 15, 0, 0);
    WriteCentered(5, 14, 75, target, 14, 0, 0);
    WriteCentered(5, 15, 75, "exists.  Overwrite?", 15, 0, 0);
}

// Any key but Y declines here, whereas BatchOverwritePrompt waits until N or Y is typed.
bool OverwriteDialog(std::string_view target) {
    DrawOverwritePrompt(target);
    Key = GetKey();
    return IsYesKey();
}

bool TransferFile(std::string_view source, ShortString<255>& target, Transfer kind, OldTarget old,
                  bool* found, RoomInRun* room) {
    const bool moving = kind == Transfer::Move;
    // target is both input and result, so the path asked for is copied before the calls write the
    // resulting name into target.
    ShortString<255> dest = target;
    // This branch leaves found and room untouched; a caller wanting either answer has to try with
    // OldTarget::Keep first, as TransferTaggedFile does.
    if (old == OldTarget::Replace)
        return moving ? MoveOver(source, dest, &target) : CopyOver(source, dest, &target);
    ShortString<255> existing;
    bool done = moving ? MoveFile(source, dest, &target, &existing, room)
                       : CopyFile(source, dest, &target, &existing, room);
    if (found) *found = !existing.Empty();
    // After a refusal target names the file in the way, which is the name the overwrite question
    // then shows.
    if (!existing.Empty()) target = existing;
    return done;
}
