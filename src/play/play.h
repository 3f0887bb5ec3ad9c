// quorvel-play: lets any Linux player stand behind the shell's player interface.
//
//   quorvel-play PLAYER [ARG...] FILE         plays one file
//   quorvel-play PLAYER [ARG...] @LISTFILE    plays every path of a list file in one run
//   quorvel-play PLAYER [ARG...] -l FILE      plays one file (the shell's one-at-a-time form)
//
// PLAYER is found on PATH and started directly (no shell), with its ARGs and the host paths
// of the files; an ARG that is exactly "{}" takes the paths in its place instead of at the
// end. FILE and LISTFILE are host paths, as the shell's program run hands them over. The
// list file the shell writes holds DOS paths (one per CR LF line, and a final empty line),
// and which host file a DOS name stands for only the shell's runtime knows: its aliases stay
// with their files for its whole run, so a fresh listing could number them otherwise. Such
// a list is played as the host list the run names in QUORVEL_HOST_LIST says, and only when
// that host list belongs to the list file; a DOS path is never worked out here. A list file
// of host paths is played as it is. How the player runs and what a failure leaves on the
// terminal is in run.h.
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

// A host path as the player gets it: a relative path that begins with '-' gets "./" in
// front (so no player takes it for an option), others stay.
std::string PlayerPath(const std::string& path);

// False with a message for a path in the form of a full DOS path ("D:\SONGS\A.MOD"), which
// only the shell could turn into the host path it means.
bool IsHostPath(const std::string& path, std::string* error);

// The files of the list file at the host path listPath, each through PlayerPath; empty
// lines are skipped. With a host list at hostListPath (empty when the run named none) the
// files are the ones it names, and it must belong to this list file, whatever the lines
// hold: name it and hold its lines in their order. A list of host paths without a host list
// is played as it is. False with a message when the list cannot be read, its host list
// cannot be read or does not belong to it, or its DOS paths cannot be had.
bool ReadListFile(const std::string& listPath, const std::string& hostListPath,
                  std::vector<std::string>* files, std::string* error);

// The player's argument vector: the player, its arguments with every "{}" replaced by the
// files, or the files after them when no "{}" is there.
std::vector<std::string> PlayerArgv(const Request& request, const std::vector<std::string>& files);

// Where the program would be looked for, in order: the name itself when it holds a '/',
// otherwise name in each non-empty directory of pathVariable (a default PATH when null).
std::vector<std::string> ProgramCandidates(const std::string& name, const char* pathVariable);

// The whole program: runs the player as RunPlayer says and returns its exit status, or 2
// after one line on standard error when the command line or its files are unusable.
int Main(int argc, char** argv);

}  // namespace play
