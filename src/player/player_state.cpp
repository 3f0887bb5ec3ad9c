// The player's globals and their start values.
#include "player/player.h"

PlayerConfig ConfigTable[9 + 1];
int ConfigCount;
int CurrentConfig;
ShortString<1> ConfigNumberText;
ShortString<255> ListPath;

// '$', three 0xFF, "$$", two 0xFF, ".lst"; the runtime shows 0xFF as U+00A0 on the host.
const char ListFileName[13] = "$\xFF\xFF\xFF$$\xFF\xFF.lst";

void InitPlayerGlobals() {
    for (PlayerConfig& c : ConfigTable) c = PlayerConfig{};
    ConfigCount = 0;
    CurrentConfig = 1;
    ConfigNumberText = "1";
    ListPath.Clear();
}
