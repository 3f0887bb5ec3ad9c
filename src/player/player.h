// Player configurations and playing files: the active configuration (F1-F9), the list file
// of tagged files and the three ways of running the player.
#pragma once

#include <string_view>

#include "tools/shortstring.h"

struct PlayerConfig {
    ShortString<79> Command;    // path of the program to run
    ShortString<79> Arguments;  // text that begins the command tail
};

extern PlayerConfig ConfigTable[9 + 1];  // entries 1..ConfigCount from the configuration file
extern int ConfigCount;                  // 0..9
extern int CurrentConfig;                // the active configuration, 1..9
extern ShortString<1> ConfigNumberText;  // CurrentConfig as a digit
extern ShortString<255> ListPath;        // the list file: ExeDir + ListFileName until Alt-P
                                         // writes it, then where it wrote it
// Gives the globals above their start values (InitGlobals calls it).
void InitPlayerGlobals();

// The list file's DOS name: '$', three 0xFF, "$$", two 0xFF, ".lst".
extern const char ListFileName[13];

void ChooseConfig(int k);    // F1..F9
void RedrawConfigDisplay();  // rows 23 and 24 after F1..F9

// Rebuilds TagMemory and TagCount from the tagged file entries.
void CollectTagged();
// The same, then writes the list file and its host list; false when either could not be
// written.
bool CollectTaggedIntoListFile();
// The list file and the host list written beside it for the player, and the private folder
// made for them (at exit).
void EraseListFile();
// listPath names the list file the tail hands over (Alt-P), whose host list the player is
// then told of.
void RunPlayer(std::string_view tail, std::string_view listPath = {});
void PlayEntry();         // P
void PlayAllTagged();     // Alt-P
void PlayTaggedInTurn();  // Ctrl-P
