// The command line: switches, the usage text and the directory to begin in, and the
// resolution of a start directory into the full path the panel opens on.
#include <cstdint>
#include <string>

#include "dos/drives.h"
#include "dos/host_text.h"
#include "shell/globals.h"
#include "shell/shell.h"

namespace {

constexpr const char* NameAndVersion = "Quorvel v1.3";

const char* const UsageLines[] = {
    "",
    NameAndVersion,
    "",
    "Usage:",
    "------",
    "",
    "QUORVEL <options> <directory to begin in> <options>",
    "",
    "Options:",
    "--------",
    "/? or ? = this help message.",
    "/NE = do not allow EMS usage.",
    "-h or --help = this help message.  --version = the name and version.",
    "",
    "Directories are DOS paths: QUORVEL_DRIVE_D=/media/music quorvel 'D:\\MODULES'",
};

// "X:" alone stands for that drive's current directory.
ShortString<255> CurrentDirOfDrive(char letter) {
    if (!IsDriveLetter(letter)) return DriveRoot(letter);
    return ShortString<255>(dos::GetCurrentDir(DriveNumber(letter)));
}

// DOS takes '/' in a path as a backslash; the path kept is written with backslashes only.
void CollapseBackslashes(ShortString<255>& s) {
    ShortString<255> collapsed;
    for (size_t i = 0; i < s.Length(); ++i) {
        char c = s[i] == '/' ? '\\' : s[i];
        if (!(c == '\\' && collapsed.EndsWith('\\'))) collapsed.Append(c);
    }
    s = collapsed;
}

bool HasDots(std::string_view s) {
    return s.find("..") != std::string_view::npos || s.find(".\\") != std::string_view::npos;
}

// Lets the file system resolve "." and "..": change there, read the result back, and put the
// current drive and its directory, and the target drive's directory, back as they were.
ShortString<255> ResolveThroughFileSystem(const ShortString<255>& s) {
    std::string before = dos::GetCurrentDir(0);
    ShortString<255> target = s;
    bool isRoot = s.Length() == 3 && s[1] == ':' && s[2] == '\\';
    if (!isRoot) target.DeleteLast();
    std::string targetDriveDir;
    if (s.Length() >= 2 && s[1] == ':') {
        dos::SetCurrentDrive(target[0]);
        targetDriveDir = dos::GetCurrentDir(0);
        dos::ChangeDir(target);
    } else {
        targetDriveDir = dos::GetCurrentDir(0);
        dos::ChangeDir(std::string{before[0], ':'} + target.Str());
    }
    ShortString<255> resolved(dos::GetCurrentDir(0));
    dos::ChangeDir(targetDriveDir);
    if (!resolved.EndsWith('\\')) resolved.Append('\\');
    dos::SetCurrentDrive(before[0]);
    dos::ChangeDir(before);
    return resolved;
}

// A path without a drive: on the current drive, relative to its current directory unless it
// begins with a backslash.
ShortString<255> OnCurrentDrive(const ShortString<255>& s) {
    if (s == "\\") return DriveRoot(dos::CurrentDrive());
    ShortString<255> base(dos::GetCurrentDir(0));
    bool fromRoot = s[0] == '\\';
    if (fromRoot) base.Truncate(2);
    if (base.EndsWith('\\') || fromRoot) return base + s;
    return base + "\\" + s;
}

// A path with a drive: one not beginning with a backslash after the colon is relative to
// that drive's current directory.
ShortString<255> OnNamedDrive(const ShortString<255>& s) {
    if (s.Length() <= 2 || s[2] == '\\') return s;
    ShortString<255> base(CurrentDirOfDrive(s[0]));
    if (!base.EndsWith('\\')) base.Append('\\');
    return base + s.View().substr(2);
}

}  // namespace

bool NextArgument(int& index, std::string_view& argument) {
    while (++index < CommandArgCount) {
        argument = CommandArgs[index];
        if (!argument.empty()) return true;
    }
    return false;
}

void ReadCommandLine() {
    StartDir.Clear();
    StartDirGiven = false;
    int index = 0;
    std::string_view word;
    while (NextArgument(index, word)) {
        ShortString<255> argument = UpperStr(dos::HostTextToCp437(word));
        if (argument == "/NE") EmsAllowed = false;
        if (argument == "/?" || argument[0] == '?' || argument == "-H" || argument == "--HELP") {
            for (const char* line : UsageLines) dos::WriteStdoutLine(line);
            StopStartUp({});
            return;
        }
        if (argument == "--VERSION") {
            StopStartUp({NameAndVersion});
            return;
        }
        if (argument[0] == '/') continue;
        StartDirGiven = true;
        if (argument.Length() == 2 && argument[1] == ':') argument = CurrentDirOfDrive(argument[0]);
        if (!argument.EndsWith('\\')) argument.Append('\\');
        StartDir = argument;
    }
    if (!StartDirGiven) return;
    if (DirExists(StartDir)) {
        ResolveStartDir();
    } else {
        StopStartUp({"", StartDir.Str() + " is an invalid directory."});
    }
}

void ResolveStartDir() {
    ShortString<255> s = StartDir;
    CollapseBackslashes(s);
    if (HasDots(s)) {
        s = ResolveThroughFileSystem(s);
    } else if (s.Length() < 2 || s[1] != ':') {
        s = OnCurrentDrive(s);
    } else {
        s = OnNamedDrive(s);
    }
    StartDir = s;
    InitialDir = s;
}
