// File operations: the dialogs they share, the single-entry copy, move, delete and rename,
// and the tagged-file copy, move and delete.
#pragma once

#include <cstdint>
#include <string_view>

#include "tools/shortstring.h"
#include "tools/tools.h"

extern ShortString<255> DestPath;  // destination directory typed into the field
extern bool NoRoom;                // DiskHasRoom refused the file being copied or moved
extern bool FlagReadOnly;          // attribute flags filled by GetFileFlags
extern bool FlagHidden;
extern bool FlagSystem;
extern bool FlagArchive;
// Gives the globals above their start values (InitGlobals calls it).
void InitFileOpsGlobals();

// A copy or a move: the two share every dialog and rule but the source's removal.
enum class Transfer { Copy, Move };
// A file already under a transfer's target name: kept (the transfer then fails and tells of
// it), or replaced, once the user agreed, by the complete file.
enum class OldTarget { Keep, Replace };
// What a file of a tagged run leaves: the run goes on, or stops (an Esc ended a notice).
enum class RunStep { GoesOn, Stops };

// Dialogs.
// The destination field's characters: a DOS name's (dos::IsDosNameChar, which the rename
// field takes) and the path's ':' and '\'.
bool IsPathChar(uint8_t c);
bool IsYesKey();  // Key is the ordinary y or Y
// The yellow confirmation box on rows 11-14 with its title on row 12; ConfirmDialog adds
// "Are you sure?", reads one key into Key and answers IsYesKey.
void DrawConfirmBox(int x1, int x2, int titleX1, int titleX2, std::string_view title, int style);
bool ConfirmDialog(int x1, int x2, int titleX1, int titleX2, std::string_view title);
// Refreshes DriveLetters, empties DestPath, draws the field and edits DestPath.
bool DestinationField();        // true: accepted, DestPath ends in '\'; false: Esc
void RedrawDestinationField();  // the field drawn again over itself with the completed path
// After the field: true when DestPath is an existing directory other than CurrentDir.
// Otherwise the whole screen is put back, after "Invalid directory." over the field drawn
// again when the directory is not there, and false is returned.
bool DestinationIsUsable();
// Whether a copy, or a move, needs room on DestPath's drive: a move within one drive needs
// none, and its drive is then not asked.
bool NeedsRoom(Transfer kind);
// Whether DestPath's drive has room for source, where it needs any.
bool DestinationHasRoomFor(std::string_view source, Transfer kind);
// The notices draw, hold (HoldNotice, whose rule and answer they pass on) and leave the
// screen for the caller to put back.
bool NoticeBox(int x1, int y1, int x2, int y2, int textRow, std::string_view text, int frameColour,
               int textColour, LoneEsc rule = LoneEsc::Waits);
void InvalidDirectoryNotice();                                // (30, 14)-(49, 16)
bool InsufficientSpaceNotice(LoneEsc rule = LoneEsc::Waits);  // (30, 14)-(50, 16)
void NameExistsNotice(std::string_view newName);  // (24, 11)-(57, 15), over the rename box
// "Copy failed." and the like: box (FailureNoticeLeft, 14)-(FailureNoticeLeft + length + 1,
// 16), the text's own width, centred as the two notices above.
bool FailureNotice(std::string_view text, LoneEsc rule = LoneEsc::Waits);
int FailureNoticeLeft(std::string_view text);
// The question about an existing target: box (5, 12)-(75, 16), the target on row 14.
void DrawOverwritePrompt(std::string_view target);
// Asks about an existing target; true on yes. The answer touches nothing: the target is
// replaced later by the finished file (TransferFile), so a copy or move that fails leaves it.
bool OverwriteDialog(std::string_view target);
// Copies or moves source to target. When old is Replace, target is an existing file the user
// agreed to replace, read-only or not: it is replaced only by the complete file and stays as
// it was, read-only flag included, when anything fails. False when the file system refused
// (a target that is the source under another path too). On success target names the file
// that holds the data (the source's long name may have another alias there). When old is
// Keep, a file already under target's name stays as it is and the transfer fails:
// found, when given, gets true, and target names that file, as TargetExists would. room,
// when given, is asked first (RoomInRun): a file that does not fit is neither copied nor moved.
bool TransferFile(std::string_view source, ShortString<255>& target, Transfer kind, OldTarget old,
                  bool* found = nullptr, RoomInRun* room = nullptr);
// True when the directory dir (ending in '\') is CurrentDir, also when it is spelt another
// way (C:\MUSIC\..\MUSIC\) or is the same directory by another path (another drive mapped
// onto it, a bind mount, a link): a copy or move there would put the file over itself.
bool IsCurrentDirectory(std::string_view dir);
void RefreshAfterRemoval(int32_t oldCount, int32_t oldIndex);

// Single-entry operations.
void CopyEntry();    // C
void MoveEntry();    // M
void DeleteEntry();  // D
void RenameEntry();  // R

// Tagged-file operations.
// The batch confirmation, box (x1, y1)-(x2, y1 + 3): text on row y1 + 1, "Continue?" below.
// On 'y' or 'Y' it is drawn again at rest and true is returned.
bool BatchConfirm(int x1, int y1, int x2, std::string_view text);
void SaveFieldArea();  // columns 5-75, rows 12-16 into FieldBuffer
void RestoreFieldArea();
void BatchProgress(std::string_view verb);  // copy/move form: "Copying file:", "Moving file:"
void ShowBatchFile(std::string_view name);  // the name and the path it gets in DestPath, at once
void DeleteProgress();                      // delete form: "Deleting file:"
void ShowDeleteFile(std::string_view path);
// DrawOverwritePrompt over its own saved rectangle (FieldBuffer): takes only N or Y, either
// case; true on 'Y'.
bool BatchOverwritePrompt(std::string_view target);
// Reads one waiting key, if any; true when its code is Esc. A lone Esc is Esc at once.
bool PollAbort();
// Notices during a run, over the saved rectangle columns 30-50, rows 14-16 (NoticeBuffer).
// As between files, only Esc means anything there: an Esc that ended the notice stops the
// run.
RunStep SpaceNoticeInRun();
RunStep FailureNoticeInRun(std::string_view text);
void CopyAllTagged();    // Alt-C
void MoveAllTagged();    // Alt-M
void DeleteAllTagged();  // Alt-D
