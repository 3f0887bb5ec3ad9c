/*
 * Turns a command line into one player run. Main has ParseArguments fill a Request, refuses a path
 * in DOS form, gathers the files directly or through ReadListFile, and hands what PlayerArgv joins
 * to RunPlayer. A step that fails passes its message back through an error string, and Main prints
 * it and returns before a player is started. ProgramCandidates is not on that path: StartAndWait
 * in run.cpp calls it once the run is under way.
 */
#include "play/play.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "dos/exec.h"
#include "dos/files.h"
#include "dos/host_text.h"
#include "dos/hostlist.h"
#include "play/run.h"

namespace play {

namespace {

constexpr const char* Usage = "usage: quorvel-play PLAYER [ARG...] FILE | @LISTFILE | -l FILE";
constexpr const char* DefaultPath = "/usr/local/bin:/usr/bin:/bin";
// Not unique to these failures: a player that itself exits with 2 gives the same status.
constexpr int UsageStatus = 2;

void ReportError(const std::string& message) {
    std::fprintf(stderr, "quorvel-play: %s\n", dos::HostTextToPrintable(message).c_str());
}

bool ReadListLines(const std::string& listPath, std::vector<std::string>* lines,
                   std::string* error) {
    dos::TextReader reader;
    if (!reader.OpenHost(listPath)) {
        *error = "cannot read list file " + listPath;
        return false;
    }
    std::string line;
    while (reader.ReadLine(&line)) {
        if (!line.empty()) lines->push_back(line);
    }
    return true;
}

// Compares the files themselves, not their spelling, so a relative path or a symbolic link still
// matches. An error, such as a path that does not exist, counts as no match.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code failed;
    return std::filesystem::equivalent(a, b, failed);
}

// The host paths the shell meant by the list's lines, from the host list of its run.
bool HostPathsOfLines(const std::string& listPath, const std::string& hostListPath,
                      const std::vector<std::string>& lines, std::vector<std::string>* hosts,
                      std::string* error) {
    if (hostListPath.empty()) {
        *error = "list file " + listPath + " holds DOS paths, and no host list (" +
                 dos::HostListVariable + ") says which files they are";
        return false;
    }
    dos::HostList hostList;
    int readError = 0;
    if (!dos::ReadHostList(hostListPath, &hostList, &readError)) {
        *error = readError != 0
                     ? "cannot read host list " + hostListPath + ": " + std::strerror(readError)
                     : hostListPath + " is no host list of the shell's";
        return false;
    }
    // The lines must match in number, order and spelling. Empty ones were already dropped by
    // ReadListLines, so the final empty line of a list does not count here.
    if (!SameFile(hostList.ListFile, listPath) || hostList.DosPaths != lines) {
        *error = "host list " + hostListPath + " does not belong to list file " + listPath;
        return false;
    }
    *hosts = hostList.HostPaths;
    return true;
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& args, Request* request, std::string* error) {
    *request = Request();
    size_t n = args.size();
    // The count is tested first, so args[0] and args[n - 1] exist. A closing "-l" lacks its file:
    // "P -l" is refused rather than played as a file of that name.
    if (n < 2 || args[0].empty() || args[n - 1] == "-l") {
        *error = Usage;
        return false;
    }
    request->Player = args[0];
    size_t fileArgs = 1;
    const std::string& last = args[n - 1];
    // With n at least 3, args[n - 2] cannot be the player itself. This form is tested before '@',
    // so "P -l @x" plays a file named "@x"; a lone "@" is a plain file too.
    if (n >= 3 && args[n - 2] == "-l") {
        fileArgs = 2;
        request->File = last;
    } else if (last.size() > 1 && last[0] == '@') {
        request->FromList = true;
        request->File = last.substr(1);
    } else {
        request->File = last;
    }
    // Drops the player in front and the file part behind: for "P -v -l F", n is 4 and fileArgs 2,
    // which leaves "-v". The shortest forms leave an empty range.
    request->Args.assign(args.begin() + 1, args.end() - static_cast<long>(fileArgs));
    return true;
}

std::string PlayerPath(const std::string& path) {
    if (path.starts_with('-')) return "./" + path;
    return path;
}

bool IsHostPath(const std::string& path, std::string* error) {
    if (!dos::IsFullDosPathForm(path)) return true;
    *error = path + " is a DOS path: only the shell knows which host file it means";
    return false;
}

bool ReadListFile(const std::string& listPath, const std::string& hostListPath,
                  std::vector<std::string>* files, std::string* error) {
    files->clear();
    std::vector<std::string> lines;
    if (!ReadListLines(listPath, &lines, error)) return false;
    std::vector<std::string> paths = lines;
    // A host list named for the run binds the list whatever its lines hold: a list that
    // another program wrote over since could name any file.
    const bool bound =
        !hostListPath.empty() || std::any_of(lines.begin(), lines.end(), dos::IsFullDosPathForm);
    // One line in DOS form is enough to bind the whole list. An unbound list keeps the copy of its
    // lines made above.
    if (bound && !HostPathsOfLines(listPath, hostListPath, lines, &paths, error)) return false;
    for (const std::string& path : paths) files->push_back(PlayerPath(path));
    return true;
}

std::vector<std::string> PlayerArgv(const Request& request, const std::vector<std::string>& files) {
    std::vector<std::string> argv{request.Player};
    bool placed = false;
    // With files x and y, "-a {} -b" becomes "P -a x y -b". A second "{}" takes the files again,
    // while "--f={}" is passed on unchanged.
    for (const std::string& arg : request.Args) {
        if (arg == "{}") {
            argv.insert(argv.end(), files.begin(), files.end());
            placed = true;
        } else {
            argv.push_back(arg);
        }
    }
    if (!placed) argv.insert(argv.end(), files.begin(), files.end());
    return argv;
}

std::vector<std::string> ProgramCandidates(const std::string& name, const char* pathVariable) {
    if (name.find('/') != std::string::npos) return {name};
    // Only an unset variable gets the default; one set to an empty string yields no candidates.
    std::string_view path = pathVariable ? pathVariable : DefaultPath;
    std::vector<std::string> candidates;
    while (!path.empty()) {
        size_t colon = path.find(':');
        std::string_view dir = path.substr(0, colon);
        // An empty entry would mean the working directory: not searched, so a file in the
        // directory being played can never stand in for the player.
        if (!dir.empty()) candidates.push_back(std::string(dir) + "/" + name);
        // The last entry has no colon, and npos + 1 wraps to 0: without this break nothing would
        // be removed and the loop would never end.
        if (colon == std::string_view::npos) break;
        path.remove_prefix(colon + 1);
    }
    return candidates;
}

int Main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Request request;
    std::string error;
    if (!ParseArguments(args, &request, &error)) {
        ReportError(error);
        return UsageStatus;
    }
    const char* hostList = std::getenv(dos::HostListVariable);
    std::vector<std::string> files;
    // Comes first because it holds for a list file's path as well as for a single file.
    if (!IsHostPath(request.File, &error)) {
        ReportError(error);
        return UsageStatus;
    } else if (!request.FromList) {
        files.push_back(PlayerPath(request.File));
    } else if (!ReadListFile(request.File, hostList ? hostList : "", &files, &error)) {
        ReportError(error);
        return UsageStatus;
    } else if (files.empty()) {
        // A list of nothing but empty lines ends here, so the player is never started without a
        // file.
        ReportError("no files in list file " + request.File);
        return UsageStatus;
    }
    return RunPlayer(PlayerArgv(request, files));
}

}  // namespace play
