// The shell core: start-up, the key loop and its key table, the command line, the
// configuration file, the main screen frame and the help screen.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

// Runs the whole program: start-up, main loop, exit. Returns the exit code: 0, or 1 when the
// configuration file could not be opened. Without the memory it cannot go without, the
// program ends with exit code 1 and a line on standard error (dos/memory.h).
int RunShell(int argc, char** argv);

// The three stages RunShell goes through; tests drive them one by one. StartUp returns
// false when start-up stopped (usage text, invalid directory, configuration file), after
// printing its lines; the program then ends with exit code ExitStatus.
bool StartUp(int argc, char** argv);
void MainLoop();
void ExitShell();

void HandleKey();  // one turn of the main loop
void ReadCommandLine();
void ResolveStartDir();
void ReadConfigFile();
void DrawMainScreen();
void ShowConfigLine();
void ShowHelp();
void DrawHelpWindow();  // the help screen's window and texts, without the key wait

// The next argument of CommandArgs after index, which it moves on to. The host has split the
// command line already: one argument is one word, blanks and all (a quoted 'my music' is not
// MY and MUSIC). An empty argument names nothing and is passed over. False after the last.
bool NextArgument(int& index, std::string_view& argument);
// Ends start-up: prints the lines on standard output, shows the cursor, sets StartUpStopped.
void StopStartUp(std::initializer_list<std::string_view> lines);
