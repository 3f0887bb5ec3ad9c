// The active player configuration: F1 to F9 choose one of the configurations read from the
// configuration file, and the bottom box shows its number and command line.
#include "player/player.h"
#include "shell/shell.h"
#include "tools/tools.h"

void ChooseConfig(int k) {
    if (k >= 1 && k <= ConfigCount) CurrentConfig = k;
}

void RedrawConfigDisplay() {
    const char digit = static_cast<char>('0' + CurrentConfig);
    ConfigNumberText = std::string_view(&digit, 1);
    // Unlike the first drawing of the frame, no blank follows the ')'.
    WriteAt(27, 23, " Current Configuration (#" + ConfigNumberText + ")", 7, 4);
    ShowConfigLine();
}
