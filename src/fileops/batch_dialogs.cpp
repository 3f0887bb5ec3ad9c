// The pieces the tagged copy, move and delete share: the one confirmation for the whole
// batch, the progress box that names each file as it is handled, the overwrite question
// that takes only N or Y, the key check between two files, and the notices shown in the
// middle of a run over a small saved rectangle so that the run can go on under them.
#include "dos/console.h"
#include "dos/keyboard.h"
#include "fileops/fileops.h"
#include "panel/panel.h"
#include "shell/globals.h"
#include "tools/tools.h"

namespace {

// The rectangle under a notice shown during a run: columns 30-50, rows 14-16.
constexpr int NoticeX = 30, NoticeY = 14, NoticeWidth = 21, NoticeHeight = 3;

// The rectangle under the destination field and the overwrite question: columns 5-75,
// rows 12-16.
constexpr int FieldX = 5, FieldY = 12, FieldWidth = 71, FieldHeight = 5;

void DrawBatchConfirm(int x1, int y1, int x2, std::string_view text, int style) {
    DrawBox(x1, y1, x2, y1 + 3, 15, 0, 0, style);
    WriteCentered(x1, y1 + 1, x2, text, 12, 0, 0);
    WriteCentered(x1, y1 + 2, x2, "Continue?", 14, 0, 0);
}

// The ordinary key N or Y in either case, upper-cased; 0 for any other key.
char OverwriteAnswer(KeyCode key) {
    if (key.Class != 'n') return 0;
    char c = UpCase(static_cast<char>(key.Code));
    return c == 'N' || c == 'Y' ? c : 0;
}

}  // namespace

bool BatchConfirm(int x1, int y1, int x2, std::string_view text) {
    DrawBatchConfirm(x1, y1, x2, text, 1);
    Key = GetKey();
    if (!IsYesKey()) return false;
    // Drawn again at rest: the box stays in view above the boxes of the run.
    DrawBatchConfirm(x1, y1, x2, text, 0);
    return true;
}

void SaveFieldArea() {
    SaveRegion(FieldX, FieldY, FieldWidth, FieldHeight, 0, FieldBuffer);
}

void RestoreFieldArea() {
    RestoreRegion(FieldX, FieldY, FieldWidth, FieldHeight, 0, FieldBuffer);
}

void BatchProgress(std::string_view verb) {
    DrawBox(5, 15, 76, 21, 3, 0, 0, 1);
    WriteCentered(5, 16, 76, "Hit ESC at anytime to abort.", 14, 0, 0);
    WriteCentered(5, 17, 76, verb, 10, 0, 0);
    WriteCentered(5, 19, 76, "to", 12, 0, 0);
}

void ShowBatchFile(std::string_view name) {
    WriteCentered(5, 18, 76, name, 15, 0, 0);
    // The name the file will have there: the source's alias may be another file's there.
    ShortString<255> source, target = DestPath + name;
    if (JoinPath(&source, CurrentDir, name)) target = TransferTargetPath(source, target);
    WriteCentered(5, 20, 76, target, 15, 0, 0);
    // A long copy is seen to be under way before it starts: the copy shows what is drawn
    // before it begins on a file that takes long.
    dos::PresentAtFrameRate();
}

void DeleteProgress() {
    DrawBox(5, 16, 76, 20, 3, 0, 0, 1);
    WriteCentered(5, 17, 76, "Hit ESC at anytime to abort.", 14, 0, 0);
    WriteCentered(5, 18, 76, "Deleting file:", 9, 0, 0);
}

void ShowDeleteFile(std::string_view path) {
    WriteCentered(5, 19, 76, path, 15, 0, 0);
    dos::PresentAtFrameRate();
}

bool BatchOverwritePrompt(std::string_view target) {
    SaveFieldArea();
    DrawOverwritePrompt(target);
    char answer = 0;
    while (answer == 0) {
        Key = GetKey();
        answer = OverwriteAnswer(Key);
    }
    Key.Code = static_cast<uint8_t>(answer);
    RestoreFieldArea();
    return answer == 'Y';
}

bool PollAbort() {
    if (!dos::KeyPressed(LoneEsc::IsEsc)) return false;
    Key = GetKey();
    return Key.Code == KeyEsc;  // the key class is not looked at
}

RunStep SpaceNoticeInRun() {
    SaveRegion(NoticeX, NoticeY, NoticeWidth, NoticeHeight, 0, NoticeBuffer);
    bool esc = InsufficientSpaceNotice(LoneEsc::IsEsc);
    RestoreRegion(NoticeX, NoticeY, NoticeWidth, NoticeHeight, 0, NoticeBuffer);
    return esc ? RunStep::Stops : RunStep::GoesOn;
}

RunStep FailureNoticeInRun(std::string_view text) {
    SaveRegion(NoticeX, NoticeY, NoticeWidth, NoticeHeight, 0, NoticeBuffer);
    bool esc = FailureNotice(text, LoneEsc::IsEsc);
    RestoreRegion(NoticeX, NoticeY, NoticeWidth, NoticeHeight, 0, NoticeBuffer);
    return esc ? RunStep::Stops : RunStep::GoesOn;
}
