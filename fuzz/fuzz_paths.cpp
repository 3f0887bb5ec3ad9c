// DOS path resolution on any bytes, over a small tree with long names, case twins, a host
// name holding a backslash and a drive nested in another. The input is a directory to change
// to, a NUL byte and a path; without a NUL it is the path alone. Nothing may crash, and no
// path may resolve outside its drive's host root: every host path is the root or the root
// and names that are neither empty, "." nor "..", and what exists resolves back from its
// host path to the same place.
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/drives.h"
#include "dos/paths.h"
#include "support.h"

namespace {

bool IsFullDosPath(const std::string& p) {
    if (p.size() < 3 || p[0] < 'A' || p[0] > 'Z' || p[1] != ':' || p[2] != '\\') return false;
    if (p.size() == 3) return true;
    if (p.back() == '\\') return false;
    size_t start = 3;
    while (start <= p.size()) {
        size_t end = p.find('\\', start);
        if (end == std::string::npos) end = p.size();
        std::string_view name(p.data() + start, end - start);
        if (name.empty() || name == "." || name == ".." || name.find('/') != name.npos)
            return false;
        start = end + 1;
    }
    return true;
}

// The host path lies under root: root itself, or root and names that climb nowhere.
void CheckInsideRoot(const std::string& host, char drive) {
    std::string root = dos::DriveHostRoot(drive);
    qfuzz::Check(host.compare(0, root.size(), root) == 0, "the host path begins with the root",
                 host);
    std::string_view rest = std::string_view(host).substr(root.size());
    if (rest.empty()) return;
    qfuzz::Check(rest[0] == '/', "the host path continues the root with '/'", host);
    rest.remove_prefix(1);
    while (true) {
        size_t slash = rest.find('/');
        std::string_view name = rest.substr(0, slash);
        qfuzz::Check(!name.empty() && name != "." && name != "..",
                     "a host path holds no empty, \".\" or \"..\" name", host);
        qfuzz::Check(name.find('\0') == name.npos, "a host name holds no NUL", host);
        if (slash == rest.npos) break;
        rest.remove_prefix(slash + 1);
    }
}

bool HostExists(const std::string& host, bool* isDirectory) {
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) return false;
    *isDirectory = S_ISDIR(st.st_mode);
    return true;
}

void CheckResolution(std::string_view path) {
    std::string full;
    bool made = dos::FullDosPath(path, &full);
    if (made) {
        qfuzz::Check(IsFullDosPath(full), "FullDosPath gives a canonical full path", full);
        std::string again;
        qfuzz::Check(dos::FullDosPath(full, &again) && again == full,
                     "a full path is its own full path", again);
    }
    std::string host;
    bool exists = false;
    int error = dos::ResolveHostPath(path, &host, &exists);
    if (error != 0) {
        qfuzz::Check(error == dos::ErrFileNotFound || error == dos::ErrPathNotFound,
                     "ResolveHostPath fails with 2 or 3", std::to_string(error));
        return;
    }
    qfuzz::Check(made, "a path that resolves has a full path");
    CheckInsideRoot(host, full[0]);
    bool isDirectory = false;
    // A new name that the host already has would let the shell replace a file it did not name.
    qfuzz::Check(HostExists(host, &isDirectory) == exists, "exists tells whether the host has it",
                 host);
    if (!exists) {
        bool parentIsDirectory = false;
        qfuzz::Check(
            HostExists(host.substr(0, host.rfind('/')), &parentIsDirectory) && parentIsDirectory,
            "a new name lies in an existing directory", host);
        return;
    }
    std::string back, again;
    qfuzz::Check(dos::HostToDosPath(host, &back), "an existing host path has a DOS path", host);
    qfuzz::Check(dos::ResolveHostPath(back, &again) == 0 && again == host,
                 "the DOS path of a host path resolves to it", back + " -> " + again);
}

void ChangeDirectory(std::string_view target) {
    if (!dos::ChangeDir(target)) return;
    if (target.size() >= 2 && target[1] == ':') dos::SetCurrentDrive(target[0]);
    std::string current = dos::GetCurrentDir(0);
    qfuzz::Check(IsFullDosPath(current), "the current directory is a canonical full path", current);
    std::string host;
    bool exists = false, isDirectory = false;
    qfuzz::Check(dos::ResolveHostPath(current, &host, &exists) == 0 && exists &&
                     HostExists(host, &isDirectory) && isDirectory,
                 "the current directory is an existing directory", current);
    CheckInsideRoot(host, current[0]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // D: lies inside C: (under a long name), so two roots hold the paths below it.
    qfuzz::SetUpDrives({{'C', "c"}, {'D', "c/Sub Dir/dee"}, {'E', "e"}});
    for (const char* entry :
         {"c/MUSIC/ROCK/song.mod", "c/MUSIC/Song.mod", "c/MUSIC/SONG.MOD", "c/MUSIC/.hidden",
          "c/Long Directory Name/read me.txt", "c/a\\b/x", "c/a/B/", "c/name.with.dots.txt",
          "c/\xC3\x9C"
          "bung.TXT",
          "c/bad\xFF.txt", "c/LONGDI~1/", "c/ABC.", "c/end ", "c/Sub Dir/dee/IN D.TXT", "e/X/Y/Z/"})
        qfuzz::MakeEntry(entry);
    qfuzz::ResetDrives();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qfuzz::SetInput(data, size);
    std::string_view input(reinterpret_cast<const char*>(data), size);
    dos::SetCurrentDrive('C');
    for (const char* root : {"C:\\", "D:\\", "E:\\"}) dos::ChangeDir(root);
    size_t nul = input.find('\0');
    if (nul != input.npos) {
        ChangeDirectory(input.substr(0, nul));
        input.remove_prefix(nul + 1);
    }
    CheckResolution(input);
    return 0;
}
