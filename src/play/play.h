// quorvel-play: lets any Linux player stand behind the shell's player interface.
//
//   quorvel-play PLAYER [ARG...] FILE         plays one file
//   quorvel-play PLAYER [ARG...] @LISTFILE    plays every path of a list file in one run
//   quorvel-play PLAYER [ARG...] -l FILE      plays one file (the shell's one-at-a-time form)
//
// PLAYER is found on PATH and started directly (no shell), with its ARGs and the host paths
// of the files; an ARG that is exactly "{}" takes the paths in its place instead of at the
// end. Paths may be full DOS paths on the drives of the environment (the list file the shell
// writes holds DOS paths, one per CR LF line, and a final empty line) or host paths.
#pragma once

#include <string>
#include <vector>

namespace play {

struct Request {
    std::string Player;
    std::vector<std::string> Args;  // the player's own arguments, "{}" included
    std::string File;               // FILE, or the list file's path
    bool FromList = false;          // File names a list file
};

// Reads the arguments after the program name; false with a message when they are unusable.
bool ParseArguments(const std::vector<std::string>& args, Request* request, std::string* error);

// A path as the player gets it: a full DOS path becomes its host path, a relative path that
// begins with '-' gets "./" in front (so no player takes it for an option), others stay.
std::string PlayerPath(const std::string& path);

// The paths of a list file, each through PlayerPath; empty lines are skipped. The list file
// may itself be named by a DOS path. False with a message when it cannot be read.
bool ReadListFile(const std::string& listPath, std::vector<std::string>* files, std::string* error);

// The player's argument vector: the player, its arguments with every "{}" replaced by the
// files, or the files after them when no "{}" is there.
std::vector<std::string> PlayerArgv(const Request& request, const std::vector<std::string>& files);

// Where the program would be looked for, in order: the name itself when it holds a '/',
// otherwise name in each non-empty directory of pathVariable (a default PATH when null).
std::vector<std::string> ProgramCandidates(const std::string& name, const char* pathVariable);

// The whole program. Replaces the process with the player; returns (the exit status) only
// when the command line is unusable or the player cannot be started, after one line on
// standard error.
int Main(int argc, char** argv);

}  // namespace play
