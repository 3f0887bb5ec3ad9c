// The tagged-file commands: Alt-C copies, Alt-M moves and Alt-D deletes every tagged file
// of the current directory, one after the other under a progress box, after one
// confirmation for the whole batch. Esc typed between two files stops the run after the
// file in hand. A file that cannot be handled (no room, its path too long, the copy or move
// failed, the file itself cannot be erased) gets a notice and is skipped; the run goes on,
// unless Esc ended the notice.
// An old target the user agreed to replace goes only when the complete file takes its place.
#include "dos/files.h"
#include "fileops/fileops.h"
#include "panel/panel.h"
#include "player/player.h"
#include "shell/globals.h"
#include "tools/tools.h"

namespace {

// The screen saved and the one question for the whole batch asked; on any answer but yes
// the screen is put back and false returned.
bool SaveScreenAndConfirm(int x1, int y1, int x2, std::string_view text) {
    SaveWholeScreen();
    if (BatchConfirm(x1, y1, x2, text)) return true;
    RestoreWholeScreen();
    return false;
}

// The destination of a tagged copy or move: typed into the field, then checked. False when
// the command ends here; the whole screen has then been put back.
bool AcceptBatchDestination() {
    SaveFieldArea();
    bool accepted = DestinationField();
    RestoreFieldArea();
    if (!accepted) {
        RestoreWholeScreen();
        return false;
    }
    return DestinationIsUsable();
}

// The moves of the run that a flush found could not be completed, each told as a failed
// move until an Esc ends a notice, which stops the run.
RunStep TellFailedMoves() {
    RunStep step = RunStep::GoesOn;
    ShortString<255> source;
    while (TakeFailedMove(source))
        if (step == RunStep::GoesOn) step = FailureNoticeInRun("Move failed.");
    return step;
}

// Before a notice or a question in a move run, the moves so far are completed, so that no
// file waits in two places while the screen waits for a key. The run stops when an Esc
// ended the notice of a move that could not be completed.
RunStep CompleteMovesSoFar(Transfer kind) {
    if (kind == Transfer::Copy) return RunStep::GoesOn;
    FlushMoveRun();
    return TellFailedMoves();
}

// A file the run skips gets its notice once the moves so far are completed; the run stops
// when an Esc ended either notice.
RunStep SkipWithNotice(Transfer kind, std::string_view text) {
    if (CompleteMovesSoFar(kind) == RunStep::Stops) return RunStep::Stops;
    return FailureNoticeInRun(text);
}

// The tagged file k of a copy or move run. Skipped files get their notice here. A moved file
// takes its tag with it (ForgetTag), from its own slot: a run over many files would pay a
// pass over all the tags for each.
RunStep TransferTaggedFile(int32_t k, Transfer kind, RoomInRun* room) {
    ShortString<12> name = TagMemory[k];
    ShortString<255> source, target;
    if (!JoinPath(&source, CurrentDir, name) || !JoinPath(&target, DestPath, name))
        return SkipWithNotice(kind, "Path too long.");
    // Tried at once: the same call asks for room, then finds a file already there, which is
    // asked about only then.
    RoomInRun* asked = NeedsRoom(kind) ? room : nullptr;
    bool found = false;
    bool done = TransferFile(source, target, kind, OldTarget::Keep, &found, asked);
    if (asked && asked->Refused) {
        NoRoom = true;
        if (CompleteMovesSoFar(kind) == RunStep::Stops) return RunStep::Stops;
        return SpaceNoticeInRun();
    }
    if (found) {
        if (CompleteMovesSoFar(kind) == RunStep::Stops) return RunStep::GoesOn;
        if (!BatchOverwritePrompt(target)) return RunStep::GoesOn;
        done = TransferFile(source, target, kind, OldTarget::Replace);
    }
    if (!done)
        return SkipWithNotice(kind, kind == Transfer::Move ? "Move failed." : "Copy failed.");
    if (kind == Transfer::Move) TagMemory[k].Clear();
    return RunStep::GoesOn;
}

// A move run keeps the sources of its moves to another file system until it is flushed
// (tools.h): at the latest at its end, after an Esc too. The run is one look at the folders
// that begins again every few files (dos::OneLookPerRun): the name in the progress box and
// the try of the file come from the same look.
void TransferTaggedFiles(Transfer kind) {
    const dos::OneLookPerRun run;
    CollectTagged();
    BatchProgress(kind == Transfer::Move ? "Moving file:" : "Copying file:");
    if (kind == Transfer::Move) BeginMoveRun();
    RoomInRun room = {DestPath[0], 0, false};
    for (int32_t k = 1; k <= TagCount; ++k) {
        NoRoom = false;
        ShowBatchFile(TagMemory[k]);
        if (TransferTaggedFile(k, kind, &room) == RunStep::Stops || PollAbort()) break;
    }
    if (kind == Transfer::Copy) return;
    EndMoveRun();
    TellFailedMoves();
}

// The tagged file k of a delete run: read-only files are erased too, their flags untouched.
// A file that stays gets a notice; one already gone needs none, and takes its tag with it as
// in a move.
RunStep DeleteTaggedFile(int32_t k) {
    ShortString<255> path;
    if (!JoinPath(&path, CurrentDir, TagMemory[k])) return FailureNoticeInRun("Path too long.");
    if (!EraseEvenIfReadOnly(path) && FileExists(path)) return FailureNoticeInRun("Delete failed.");
    TagMemory[k].Clear();
    return RunStep::GoesOn;
}

// The end of a tagged move or delete: the saved screen is dropped and the panel read again,
// on its first page with the first entry highlighted; the files that stayed keep their tags.
void RebuildPanelAfterBatch() {
    DiscardRegion(DialogBuffer);
    ClearPanel();
    RereadWithBarOnFirst();
    CollectTagged();
}

}  // namespace

void CopyAllTagged() {
    if (!SaveScreenAndConfirm(18, 11, 64, "You have chosen to COPY ALL TAGGED FILES.")) return;
    if (!AcceptBatchDestination()) return;
    TransferTaggedFiles(Transfer::Copy);
    RestoreWholeScreen();
}

void MoveAllTagged() {
    if (!SaveScreenAndConfirm(18, 11, 64, "You have chosen to MOVE ALL TAGGED FILES.")) return;
    RedrawFrames = true;
    if (!AcceptBatchDestination()) return;
    TransferTaggedFiles(Transfer::Move);
    RebuildPanelAfterBatch();
}

void DeleteAllTagged() {
    if (!SaveScreenAndConfirm(19, 12, 63, "You have chosen to DELETE ALL TAGGED FILES.")) return;
    RedrawFrames = true;
    CollectTagged();
    DeleteProgress();
    {
        const dos::OneLookPerRun run;
        for (int32_t k = 1; k <= TagCount; ++k) {
            ShowDeleteFile(CurrentDir + TagMemory[k]);
            if (DeleteTaggedFile(k) == RunStep::Stops || PollAbort()) break;
        }
    }
    RebuildPanelAfterBatch();
}
