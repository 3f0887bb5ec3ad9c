// The utility services every subsystem of the shell calls: screen, keyboard and file
// services on the DOS-style runtime. Coordinates are 1-based columns and rows; colours are
// text-mode colour numbers (foreground 0-15, background 0-7).
//
// Choices of ours: boxes use double lines; style 1 (a dialog or the frame opening) and
// style 0 (panel boxes, dividers, redraws) end with the same cells. HoldNotice returns at the
// first key, which it consumes, or after about two seconds; it tells whether that key was Esc,
// and takes a lone Esc as the rule given says. Save buffers are fixed objects.
#pragma once

#include <cstdint>
#include <string_view>

#include "dos/console.h"
#include "dos/keyboard.h"
#include "tools/shortstring.h"

using dos::KeyCode;
using dos::LoneEsc;

// Codes of the ordinary keys the input fields and dialogs look for.
constexpr uint8_t KeyBackspace = 8;
constexpr uint8_t KeyEnter = 13;
constexpr uint8_t KeyEsc = 27;

// A screen save buffer: room for the whole screen, and whether it holds a saved rectangle.
struct SaveBuffer {
    bool InUse = false;
    int X = 0, Y = 0, Width = 0, Height = 0;
    dos::Cell Cells[dos::ScreenColumns * dos::ScreenRows];
};

// Screen
KeyCode GetKey();
uint8_t CharAtCursor();  // the character at the text cursor
void WriteAt(int x, int y, std::string_view s, int fore, int back);
// Clears the columns strictly between x1 and x2 on row y and centres s in them.
void WriteCentered(int x1, int y, int x2, std::string_view s, int fore, int back, int extra);
// Frame with those corners, interior cleared; x1 == x2 draws a vertical line.
void DrawBox(int x1, int y1, int x2, int y2, int fore, int back, int extra, int style);
void SaveRegion(int x, int y, int width, int height, int word, SaveBuffer& buffer);
void RestoreRegion(int x, int y, int width, int height, int word, SaveBuffer& buffer);
// Releases a buffer without putting its rectangle back; an empty buffer is left alone.
void DiscardRegion(SaveBuffer& buffer);
void ClearScreen();
void CursorOff();
void CursorOn();
void GotoXY(int x, int y);                       // positions off the screen are ignored
bool HoldNotice(LoneEsc rule = LoneEsc::Waits);  // true when Esc ended it
[[noreturn]] void FatalError(std::string_view message);

// Files and drives
bool FileExists(std::string_view path);
bool DirExists(std::string_view path);  // paths ending in a backslash, roots included
// The directory shown on its drive, which the shell comes back to on that drive: while it is
// the last noted for its drive, its DOS names and those of the folders above it are kept.
void NoteDirectoryInUse(std::string_view dir);
bool DiskHasRoom(char drive, std::string_view path);
// The same answer for one file of a run of copies to one drive: knownFree (0 at the start of
// the run) keeps what the drive was last found to have free, less the run's copies since.
bool DiskHasRoomInRun(char drive, std::string_view path, uint64_t* knownFree);
// The room a run of copies or moves has on its target drive, for CopyFile and MoveFile to ask
// as DiskHasRoomInRun would, once they know the source's size and before anything else.
struct RoomInRun {
    char Drive;
    uint64_t KnownFree;  // 0 at the start of the run
    bool Refused;        // the last file asked about did not fit: it was neither copied nor moved
};
ShortString<26> ListDrives();
bool IsDriveLetter(char c);             // 'A'..'Z'
int DriveNumber(char letter);           // 'A' = 1, as the runtime's drive services count
ShortString<3> DriveRoot(char letter);  // "X:\"
ShortString<255> PathDirectory(std::string_view path);  // ends in a backslash
ShortString<255> UpperStr(std::string_view s);          // in code page 437's upper case
char UpCase(char c);                                    // the same, for one character (and keys)
// Whether c may follow name in an 8.3 name: one '.', not first; up to 8 characters before
// it and 3 after it.
bool ShortNameHasRoomFor(std::string_view name, char c);
void GetFileFlags(std::string_view path, bool& readOnly, bool& hidden, bool& sysFile,
                  bool& archive);
void SetFileFlags(std::string_view path, bool readOnly, bool hidden, bool sysFile, bool archive);
void ClearReadOnly(std::string_view path);
// Dest then holds Source's data (MoveFile removes Source); false when the runtime reports
// the operation failed, in which case the source is as it was and no target was made. Made,
// when given, gets the path of the file that now holds the data: a copy keeps the source's
// long host name, whose alias in Dest's directory may differ from Dest's name. A file
// already there is never replaced: found, when given, then gets its path (as TargetExists
// gives it), so a run can try first and ask only about the files it meets; it stays empty
// when the copy or move failed otherwise. room, when given, is asked first (RoomInRun).
bool CopyFile(std::string_view source, std::string_view dest, ShortString<255>* made = nullptr,
              ShortString<255>* found = nullptr, RoomInRun* room = nullptr);
bool MoveFile(std::string_view source, std::string_view dest, ShortString<255>* made = nullptr,
              ShortString<255>* found = nullptr, RoomInRun* room = nullptr);
// The same over an existing Dest that the user agreed to replace, read-only or not: Dest is
// replaced only by the complete file, and stays as it was when anything fails. Dest that is
// Source itself under another path (a link, a bind mount) is refused.
bool CopyOver(std::string_view source, std::string_view dest, ShortString<255>* made = nullptr);
bool MoveOver(std::string_view source, std::string_view dest, ShortString<255>* made = nullptr);
// A run of moves made durable together (the runtime's BeginMoveRun and the rest): between
// BeginMoveRun and EndMoveRun, a move to another file system keeps its source until the run is
// flushed. TakeFailedMove gives, once each, the sources of moves that a flush found could
// not be completed after all.
void BeginMoveRun();
void FlushMoveRun();
void EndMoveRun();
bool TakeFailedMove(ShortString<255>& source);
// Whether a copy or move of Source to Dest would meet an existing file; Dest then names that
// file, which may be listed under another alias than Source's in Dest's directory.
bool TargetExists(std::string_view source, ShortString<255>& dest);
// The path the file of a copy or move of Source to Dest will have: the file it meets, else
// Dest's directory and the name a new file of Source's host name gets there, which may
// differ from Dest's name. Dest itself when that cannot be told.
ShortString<255> TransferTargetPath(std::string_view source, std::string_view dest);
// Whether two existing paths are one directory or file, also when reached another way (a
// link, a bind mount, two drives mapped onto one folder).
bool SameEntry(std::string_view a, std::string_view b);
bool EraseFile(std::string_view path);
// Erases a file, read-only or not, leaving its flags alone: when the erase fails, the file is
// as it was.
bool EraseEvenIfReadOnly(std::string_view path);
bool RenameFile(std::string_view oldPath, std::string_view newPath);
bool RemoveDir(std::string_view path);
