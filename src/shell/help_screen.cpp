// The help screen: a one-screen key summary over the panel, closed by any key.
#include "shell/globals.h"
#include "shell/shell.h"

namespace {

constexpr int HelpFirstRow = 11;

struct HelpRow {
    const char* Left;   // column 8
    const char* Right;  // column 43
};

// Nine rows from row 11 end on row 19; an eleventh would overwrite the frame's bottom line on row
// 21. A left text has columns 8 to 40, 33 characters, before the divider in column 41.
const HelpRow HelpRows[] = {
    {"+ Function Keys (F1 - F9)", "+ M moves highlighted file."},
    {"  choose configuration #.", "+ Alt-M moves all tagged files."},
    {"+ Alt-X quits.", "+ R renames highlighted file."},
    {"+ Enter changes directory.", "+ F changes filespec mask."},
    {"+ Alt-T (un)tags all files.", "+ L logs onto a new drive."},
    {"+ D deletes highlighted file/dir.", "+ P plays highlighted file."},
    {"+ Alt-D deletes all tagged files.", "+ Alt-P plays all tagged files."},
    {"+ C copies highlighted file.", "+ ^P plays all tagged files in"},
    {"+ Alt-C copies all tagged files.", "  1 x 1 mode(read quorvel.doc)."},
};

}  // namespace

void DrawHelpWindow() {
    DrawBox(5, 6, 76, 21, 14, 1, 0, 1);
    DrawBox(25, 7, 56, 9, 15, 0, 0, 0);
    DrawBox(41, 10, 41, 20, 15, 0, 0, 0);
    WriteAt(26, 8, "Quorvel Help Screen", 15, 0);
    int row = HelpFirstRow;
    for (const HelpRow& line : HelpRows) {
        WriteAt(8, row, line.Left, 3, 0);
        WriteAt(43, row, line.Right, 3, 0);
        ++row;
    }
}

void ShowHelp() {
    SaveWholeScreen();
    DrawHelpWindow();
    // Stored in the global Key, which HandleKey tests again after the command: F3 pressed here
    // redraws the configuration display but chooses no configuration, as the key table is not
    // searched again.
    Key = GetKey();
    RestoreWholeScreen();
}
