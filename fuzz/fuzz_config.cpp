// The configuration file reader on any bytes: the input is written as C:\QUORVEL\QUORVEL.CFG
// and read as start-up reads it, then the first player line is shown as the main screen
// shows it. It must not crash or hang, must take at most nine player lines, keep every
// field within its capacity, leave the drives' current directories as it found them (the
// start directory is resolved by changing there and back), and open the panel on a
// directory that exists.
#include <cstdint>
#include <string>

#include "dos/drives.h"
#include "panel/panel.h"
#include "player/player.h"
#include "shell/globals.h"
#include "shell/shell.h"
#include "support.h"
#include "tools/tools.h"

namespace {

constexpr size_t LineLimit = 75;  // characters of a configuration line that are read
constexpr size_t MaskLimit = 12;

void CheckPlayerLines() {
    qfuzz::Check(ConfigCount >= 0 && ConfigCount <= 9, "ConfigCount is 0..9",
                 std::to_string(ConfigCount));
    qfuzz::Check(StartUpStopped == (ConfigCount == 0), "start-up stops exactly without players");
    for (int i = 1; i <= ConfigCount; ++i) {
        const PlayerConfig& c = ConfigTable[i];
        qfuzz::Check(!c.Command.Empty(), "a player line has a command");
        qfuzz::Check(c.Command.Length() + c.Arguments.Length() <= LineLimit,
                     "a player line fits in the characters read of its line", c.Command.Str());
    }
    for (int i = ConfigCount + 1; i <= 9; ++i)
        qfuzz::Check(ConfigTable[i].Command.Empty() && ConfigTable[i].Arguments.Empty(),
                     "entries past ConfigCount stay empty");
}

void CheckDirectories(char drive, const std::string& cDir, const std::string& dDir) {
    qfuzz::Check(dos::CurrentDrive() == drive, "the current drive is put back");
    qfuzz::Check(dos::GetCurrentDir(3) == cDir, "C:'s current directory is put back",
                 dos::GetCurrentDir(3));
    qfuzz::Check(dos::GetCurrentDir(4) == dDir, "D:'s current directory is put back",
                 dos::GetCurrentDir(4));
    qfuzz::Check(FileMask.Length() <= MaskLimit, "the file mask has at most 12 characters");
    qfuzz::Check(InitialDir.Length() >= 3 && InitialDir[1] == ':' && InitialDir.EndsWith('\\'),
                 "the start directory is a full path ending in a backslash", InitialDir.Str());
    qfuzz::Check(DirExists(InitialDir), "the panel opens on a directory that exists",
                 InitialDir.Str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qfuzz::SetUpDrives({{'C', "c"}, {'D', "d"}});
    for (const char* entry : {"c/QUORVEL/QUORVEL", "c/MUSIC/ROCK/", "c/MUSIC/song.mod",
                              "c/Long Directory Name/", "c/.hidden/", "d/SUB/DEEP/"})
        qfuzz::MakeEntry(entry);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qfuzz::SetInput(data, size);
    qfuzz::WriteFile(qfuzz::Host("c/QUORVEL/QUORVEL.CFG"), data, size);
    InitGlobals();
    ConfigPath = "C:\\QUORVEL\\QUORVEL.CFG";
    char drive = dos::CurrentDrive();
    std::string cDir = dos::GetCurrentDir(3), dDir = dos::GetCurrentDir(4);

    ReadConfigFile();

    CheckPlayerLines();
    CheckDirectories(drive, cDir, dDir);
    ShowConfigLine();  // the first player line as the main screen shows it
    return 0;
}
