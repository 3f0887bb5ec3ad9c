// Moves of host files, and the run of moves that a tagged move makes durable together. A move
// renames on one host file system; across two it copies, has the copy on the disk and only
// then removes the source, and only while the source is still the file that was copied, so
// a failure or a crash anywhere leaves the file in one place or in both, never in neither.
// An open run defers the flush of its copies and the removal of their sources to one flush
// of each target file system.
#include "dos/internal/move_run.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>
#include <vector>

#include "dos/faults.h"
#include "dos/files.h"
#include "dos/internal/host_calls.h"
#include "dos/internal/host_fd.h"
#include "dos/internal/listing.h"
#include "dos/internal/same_file.h"

namespace dos {

namespace {

enum class SourceLeft {
    Removed,   // the move is complete
    Replaced,  // another program saved a new version over the source: both stay
    Kept,      // it could not be removed and stays as it was
};

// Removes a moved file's source once its copy `to` is complete and on the disk, if its path
// still names the very file that was copied: another program may have saved a new version
// there since (a new file renamed over the old one, or the old one edited in place), which
// must stay. Where the change time cannot tell a new version, the source's bytes are compared
// with the copy's once it is set aside for its removal: a source removed held the bytes of its
// copy when it was set aside.
// A source that another program removed meanwhile is gone as the move wants it.
SourceLeft RemoveMovedSource(const std::string& host, const struct stat& copied,
                             const std::string& to) {
    struct stat st;
    if (HostStat(host.c_str(), &st) != 0)
        return errno == ENOENT ? SourceLeft::Removed : SourceLeft::Kept;
    if (!SameVersion(st, copied)) return SourceLeft::Replaced;
    std::string dir = HostDirOf(host);
    ListingUpdate update(dir);
    bool byBytes = !ChangeTimeTellsVersions(host, copied);
    switch (RemoveIfStill(host, copied, true, byBytes ? &to : nullptr)) {
        case Removal::Removed:
            // Not flushed: a crash that undoes the removal leaves the file in both places,
            // which loses nothing, and a flush of the source's directory per file would cost
            // more than the copy of a small file.
            update.Removed(HostBaseOf(host));
            return SourceLeft::Removed;
        case Removal::Changed:
            return SourceLeft::Replaced;
        case Removal::Failed:
            break;
    }
    return SourceLeft::Kept;
}

// A move between file systems in an open run whose copy is made but not yet on the disk: its
// source stays until the run is flushed.
struct PendingMove {
    std::string SourceDos;
    std::string Source;
    std::string Target;
    struct stat Copied;
};

// The open run of moves (files.h), the files its moves made, and the sources its flushes
// could not remove. The files made are noted by their paths and looked at only when a move
// is to replace a file, which few runs do: each file made is then looked at once.
struct MoveRunState {
    bool Open = false;
    std::vector<PendingMove> Pending;
    uint64_t PendingBytes = 0;
    std::vector<std::string> MadeUnseen;
    std::set<std::pair<dev_t, ino_t>> Made;
    std::vector<std::string> Failed;
    // The devices of the directories the run's moves left and entered lately.
    std::vector<std::pair<std::string, dev_t>> Devices;
};
MoveRunState MoveRun;

// The device of a host directory. The moves of a run share their two directories, which are
// looked at once per run: where another program puts a mount in the place of one meanwhile,
// a rename fails as one across file systems, and the move copies.
bool DirectoryDevice(const std::string& dir, dev_t* dev) {
    for (const auto& [seen, device] : MoveRun.Devices) {
        if (seen != dir) continue;
        *dev = device;
        return true;
    }
    struct stat st;
    if (HostStat(dir.c_str(), &st) != 0) return false;
    *dev = st.st_dev;
    if (!MoveRun.Open) return true;
    constexpr size_t DevicesKept = 2;
    if (MoveRun.Devices.size() == DevicesKept) MoveRun.Devices.erase(MoveRun.Devices.begin());
    MoveRun.Devices.emplace_back(dir, st.st_dev);
    return true;
}

// Whether a rename can move the file: its directory and the target's are on one device. A
// source that is a mount point of its own cannot be renamed, nor removed after a copy.
bool OnOneFileSystem(const std::string& sourceHost, const std::string& targetHost) {
    dev_t from, to;
    return DirectoryDevice(HostDirOf(sourceHost), &from) &&
           DirectoryDevice(HostDirOf(targetHost), &to) && from == to &&
           !faults::MovesAcrossFileSystems();
}

// A run is flushed at the latest after this many files or bytes, which bounds what a crash
// can leave in two places.
constexpr size_t RunFiles = 512;
constexpr uint64_t RunBytes = 256u << 20;

// Whether every file system that holds a pending copy is flushed to the disk.
bool FlushTargetFileSystems() {
    // A run's copies mostly share one directory: each directory is looked at once.
    std::vector<std::string> seen;
    std::vector<dev_t> flushed;
    for (const PendingMove& move : MoveRun.Pending) {
        std::string dir = HostDirOf(move.Target);
        if (std::find(seen.begin(), seen.end(), dir) != seen.end()) continue;
        seen.push_back(dir);
        HostFd fd(HostOpen(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        if (!fd.IsOpen()) return false;
        bool synced = HostFstat(fd.Get(), &st) == 0 &&
                      (std::find(flushed.begin(), flushed.end(), st.st_dev) != flushed.end() ||
                       HostSyncFileSystem(fd.Get()) == 0);
        if (!synced) return false;
        flushed.push_back(st.st_dev);
    }
    return true;
}

// Ends a move whose copy is on the disk: its source goes, while it is the file copied. When
// it cannot, a new target is taken back; a source that another program replaced meanwhile
// stays beside the copy of the old version. False when the move failed.
bool RemoveSourceOfMove(const std::string& from, const std::string& to, const struct stat& copied,
                        Existing existing) {
    SourceLeft left = RemoveMovedSource(from, copied, to);
    if (left == SourceLeft::Kept && existing == Existing::Refuse) UnlinkHostEntry(to);
    return left == SourceLeft::Removed;
}

void FlushPendingMoves() {
    bool durable = MoveRun.Pending.empty() || FlushTargetFileSystems();
    for (const PendingMove& move : MoveRun.Pending) {
        bool removed =
            durable && RemoveSourceOfMove(move.Source, move.Target, move.Copied, Existing::Refuse);
        if (!durable) UnlinkHostEntry(move.Target);  // not known to be on the disk: taken back
        if (!removed) MoveRun.Failed.push_back(move.SourceDos);
    }
    MoveRun.Pending.clear();
    MoveRun.PendingBytes = 0;
}

// A move renames on one host file system. Across two it copies, and has the copy on the disk
// before the source goes: at once (fsync) on its own, or with the other copies of an open run
// when that is flushed. A copy that replaces an old target is always on the disk at once,
// since the old target goes with the rename. When the source cannot go, a new target is taken
// back; one that replaced an old target stays, since the old one is gone and the copy is all
// there is. A source that another program replaced or edited meanwhile stays beside the copy
// of the old version.
bool RenameOrCopyHostFile(const Located& source, const std::string& to, Existing existing) {
    const std::string& from = source.Host;
    if (OnOneFileSystem(from, to)) {
        if (RenameHostEntry(from, to, existing == Existing::Replace)) return true;
        if (errno != EXDEV) return false;  // one device, yet two mounts: copy as below
    }
    bool deferred = MoveRun.Open && existing == Existing::Refuse;
    struct stat copied;
    const struct stat* seen = source.Seen ? &*source.Seen : nullptr;
    if (!CopyHostFile(from, to, existing, deferred ? Flush::No : Flush::ToDisk,
                      Permissions::ReadOnlyKept, &copied, seen))
        return false;
    if (!deferred) return RemoveSourceOfMove(from, to, copied, existing);
    MoveRun.Pending.push_back({source.Full, from, to, copied});
    MoveRun.PendingBytes += static_cast<uint64_t>(copied.st_size);
    if (MoveRun.Pending.size() >= RunFiles || MoveRun.PendingBytes >= RunBytes) FlushPendingMoves();
    return true;
}

// Whether the target is a file that a move of the open run put there: replacing it would
// lose the file moved before, whose source is gone (case twins, or long names under
// aliases, can meet so in the target directory). A file made that is gone or replaced by the
// time it is looked at is none of the run's any more, or one the run refuses to replace, which
// loses nothing.
bool MadeByThisRun(const std::string& to) {
    if (!MoveRun.Open) return false;
    struct stat st;
    for (const std::string& made : MoveRun.MadeUnseen)
        if (HostStat(made.c_str(), &st) == 0) MoveRun.Made.insert({st.st_dev, st.st_ino});
    MoveRun.MadeUnseen.clear();
    return HostStat(to.c_str(), &st) == 0 && MoveRun.Made.count({st.st_dev, st.st_ino});
}

void NoteMadeByThisRun(const std::string& to) {
    if (MoveRun.Open) MoveRun.MadeUnseen.push_back(to);
}

}  // namespace

bool MoveHostFile(const Located& source, const std::string& to, Existing existing) {
    if (existing == Existing::Replace && (SameHostFile(source.Host, to) || MadeByThisRun(to))) {
        errno = EEXIST;
        return false;
    }
    if (!RenameOrCopyHostFile(source, to, existing)) return false;
    NoteMadeByThisRun(to);
    return true;
}

void BeginMoveRun() {
    MoveRun.Open = true;
    MoveRun.MadeUnseen.clear();
    MoveRun.Made.clear();
    MoveRun.Devices.clear();
}

void FlushMoveRun() {
    FlushPendingMoves();
}

void EndMoveRun() {
    FlushPendingMoves();
    MoveRun.Open = false;
    MoveRun.MadeUnseen.clear();
    MoveRun.Made.clear();
    MoveRun.Devices.clear();
}

bool TakeFailedMove(std::string* source) {
    if (MoveRun.Failed.empty()) return false;
    *source = MoveRun.Failed.front();
    MoveRun.Failed.erase(MoveRun.Failed.begin());
    return true;
}

}  // namespace dos
