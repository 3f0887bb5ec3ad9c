/*
 * Records a directory tree as a map from relative path to entry, reports how two such maps differ,
 * and uses inotify to tell whether a new recording is needed. TakeSnapshot gives Walk an empty map
 * to fill recursively, and FillContent spares it reading files whose metadata still match an
 * earlier snapshot. Compare works on two finished maps, and Describe turns its result into text.
 * The one shared state is the inotify descriptor, which WatchDirectories replaces and DiskTouched
 * drains; until a watch is set up, DiskTouched answers true.
 */
#include "disk_snapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qfuzz {

namespace {

long long Nanoseconds(const timespec& t) {
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

std::string ReadContent(const std::string& path) {
    std::string content;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // The marker keeps a file that cannot be opened distinct from an empty one, and equal to
    // itself in the next snapshot.
    if (fd < 0) return "<unreadable>";
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, static_cast<size_t>(n));
    close(fd);
    return content;
}

// The content of a file whose metadata matches what was seen before is taken from there.
void FillContent(const std::string& host, const DiskSnapshot& known, const std::string& relative,
                 DiskEntry* entry) {
    auto it = known.find(relative);
    if (it != known.end()) {
        const DiskEntry& k = it->second;
        // The status change time catches a rewrite that keeps the size and then sets the
        // modification time back.
        if (k.Kind == 'f' && k.Inode == entry->Inode && k.Size == entry->Size &&
            k.Modified == entry->Modified && k.StatusChanged == entry->StatusChanged) {
            entry->Content = k.Content;
            return;
        }
    }
    entry->Content = ReadContent(host);
}

void Walk(const std::string& hostDir, const std::string& relativeDir, const DiskSnapshot& known,
          DiskSnapshot* snapshot) {
    DIR* dir = opendir(hostDir.c_str());
    // A directory that cannot be opened adds no entries, though its own entry is still stored by
    // the caller's loop.
    if (!dir) return;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string host = hostDir + "/" + name;
        std::string relative = relativeDir.empty() ? name : relativeDir + "/" + name;
        struct stat st;
        // lstat looks at a link itself rather than its target; an entry that vanished since
        // readdir is left out.
        if (lstat(host.c_str(), &st) != 0) continue;
        DiskEntry entry;
        entry.Mode = st.st_mode & 07777;
        entry.Inode = st.st_ino;
        if (S_ISREG(st.st_mode)) {
            entry.Size = st.st_size;
            entry.Modified = Nanoseconds(st.st_mtim);
            entry.StatusChanged = Nanoseconds(st.st_ctim);
            FillContent(host, known, relative, &entry);
        } else if (S_ISDIR(st.st_mode)) {
            entry.Kind = 'd';
        } else if (S_ISLNK(st.st_mode)) {
            // A link: its text, and the content of the file it leads to (none when it leads
            // nowhere or to anything but a file), which a copy through it must carry.
            entry.Kind = 'l';
            char text[4096];
            ssize_t n = readlink(host.c_str(), text, sizeof text);
            if (n > 0) entry.Link.assign(text, static_cast<size_t>(n));
            struct stat target;
            if (stat(host.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
                // O_NONBLOCK keeps the open from waiting for a writer should the target have
                // become a pipe since the stat.
                int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                char buffer[4096];
                ssize_t got;
                while (fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0)
                    entry.Content.append(buffer, static_cast<size_t>(got));
                if (fd >= 0) close(fd);
            }
        } else {
            entry.Kind = 'o';
        }
        (*snapshot)[relative] = entry;
        // A link to a directory has kind 'l' and is not entered, so a folder linked to itself
        // cannot make this recurse forever.
        if (entry.Kind == 'd') Walk(host, relative, known, snapshot);
    }
    closedir(dir);
}

}  // namespace

DiskSnapshot TakeSnapshot(const std::string& root, const DiskSnapshot& known) {
    DiskSnapshot snapshot;
    Walk(root, "", known, &snapshot);
    return snapshot;
}

DiskChanges Compare(const DiskSnapshot& before, const DiskSnapshot& after) {
    DiskChanges changes;
    for (const auto& [path, entry] : before) {
        auto it = after.find(path);
        if (it == after.end()) {
            // Entries are matched by path alone, so a renamed file shows up as one removed and one
            // added path.
            changes.Removed.push_back(path);
        } else if (!(it->second == entry)) {
            changes.Changed.push_back(path);
        }
    }
    for (const auto& [path, entry] : after)
        if (!before.count(path)) changes.Added.push_back(path);
    return changes;
}

std::string Describe(const DiskChanges& changes) {
    std::string text;
    for (const std::string& p : changes.Removed) text += " -" + p;
    for (const std::string& p : changes.Added) text += " +" + p;
    for (const std::string& p : changes.Changed) text += " ~" + p;
    return text;
}

namespace {

int WatchFd = -1;

constexpr uint32_t WatchedEvents = IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_FROM |
                                   IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

void WatchDirectories(const std::string& root, const DiskSnapshot& snapshot) {
    // Closing the old descriptor drops its watches and any events still queued, so DiskTouched
    // reports only what happens after this call.
    if (WatchFd >= 0) close(WatchFd);
    WatchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (WatchFd < 0) return;
    inotify_add_watch(WatchFd, root.c_str(), WatchedEvents);
    for (const auto& [path, entry] : snapshot)
        if (entry.Kind == 'd')
            inotify_add_watch(WatchFd, (root + "/" + path).c_str(), WatchedEvents);
}

bool DiskTouched() {
    if (WatchFd < 0) return true;  // no watch: every question takes a new snapshot
    bool touched = false;
    // The events are not decoded, only drained: the non-blocking read fails once the queue is
    // empty, and the next call then sees newer events only. The buffer must hold at least one
    // event with the longest file name, or read would fail.
    alignas(inotify_event) char buffer[4096];
    while (read(WatchFd, buffer, sizeof buffer) > 0) touched = true;
    return touched;
}

// The result points into the caller's characters, which must outlive it: "c/MUSIC/A.MOD" gives
// "c/MUSIC", and "c" gives "".
std::string_view DirectoryOf(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == path.npos ? std::string_view() : path.substr(0, slash);
}

std::string_view NameOf(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == path.npos ? path : path.substr(slash + 1);
}

}  // namespace qfuzz
