// The main screen: outer frame, title strip with the key hints, header box with the path
// line, the directory panel and the bottom box with the active player configuration.
#include "panel/panel.h"
#include "player/player.h"
#include "shell/globals.h"
#include "shell/shell.h"

namespace {

constexpr int White = 15, Black = 0, Cyan = 3, Red = 4, LightGrey = 7, Yellow = 14;

// Frame junctions of code page 437, written where the boxes meet.
constexpr char TeeDown = '\xCB';
constexpr char TeeUp = '\xCA';
constexpr char TeeRight = '\xCC';
constexpr char TeeLeft = '\xB9';

struct Junction {
    int X, Y;
    char Char;
};

const Junction FrameJunctions[] = {
    {28, 1, TeeDown}, {52, 1, TeeDown},                     // title box on the top edge
    {28, 3, TeeUp},   {52, 3, TeeUp},                       // title box on the header box
    {1, 3, TeeRight}, {1, 5, TeeRight}, {1, 22, TeeRight},  // left edge
    {80, 3, TeeLeft}, {80, 5, TeeLeft}, {80, 22, TeeLeft},  // right edge
};

const char ConfigLineBlanks[] =
    "                                                                             ";
static_assert(sizeof(ConfigLineBlanks) - 1 == 77, "row 24 from column 3 to 79");

}  // namespace

void DrawMainScreen() {
    ConfigNumberText = std::string(1, static_cast<char>('0' + CurrentConfig));
    ClearScreen();
    DrawBox(1, 1, 80, 25, White, Black, 0, 1);
    DrawBox(28, 1, 52, 3, White, Black, 0, 1);
    DrawBox(1, 22, 80, 25, White, Black, 0, 1);
    DrawBox(1, 3, 80, 5, White, Black, 0, 1);
    for (const Junction& j : FrameJunctions) WriteAt(j.X, j.Y, {&j.Char, 1}, White, Black);
    CursorOff();
    WriteAt(29, 2, "Quorvel v1.3", Yellow, Red);
    WriteAt(3, 2, " H = Help, Alt-X = Quit ", Black, Cyan);
    WriteAt(54, 2, " F-Keys to choose config ", Black, Cyan);
    WriteAt(27, 23, " Current Configuration (#" + ConfigNumberText + ") ", LightGrey, Red);
    ShowConfigLine();
    ClearPanel();
    ReadAndDrawPage();
    if (EntryCount > 0) MoveBar('+');
}

void ShowConfigLine() {
    const PlayerConfig& config = ConfigTable[CurrentConfig];
    WriteAt(3, 24, ConfigLineBlanks, Yellow, Black);
    WriteAt(3, 24, " " + config.Command + " " + config.Arguments, Yellow, Black);
}
