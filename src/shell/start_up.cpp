// Start-up, the main loop and the exit: the console is saved, the command line and the
// configuration file are read, the main screen is drawn; keys are carried out until Alt-X;
// then the list file is erased and the console is put back as it was found.
#include <string>

#include "dos/console.h"
#include "dos/drives.h"
#include "dos/host_text.h"
#include "dos/keyboard.h"
#include "dos/memory.h"
#include "panel/panel.h"
#include "player/player.h"
#include "shell/globals.h"
#include "shell/shell.h"

namespace {

// The utility services are part of the program, so no overlay file is ever opened; its
// path is still formed beside the program's own file.
void FormOverlayPath(std::string_view programPath) {
    if (!programPath.empty()) programPath.remove_suffix(1);
    OverlayPath = PathDirectory(programPath);
    OverlayPath.Append("quorvel.ovr");
}

void LookForNoEmsSwitch() {
    int index = 0;
    std::string_view word;
    while (NextArgument(index, word))
        if (UpperStr(dos::HostTextToCp437(word)) == "/NE") EmsAllowed = false;
}

void SaveConsole() {
    SavedCursorX = dos::CursorX();
    SavedCursorY = dos::CursorY();
    SaveRegion(1, 1, 80, 25, 0, ScreenBuffer);
}

// False when the paths of the program's own files would not fit whole: cut short, they would
// name other files.
bool FormProgramPaths(std::string_view programPath) {
    ExeDir = PathDirectory(programPath);
    bool configFits = JoinPath(&ConfigPath, ExeDir, "QUORVEL.CFG");
    return JoinPath(&ListPath, ExeDir, ListFileName) && configFits;
}

// The user's own configuration comes first: a user of an installed program, whose folder
// and file are root's, can still choose players. It is read by its host path, which need lie
// on no drive (and whose hidden .config folder a DOS path would show only as an alias).
void LookForUserConfig() {
    ConfigHostPath = dos::UserConfigFile("QUORVEL.CFG");
}

void StopForMissingConfig(const std::string& where) {
    StopStartUp({"", "You need the configuration file 'QUORVEL.CFG' in the QUORVEL.EXE directory.",
                 "(" + where + ")"});
}

// The list file's name is the longest of the program's own files.
void StopForLongProgramFolder(std::string_view programPath) {
    const size_t longest = ListPath.Capacity - (sizeof ListFileName - 1);
    StopStartUp({"",
                 "The path of the QUORVEL.EXE directory is too long: it may have at most " +
                     std::to_string(longest) + " characters.",
                 "(" + std::string(programPath.substr(0, programPath.rfind('\\') + 1)) + ")"});
}

}  // namespace

void StopStartUp(std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines) dos::WriteStdoutLine(line);
    CursorOn();
    StartUpStopped = true;
}

bool StartUp(int argc, char** argv) {
    InitGlobals();
    CommandArgCount = argc;
    CommandArgs = argv;
    LookForNoEmsSwitch();
    std::string programPath = dos::ProgramPath();
    FormOverlayPath(programPath);
    SaveConsole();
    ReadCommandLine();
    if (StartUpStopped) return false;
    CursorOff();
    bool pathsFit = FormProgramPaths(programPath);
    // A program on no drive has no DOS directory: a bare QUORVEL.CFG would be looked for in
    // the working directory, which may hold anyone's player lines.
    if (ExeDir.Empty()) {
        StopForMissingConfig(programPath + " lies on no drive; map a drive to its directory");
        return false;
    }
    if (!pathsFit) {
        StopForLongProgramFolder(programPath);
        return false;
    }
    LookForUserConfig();
    if (ConfigHostPath.empty() && !FileExists(ConfigPath)) {
        StopForMissingConfig(ConfigPath.Str());
        return false;
    }
    ReadConfigFile();
    if (StartUpStopped) return false;
    CurrentDir = InitialDir;
    CurrentDrive = UpCase(InitialDir[0]);
    ClearScreen();
    DrawMainScreen();
    return true;
}

void MainLoop() {
    do {
        HandleKey();
        // One key typed while the command ran is dropped; keys typed before it stay.
        dos::TakeKeyTypedSince(CommandStart, &Key);
    } while (!QuitRequested);
}

void ExitShell() {
    EraseListFile();
    ClearScreen();
    RestoreRegion(1, 1, 80, 25, 0, ScreenBuffer);
    GotoXY(SavedCursorX, SavedCursorY - 1);
    CursorOn();
    dos::LeaveFullScreen();
}

int RunShell(int argc, char** argv) {
    dos::EndOnLackOfMemory();
    dos::UseTerminalPresenter();
    dos::InitDrives(argc > 0 ? argv[0] : nullptr);
    if (StartUp(argc, argv)) {
        MainLoop();
        ExitShell();
    }
    return ExitStatus;
}
