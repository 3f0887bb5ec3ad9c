// File operations: the dialogs they share, the single-entry copy, move, delete and rename,
// and the tagged-file copy, move and delete.
#pragma once

#include <cstdint>
#include <string_view>

#include "tools/shortstring.h"

extern ShortString<255> DestPath;  // destination directory typed into the field
extern bool NoRoom;                // DiskHasRoom refused the file being copied or moved
extern bool FlagReadOnly;          // attribute flags filled by GetFileFlags
extern bool FlagHidden;
extern bool FlagSystem;
extern bool FlagArchive;

// Dialogs.
bool IsYesKey();
bool ConfirmDialog(int x1, int x2, int titleX1, int titleX2, std::string_view title);
bool DestinationField();  // true: accepted, DestPath ends in '\'; false: Esc
void RedrawDestinationField();  // the field drawn again over itself with the completed path
void NoticeBox(int x1, int y1, int x2, int y2, int textRow, std::string_view text, int frameColour,
               int textColour);
void InvalidDirectoryNotice();
void InsufficientSpaceNotice();
void FailureNotice(std::string_view text);  // "Copy failed." and the like
bool OverwriteDialog(std::string_view target);
void RefreshAfterRemoval(int16_t oldCount, int16_t oldIndex);

// Single-entry operations.
void CopyEntry();    // C
void MoveEntry();    // M
void DeleteEntry();  // D
void RenameEntry();  // R

// Tagged-file operations.
bool BatchConfirm(std::string_view text);  // the copy/move form
void BatchProgress(std::string_view verb);  // "Copying file:" or "Moving file:"
bool BatchOverwritePrompt(std::string_view target);  // true on 'Y'
bool PollAbort();  // a waiting key read; true when it was Esc
void CopyAllTagged();    // Alt-C
void MoveAllTagged();    // Alt-M
void DeleteAllTagged();  // Alt-D
