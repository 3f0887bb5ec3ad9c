// Drives. DOS names 26 drive letters; here each is a host directory from the environment
// (QUORVEL_DRIVE_<L>=HOSTDIR; C: is / unless QUORVEL_DRIVE_C says otherwise; an empty value
// maps nothing). DOS keeps one current drive and a current directory per drive: changing the
// directory of a drive leaves the current drive alone, and a drive that does not exist
// answers a query with its root. Free space is what statvfs gives an unprivileged user,
// capped by QUORVEL_FREE_<L>=BYTES as a DOS emulator's free-size option caps it. The user's
// XDG_CONFIG_HOME holds the user's own configuration.
// The directories in use (each drive's current directory and the one a program noted for it,
// and the folders above them) are known by their host paths, so that the names of their reads
// are never forgotten (listing.h).
#include "dos/drives.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "dos/host_text.h"
#include "dos/internal/listing.h"
#include "dos/internal/names.h"
#include "dos/internal/run_files.h"
#include "dos/paths.h"

namespace dos {

namespace {

constexpr int DriveCount = 26;

struct DriveState {
    std::string Root[DriveCount];     // host directory, "" when not mapped
    std::string Current[DriveCount];  // current directory as a full DOS path
    // Host paths of the directories in use on each drive: its current one and the one noted.
    std::string CurrentHost[DriveCount], NotedHost[DriveCount];
    char CurrentDrive = 'C';
    std::string Program;  // ProgramPath()
};

DriveState& State() {
    static DriveState state;
    return state;
}

int DriveIndex(char letter) {
    letter = UpperCp437(letter);
    return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

char Letter(int index) {
    return static_cast<char>('A' + index);
}

std::string RootPath(char letter) {
    return std::string(1, letter) + ":\\";
}

const char* DriveVariable(const char* prefix, char letter) {
    std::string name = std::string(prefix) + letter;
    return std::getenv(name.c_str());
}

// The host directory as its real path where it exists, so host paths compare with it.
std::string HostRootOf(const char* value) {
    if (!value || !*value) return "";
    char real[PATH_MAX];
    std::string root = realpath(value, real) ? real : value;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

std::string HostProgramPath(const char* argv0) {
    char path[PATH_MAX];
    if (argv0 && std::string_view(argv0).find('/') != std::string_view::npos)
        return realpath(argv0, path) ? path : argv0;
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string(argv0 ? argv0 : "");
}

// The start drive and its directory: the drive whose root holds the working directory.
void TakeWorkingDirectory() {
    DriveState& s = State();
    char cwd[PATH_MAX];
    std::string dos;
    if (getcwd(cwd, sizeof cwd) && HostToDosPath(cwd, &dos)) {
        s.CurrentDrive = dos[0];
        s.Current[DriveIndex(dos[0])] = dos;
        s.CurrentHost[DriveIndex(dos[0])] = cwd;
        return;
    }
    std::string drives = ListDrives();
    s.CurrentDrive = drives.empty() || drives.find('C') != std::string::npos ? 'C' : drives[0];
}

}  // namespace

void InitDrives(const char* argv0) {
    ForgetListings();
    ForgetRunFiles();
    DriveState& s = State();
    for (int i = 0; i < DriveCount; ++i) {
        const char* value = DriveVariable("QUORVEL_DRIVE_", Letter(i));
        if (Letter(i) == 'C' && !value) value = "/";
        s.Root[i] = HostRootOf(value);
        s.Current[i] = RootPath(Letter(i));
        s.CurrentHost[i].clear();
        s.NotedHost[i].clear();
    }
    TakeWorkingDirectory();
    std::string host = HostProgramPath(argv0);
    if (!HostToDosPath(host, &s.Program)) s.Program = HostTextToCp437(host);
}

std::string ListDrives() {
    std::string letters;
    for (int i = 0; i < DriveCount; ++i)
        if (DriveExists(Letter(i))) letters += Letter(i);
    return letters;
}

bool DriveExists(char letter) {
    int i = DriveIndex(letter);
    if (i < 0 || State().Root[i].empty()) return false;
    struct stat st;
    return stat(State().Root[i].c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DriveHostRoot(char letter) {
    int i = DriveIndex(letter);
    return i < 0 ? std::string() : State().Root[i];
}

char CurrentDrive() {
    return State().CurrentDrive;
}

bool SetCurrentDrive(char letter) {
    if (!DriveExists(letter)) return false;
    State().CurrentDrive = Letter(DriveIndex(letter));
    return true;
}

std::string GetCurrentDir(int drive) {
    int i = drive == 0 ? DriveIndex(CurrentDrive()) : drive - 1;
    if (i < 0 || i >= DriveCount) return "";
    if (!DriveExists(Letter(i))) return RootPath(Letter(i));
    return State().Current[i];
}

namespace {

// The directory a DOS path names: its host path and its canonical DOS path.
bool FindDirectory(std::string_view dosPath, std::string* host, std::string* canonical) {
    std::string full;
    if (dosPath.empty() || !FullDosPath(dosPath, &full)) return false;
    if (full.find_first_of("*?") != std::string::npos) return false;
    return ResolveDirectory(full, host, canonical) == 0;
}

// Whether hostDir is dir or a folder above it, on the drive whose root is root.
bool AtOrAbove(const std::string& hostDir, const std::string& dir, const std::string& root) {
    if (dir.empty() || hostDir.size() < root.size() || dir.compare(0, hostDir.size(), hostDir) != 0)
        return false;
    return dir.size() == hostDir.size() || dir[hostDir.size()] == '/' || hostDir == "/";
}

}  // namespace

bool ChangeDir(std::string_view dosPath) {
    std::string host, canonical;
    if (!FindDirectory(dosPath, &host, &canonical)) return false;
    State().Current[DriveIndex(canonical[0])] = canonical;
    State().CurrentHost[DriveIndex(canonical[0])] = host;
    return true;
}

bool NoteDirectoryInUse(std::string_view dosPath) {
    std::string host, canonical;
    if (!FindDirectory(dosPath, &host, &canonical)) return false;
    State().NotedHost[DriveIndex(canonical[0])] = host;
    return true;
}

bool DirectoryInUse(const std::string& hostDir) {
    const DriveState& s = State();
    for (int i = 0; i < DriveCount; ++i) {
        if (s.Root[i].empty()) continue;
        if (AtOrAbove(hostDir, s.CurrentHost[i], s.Root[i]) ||
            AtOrAbove(hostDir, s.NotedHost[i], s.Root[i]))
            return true;
    }
    return false;
}

bool DiskFree(char letter, uint64_t* bytes) {
    if (!DriveExists(letter)) return false;
    struct statvfs vfs;
    if (statvfs(DriveHostRoot(letter).c_str(), &vfs) != 0) return false;
    uint64_t free = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    if (const char* cap = DriveVariable("QUORVEL_FREE_", Letter(DriveIndex(letter)))) {
        char* end;
        unsigned long long limit = std::strtoull(cap, &end, 10);
        if (end != cap && *end == 0 && limit < free) free = limit;
    }
    *bytes = free;
    return true;
}

std::string UserConfigFile(std::string_view name) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string dir;
    if (config && config[0] == '/') {
        dir = config;
    } else if (home && home[0] == '/') {
        dir = std::string(home) + "/.config";
    } else {
        return "";
    }
    std::string path = dir + "/quorvel/" + std::string(name);
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return "";
    return path;
}

std::string ProgramPath() {
    return State().Program;
}

}  // namespace dos
