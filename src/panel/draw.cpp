// Drawing the panel: three framed columns of 14 slots, one page of the entry table filled
// column by column from PageTop on.
#include "dos/files.h"
#include "panel/panel.h"
#include "panel/panel_text.h"
#include "tools/tools.h"

namespace {

constexpr char TagMark = 16;
constexpr char ParentArrow = 24;
constexpr char SubdirArrow = 25;
constexpr int NamePos = 2;  // slot positions, 1-based
constexpr int ArrowPos = 15;
constexpr int SizePos = 17;

void Put(char (&text)[SlotWidth], int pos, std::string_view s) {
    for (int i = 0; i < static_cast<int>(s.size()) && pos - 1 + i < SlotWidth; ++i)
        text[pos - 1 + i] = s[i];
}

void DrawFrames() {
    for (int c = 1; c <= 3; ++c)
        DrawBox(ColumnX[c] - 2, PanelTopRow, ColumnX[c] + 23, PanelTopRow + ColumnRows + 1, 9, 0, 0,
                0);
}

PageEntry EntryOrEmpty(int32_t index) {
    if (index < 1 || index > EntryCount) return PageEntry{};
    return PageEntryOf(index);
}

}  // namespace

ShortString<SlotWidth> SlotText(const PageEntry& entry) {
    char text[SlotWidth];
    for (char& ch : text) ch = ' ';
    switch (entry.Kind) {
        case 'P':
            Put(text, NamePos, entry.Name);
            text[ArrowPos - 1] = ParentArrow;
            break;
        case 'D':
            Put(text, NamePos, entry.Name);
            text[ArrowPos - 1] = SubdirArrow;
            break;
        case 'N':
            if (entry.Tagged == 1) text[0] = TagMark;
            Put(text, NamePos, entry.Name);
            Put(text, SizePos, entry.SizeText);
            break;
        default:
            break;
    }
    return ShortString<SlotWidth>(std::string_view(text, SlotWidth));
}

// After the frames are drawn the slots are blank: DrawBox clears a box's inside.
void ClearPanel() {
    if (RedrawFrames) {
        DrawFrames();
        RedrawFrames = false;
        return;
    }
    for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= ColumnRows; ++r)
            WriteAt(ColumnX[c] - 1, PanelTopRow + r, Blanks(SlotWidth), SlotPen);
}

void DrawPage() {
    if (EntryCount <= 0) return;
    const dos::OneLookAtReports look;  // the page's sizes, read as one look at the folder
    for (int k = 0; k < PageSlots; ++k)
        PageGrid[k / ColumnRows + 1][k % ColumnRows + 1] = EntryOrEmpty(PageTop + k);
    for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= ColumnRows; ++r)
            WriteAt(ColumnX[c] - 1, PanelTopRow + r, SlotText(PageGrid[c][r]), SlotPen);
}

void ReadAndDrawPage() {
    ReadDirectory();
    DrawPage();
}
