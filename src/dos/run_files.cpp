// The run's own files and its private folder, recorded in fixed buffers so that a signal
// handler can erase them without allocating: an entry counts only once its flag is set,
// after its path is complete. A file is erased only while the entry under its path is
// still the one the run made (same device and inode), so a file another program put there
// since stays.
#include "dos/run_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "dos/drives.h"
#include "dos/internal/listing.h"
#include "dos/internal/pending.h"
#include "dos/internal/run_files.h"
#include "dos/paths.h"

namespace dos {

namespace {

struct RunFile {
    char Path[PATH_MAX];
    dev_t Device;
    ino_t Inode;
    volatile sig_atomic_t InUse;
};

// The list file and its host list, beside the program and in the private folder.
RunFile RunFiles[4];
char PrivateFolder[PATH_MAX];
volatile sig_atomic_t PrivateFolderMade = 0;

bool CopyPath(const std::string& from, char* to) {
    if (from.size() >= PATH_MAX) return false;
    std::memcpy(to, from.c_str(), from.size() + 1);
    return true;
}

// Async-signal-safe.
bool StillTheRunsFile(const RunFile& file) {
    struct stat st;
    return file.InUse && lstat(file.Path, &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_dev == file.Device && st.st_ino == file.Inode;
}

RunFile* RecordOf(const std::string& host) {
    for (RunFile& file : RunFiles)
        if (file.InUse && host == file.Path) return &file;
    return nullptr;
}

// A folder of the user's own that nobody else may enter or write.
bool IsPrivateFolder(const char* host) {
    struct stat st;
    return lstat(host, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

bool IsAbsoluteDirectory(const char* value) {
    struct stat st;
    return value && value[0] == '/' && stat(value, &st) == 0 && S_ISDIR(st.st_mode);
}

// Where the private folder is made: the runtime folder of a desktop session (private, and
// gone at the logout), else the temporary files' folder.
std::string PrivateFolderParent() {
    char real[PATH_MAX];
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && realpath(runtime, real) && IsPrivateFolder(real))
        return real;
    const char* temporary = std::getenv("TMPDIR");
    if (IsAbsoluteDirectory(temporary) && realpath(temporary, real)) return real;
    return "/tmp";
}

bool IsUnder(const std::string& path, const char* dir) {
    const size_t n = std::strlen(dir);
    return path.compare(0, n, dir) == 0 && (path.size() == n || path[n] == '/');
}

std::string AsDosFolder(const std::string& host) {
    std::string dos;
    if (!HostToDosPath(host, &dos)) return "";
    if (dos.back() != '\\') dos += '\\';
    return dos;
}

}  // namespace

std::string OwnProgramFolder() {
    const std::string program = ProgramPath();
    const size_t slash = program.rfind('\\');
    std::string host;
    char real[PATH_MAX];
    if (slash == std::string::npos || ResolveHostPath(program.substr(0, slash + 1), &host) != 0 ||
        !realpath(host.c_str(), real))
        return "";
    struct stat st;
    if (stat(real, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || IsUnder(real, "/usr") || IsUnder(real, "/opt"))
        return "";
    return AsDosFolder(real);
}

std::string PrivateRunFolder() {
    if (PrivateFolderMade && IsPrivateFolder(PrivateFolder)) return AsDosFolder(PrivateFolder);
    const std::string parent = PrivateFolderParent();
    // Its name is a plain 8.3 name, so the DOS path that names it is never an alias.
    std::string pattern = parent + "/QVXXXXXX";
    if (AsDosFolder(parent).empty() || pattern.size() >= PATH_MAX) return "";
    SignalsHeld held;  // never made without being recorded
    PrivateFolderMade = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    ListingUpdate update(pattern.substr(0, pattern.rfind('/')));
    RecheckListingUpdates();
    if (!mkdtemp(pattern.data())) return "";
    update.Added(pattern.substr(pattern.rfind('/') + 1), DT_DIR);
    CopyPath(pattern, PrivateFolder);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    PrivateFolderMade = 1;
    return AsDosFolder(PrivateFolder);
}

bool IsRunFile(const std::string& host) {
    const RunFile* file = RecordOf(host);
    return file && StillTheRunsFile(*file);
}

bool RecordRunFile(const std::string& host, int fd) {
    struct stat st;
    if (host.size() >= PATH_MAX || fstat(fd, &st) != 0) return false;
    RunFile* slot = RecordOf(host);
    for (RunFile& file : RunFiles)
        if (!slot && !file.InUse) slot = &file;
    if (!slot) return false;
    slot->InUse = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    CopyPath(host, slot->Path);
    slot->Device = st.st_dev;
    slot->Inode = st.st_ino;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot->InUse = 1;
    return true;
}

void EraseRunFiles() {
    SignalsHeld held;
    for (RunFile& file : RunFiles) {
        if (!StillTheRunsFile(file)) continue;
        const std::string path = file.Path;
        ListingUpdate update(path.substr(0, path.rfind('/')));
        RecheckListingUpdates();
        if (unlink(path.c_str()) == 0) update.Removed(path.substr(path.rfind('/') + 1));
        file.InUse = 0;
    }
    if (PrivateFolderMade) {
        const std::string path = PrivateFolder;
        ListingUpdate update(path.substr(0, path.rfind('/')));
        RecheckListingUpdates();
        if (rmdir(path.c_str()) == 0) update.Removed(path.substr(path.rfind('/') + 1));
        PrivateFolderMade = 0;
    }
}

void EraseRunFilesOnSignal() {
    for (RunFile& file : RunFiles) {
        if (StillTheRunsFile(file)) unlink(file.Path);
        file.InUse = 0;
    }
    if (PrivateFolderMade) rmdir(PrivateFolder);
    PrivateFolderMade = 0;
}

void ForgetRunFiles() {
    for (RunFile& file : RunFiles) file.InUse = 0;
    PrivateFolderMade = 0;
}

}  // namespace dos
