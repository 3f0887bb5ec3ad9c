// DOS paths on host directories. A path is made full against its drive's current directory
// and "." and ".." are resolved on the DOS path itself, so no path climbs above its drive's
// root. Each name is then looked up in the listing of its host directory by its DOS name or
// alias, ignoring case, as DOS finds a name in a directory. DOS accepts '/' as well as '\'
// between names; so do we, which also keeps a '/' from ever reaching a host name.
#include "dos/paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "dos/drives.h"
#include "dos/internal/listing.h"
#include "dos/internal/names.h"

namespace dos {

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// The names of a path, as views into it: a path's names are looked at, not kept.
using PathNames = std::vector<std::string_view>;

// Appends the names of a path to parts, resolving "." and ".." (never above the root).
// A host path separates names by '/' only: '\' is a character of a host name.
void AddNames(std::string_view path, PathNames* parts, bool hostPath = false) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && path[end] != '/' && (hostPath || path[end] != '\\')) ++end;
        std::string_view name = path.substr(start, end - start);
        if (name == "..") {
            if (!parts->empty()) parts->pop_back();
        } else if (!name.empty() && name != ".") {
            parts->emplace_back(name);
        }
        start = end + 1;
    }
}

struct FoundName {
    std::string HostName;
    char Dos[FieldNameSize];
    bool IsDirectory;
};

bool HostEntryExists(const std::string& path, bool* isDirectory) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    *isDirectory = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return true;
}

// A directory the host lets us pass through but not list: the name can still be found
// under the spellings the shell and DOS programs give names.
bool LookUpUnlisted(const std::string& hostDir, const char* field, FoundName* found) {
    std::string name = Cp437NameToHost(FieldToName(field));
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const std::string& candidate : {name, lower}) {
        if (HostEntryExists(JoinHost(hostDir, candidate), &found->IsDirectory)) {
            found->HostName = candidate;
            std::memcpy(found->Dos, field, FieldNameSize);
            return true;
        }
    }
    return false;
}

// Looks a DOS name up in a host directory.
bool LookUp(const std::string& hostDir, std::string_view dosName, FoundName* found) {
    char field[FieldNameSize];
    if (!DosNameToField(dosName, field)) return false;
    std::shared_ptr<DirListing> listing = ListDirectory(hostDir);
    if (!listing) return errno == EACCES && LookUpUnlisted(hostDir, field, found);
    long i = listing->FindDos(field);
    if (i < 0) return false;
    found->HostName = listing->HostName(static_cast<size_t>(i));
    std::memcpy(found->Dos, field, FieldNameSize);
    found->IsDirectory = listing->IsDirectory(static_cast<size_t>(i));
    return true;
}

// The DOS name of a host name in a host directory; false when it is not there.
bool DosNameOf(const std::string& hostDir, std::string_view hostName, std::string* dosName) {
    std::shared_ptr<DirListing> listing = ListDirectory(hostDir);
    if (!listing) {
        // Unlisted: a name that is valid 8.3 is its own DOS name.
        std::string cp437;
        char field[FieldNameSize];
        if (errno != EACCES || !HostNameToCp437(hostName, &cp437) || !IsValidShortName(cp437) ||
            !DosNameToField(cp437, field))
            return false;
        *dosName = FieldToName(field);
        return true;
    }
    long i = listing->FindHost(hostName);
    if (i < 0 || listing->Entries[static_cast<size_t>(i)].Dos[0] == ' ') return false;
    *dosName = FieldToName(listing->Entries[static_cast<size_t>(i)].Dos);
    return true;
}

// Splits a full DOS path ("C:\A\B") at its last backslash.
void SplitLast(const std::string& full, std::string* dir, std::string* name) {
    size_t last = full.rfind('\\');
    *dir = full.substr(0, last == 2 ? 3 : last);
    *name = full.substr(last + 1);
}

// FullDosPath's work. The drive must be mapped; checkDrive: its root must be there too (a
// lookup below the root learns that from the root's listing instead).
bool MakeFullDosPath(std::string_view dosPath, std::string* full, bool checkDrive) {
    char drive = CurrentDrive();
    if (dosPath.size() >= 2 && dosPath[1] == ':') {
        drive = UpperCp437(dosPath[0]);
        dosPath.remove_prefix(2);
    }
    if (drive < 'A' || drive > 'Z') return false;
    if (checkDrive ? !DriveExists(drive) : DriveHostRoot(drive).empty()) return false;
    PathNames parts;
    std::string current;
    if (dosPath.empty() || !IsSeparator(dosPath[0])) {
        current = GetCurrentDir(drive - 'A' + 1);
        AddNames(std::string_view(current).substr(3), &parts);
    }
    AddNames(dosPath, &parts);
    *full = std::string(1, drive) + ":\\";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) *full += '\\';
        *full += parts[i];
    }
    return true;
}

}  // namespace

bool FullDosPath(std::string_view dosPath, std::string* full) {
    return MakeFullDosPath(dosPath, full, true);
}

int ResolveDirectory(std::string_view fullDosPath, std::string* host, std::string* canonical) {
    if (fullDosPath.size() < 3) return ErrPathNotFound;
    OneLookAtReports look;
    *host = DriveHostRoot(fullDosPath[0]);
    *canonical = std::string(fullDosPath.substr(0, 3));
    PathNames parts;
    AddNames(fullDosPath.substr(3), &parts);
    // Below the root, the root's own listing tells whether the drive is there.
    if (host->empty() || (parts.empty() && !DriveExists(fullDosPath[0]))) return ErrPathNotFound;
    for (std::string_view part : parts) {
        FoundName found;
        if (!LookUp(*host, part, &found) || !found.IsDirectory) return ErrPathNotFound;
        *host = JoinHost(*host, found.HostName);
        if (canonical->size() > 3) *canonical += '\\';
        *canonical += FieldToName(found.Dos);
    }
    return 0;
}

int ResolveHostPath(std::string_view dosPath, std::string* host, bool* exists,
                    std::string* fullOut) {
    bool found = false;
    if (!exists) exists = &found;
    std::string made;
    std::string& full = fullOut ? *fullOut : made;
    if (!MakeFullDosPath(dosPath, &full, false)) return ErrPathNotFound;
    if (full.size() == 3) {
        if (!DriveExists(full[0])) return ErrPathNotFound;
        *host = DriveHostRoot(full[0]);
        *exists = true;
        return 0;
    }
    std::string dir, name, hostDir, canonical;
    SplitLast(full, &dir, &name);
    OneLookAtReports look;
    if (int error = ResolveDirectory(dir, &hostDir, &canonical)) return error;
    FoundName entry;
    if (LookUp(hostDir, name, &entry)) {
        *host = JoinHost(hostDir, entry.HostName);
        *exists = true;
        return 0;
    }
    char field[FieldNameSize];
    if (!DosNameToField(name, field)) return ErrFileNotFound;
    if (name.back() == '.') name.pop_back();
    *host = JoinHost(hostDir, Cp437NameToHost(CutToShortName(name)));
    *exists = false;
    return 0;
}

bool FindListedEntry(std::string_view dosPath, std::shared_ptr<DirListing>* listing,
                     size_t* index) {
    std::string full, dir, name, hostDir, canonical;
    char field[FieldNameSize];
    if (!MakeFullDosPath(dosPath, &full, false) || full.size() == 3) return false;
    SplitLast(full, &dir, &name);
    // In a root the root's own listing tells whether the drive is there.
    hostDir = dir.size() == 3 ? DriveHostRoot(dir[0]) : std::string();
    if (hostDir.empty() && ResolveDirectory(dir, &hostDir, &canonical) != 0) return false;
    if (!DosNameToField(name, field) || !(*listing = ListDirectory(hostDir))) return false;
    long i = (*listing)->FindDos(field);
    *index = static_cast<size_t>(i);
    return i >= 0;
}

bool HostToDosPath(std::string_view hostPath, std::string* dosPath) {
    if (hostPath.empty() || hostPath[0] != '/') return false;
    PathNames parts;
    AddNames(hostPath, &parts, true);  // ".." of a host path is lexical here as well
    char best = 0;
    size_t bestDepth = 0;
    for (char letter : ListDrives()) {
        std::string rootPath = DriveHostRoot(letter);
        PathNames root;
        AddNames(rootPath, &root, true);
        if (root.size() > parts.size() || (best && root.size() <= bestDepth)) continue;
        if (std::equal(root.begin(), root.end(), parts.begin())) {
            best = letter;
            bestDepth = root.size();
        }
    }
    if (!best) return false;
    std::string dir = DriveHostRoot(best);
    std::string dos = std::string(1, best) + ":\\";
    for (size_t i = bestDepth; i < parts.size(); ++i) {
        std::string name;
        if (!DosNameOf(dir, parts[i], &name)) return false;
        if (i > bestDepth) dos += '\\';
        dos += name;
        dir = JoinHost(dir, parts[i]);
    }
    *dosPath = dos;
    return true;
}

}  // namespace dos
