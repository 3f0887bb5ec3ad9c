// What the key fuzzer knows of the temporary tree: every entry under a host directory with
// its kind, permissions, inode, times and content (the files are tiny; a file's content is
// read again only when its inode, size or times changed; a link's, that of the file it leads
// to, every time), and the difference between two
// such pictures.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qfuzz {

struct DiskEntry {
    char Kind = 'f';  // 'f' file, 'd' directory, 'l' symbolic link, 'o' anything else
    mode_t Mode = 0;  // permission bits
    ino_t Inode = 0;
    std::string Content;  // files, and what a link leads to when that is a file
    std::string Link;     // a link's text
    // Files only, to tell whether Content must be read again.
    off_t Size = 0;
    long long Modified = 0, StatusChanged = 0;  // nanoseconds

    bool Writable() const { return (Mode & 0200) != 0; }
    // The same entry with the same permissions and content; times alone (a chmod to the mode
    // a file already has) are no change.
    bool operator==(const DiskEntry& o) const {
        return Kind == o.Kind && Mode == o.Mode && Inode == o.Inode && Content == o.Content &&
               Link == o.Link;
    }
};

// Path relative to the snapshot's root ("c/MUSIC/A.MOD") -> entry.
using DiskSnapshot = std::map<std::string, DiskEntry>;

// known: an earlier snapshot of the same root, whose contents are reused where they hold.
DiskSnapshot TakeSnapshot(const std::string& root, const DiskSnapshot& known = {});

struct DiskChanges {
    std::vector<std::string> Removed;  // in before only
    std::vector<std::string> Added;    // in after only
    std::vector<std::string> Changed;  // in both, with another kind, mode, inode or content

    bool Empty() const { return Removed.empty() && Added.empty() && Changed.empty(); }
};

DiskChanges Compare(const DiskSnapshot& before, const DiskSnapshot& after);
// The changes in one line: " -path" removed, " +path" added, " ~path" changed.
std::string Describe(const DiskChanges& changes);

// Watches every directory of a snapshot of root (and root) for changes of their entries,
// in place of any earlier watch. Directories that appear later are not watched: the shell
// makes none, and their appearing is itself a change.
void WatchDirectories(const std::string& root, const DiskSnapshot& snapshot);
// True when an entry of a watched directory was made, removed, renamed, written or had its
// permissions set since the last call; cheap, so it can be asked before every key.
bool DiskTouched();

// The directory part of a relative path ("" at the root) and its last name.
std::string_view DirectoryOf(std::string_view path);
std::string_view NameOf(std::string_view path);

}  // namespace qfuzz
