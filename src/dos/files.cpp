// Files on DOS paths, on a POSIX host.
//
// DOS's file services (get/set attributes, delete, rename, remove directory, create, read
// and write) report failure with an error number and never replace an existing name: rename
// fails when the new name exists, delete and create refuse a read-only file, remove
// directory takes only an empty one and never a root. The host would happily replace files
// (and root may write anything), so these rules are checked here from the attribute byte,
// renames use the host's no-replace rename, and a copy is written under a temporary name and
// renamed into place only once every byte is written. A copy that replaces an old file, or
// whose source a move removes next, is on the disk (fsync) before the rename, so a crash
// cannot leave neither; a plain copy beside its source protects nothing by waiting for the
// disk, and does not.
//
// Every change of a directory made here is taken into the runtime's cached read of it
// (ListingUpdate), so a run of copies into one directory does not read it again per file.
//
// DOS text files end lines with CR LF, though readers take CR or LF alone as well, and a
// Ctrl-Z (1Ah) marks the end of the text: what follows it is not read.
#include "dos/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "dos/faults.h"
#include "dos/find.h"
#include "dos/listing.h"
#include "dos/names.h"
#include "dos/paths.h"

namespace dos {

namespace {

using faults::Call;

// The host calls of the file services, each offered first to the fault seam of the tests,
// which may fail it (errno set) or run a test's action before it.
int HostStat(const char* path, struct stat* st) {
    return faults::Inject(Call::Stat) ? -1 : stat(path, st);
}
int HostLstat(const char* path, struct stat* st) {
    return faults::Inject(Call::Stat) ? -1 : lstat(path, st);
}
int HostFstat(int fd, struct stat* st) {
    return faults::Inject(Call::Stat) ? -1 : fstat(fd, st);
}
// The calls that may change a directory check the cached reads under update just before
// they are made (RecheckListingUpdates), after the seam: a test's action there is a change
// of another program.
int HostOpen(const char* path, int flags, mode_t mode = 0) {
    if (faults::Inject(Call::Open)) return -1;
    if (flags & O_CREAT) RecheckListingUpdates();
    return open(path, flags, mode);
}
int HostCreateTemporary(char* pattern) {
    return faults::Inject(Call::Create) ? -1 : mkostemp(pattern, O_CLOEXEC);
}
// A new file without a name in dir, which is gone with its descriptor unless it is linked.
int HostCreateUnnamed(const std::string& dir) {
    return faults::Inject(Call::Create) ? -1
                                        : open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}
ssize_t HostRead(int fd, void* bytes, size_t count) {
    return faults::Inject(Call::Read) ? -1 : read(fd, bytes, count);
}
ssize_t HostWrite(int fd, const void* bytes, size_t count) {
    return faults::Inject(Call::Write) ? -1 : write(fd, bytes, count);
}
int HostSync(int fd) {
    return faults::Inject(Call::Sync) ? -1 : fsync(fd);
}
// As on Linux, a close that reports an error has released the descriptor all the same.
int HostClose(int fd) {
    bool fails = faults::Inject(Call::Close);
    int result = close(fd);
    return fails ? -1 : result;
}
int HostChmod(const char* path, mode_t mode) {
    return faults::Inject(Call::Chmod) ? -1 : chmod(path, mode);
}
int HostFchmod(int fd, mode_t mode) {
    return faults::Inject(Call::Chmod) ? -1 : fchmod(fd, mode);
}
int HostFutimens(int fd, const struct timespec times[2]) {
    return faults::Inject(Call::Chmod) ? -1 : futimens(fd, times);
}
int HostRename(const char* from, const char* to, unsigned flags) {
    if (faults::Inject(Call::Rename)) return -1;
    RecheckListingUpdates();
    if (!flags) return rename(from, to);
    if (faults::NoReplaceRenameFails()) {
        errno = EINVAL;
        return -1;
    }
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
}
int HostLink(const char* from, const char* to) {
    if (faults::Inject(Call::Link)) return -1;
    RecheckListingUpdates();
    return link(from, to);
}
// Gives a file made by HostCreateUnnamed the name `to`; fails when the name is taken.
int HostLinkUnnamed(int fd, const char* to) {
    if (faults::Inject(Call::Link)) return -1;
    RecheckListingUpdates();
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return linkat(AT_FDCWD, self, AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}
int HostUnlink(const char* path) {
    if (faults::Inject(Call::Unlink)) return -1;
    RecheckListingUpdates();
    return unlink(path);
}
int HostRmdir(const char* path) {
    if (faults::Inject(Call::RemoveDir)) return -1;
    RecheckListingUpdates();
    return rmdir(path);
}
// copy_file_range reads and writes in one call: the seam sees it as both.
ssize_t HostCopyRange(int in, int out, size_t count) {
    if (faults::Inject(Call::Read) || faults::Inject(Call::Write)) return -1;
    return copy_file_range(in, nullptr, out, nullptr, count, 0);
}

constexpr int CtrlZ = 0x1A;
constexpr size_t CopyBufferBytes = 1024 * 1024;
// Bytes one copy_file_range call is asked for: the kernel copies them without a trip
// through user memory.
constexpr size_t CopyRangeBytes = 1024 * 1024 * 1024;

// A DOS path made full and resolved to its host entry.
struct Located {
    std::string Full;  // canonical DOS path, no trailing backslash below a root
    std::string Host;
    bool Exists = false;
    bool WantsDir = false;  // the path was given with a trailing backslash
};

bool Locate(std::string_view dosPath, Located* loc) {
    loc->WantsDir = !dosPath.empty() && dosPath.back() == '\\';
    return ResolveHostPath(dosPath, &loc->Host, &loc->Exists, &loc->Full) == 0;
}

bool LocateExisting(std::string_view dosPath, Located* loc) {
    return Locate(dosPath, loc) && loc->Exists;
}

// "C:\" and the like.
bool IsRoot(const Located& loc) {
    return loc.Full.size() == 3;
}

std::string LastDosName(const std::string& full) {
    return full.substr(full.rfind('\\') + 1);
}

std::string HostDirOf(const std::string& host) {
    size_t slash = host.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : host.substr(0, slash);
}

std::string HostBaseOf(const std::string& host) {
    return host.substr(host.rfind('/') + 1);
}

bool SameDosName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

bool HostEntryMissing(const std::string& host) {
    struct stat st;
    return HostLstat(host.c_str(), &st) != 0 && errno == ENOENT;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (HostRename(from.c_str(), to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // A file system without the no-replace rename: a hard link fails when the name is taken.
    struct stat st;
    if (HostLstat(from.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) && HostLink(from.c_str(), to.c_str()) == 0) {
        // An old name that another program removed meanwhile leaves the file under the new one.
        if (HostUnlink(from.c_str()) == 0 || errno == ENOENT) return true;
        HostUnlink(to.c_str());
        return false;
    }
    if (errno == EEXIST || !HostEntryMissing(to)) return false;
    return HostRename(from.c_str(), to.c_str(), 0) == 0;
}

// Opens a regular file for reading (opened, when given, gets what it is). Pipes, devices,
// sockets and broken links are refused before anything opens them, so no copy or read can
// hang on them.
int OpenRegularForReading(const std::string& host, struct stat* opened = nullptr) {
    struct stat st;
    if (HostStat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    int fd = HostOpen(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (!opened) opened = &st;
    if (HostFstat(fd, opened) != 0 || !S_ISREG(opened->st_mode)) {  // swapped since the check
        HostClose(fd);
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const char* bytes, size_t count, uint64_t* written) {
    size_t done = 0;
    while (done < count) {
        uint64_t allowed = faults::AllowedWrite(*written, count - done);
        if (allowed == 0) {
            errno = ENOSPC;
            return false;
        }
        ssize_t n = HostWrite(fd, bytes + done, allowed);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
        *written += static_cast<uint64_t>(n);
    }
    return true;
}

bool CopyBytesThroughBuffer(int in, int out, uint64_t written) {
    std::vector<char> buffer(CopyBufferBytes);
    for (;;) {
        ssize_t n = HostRead(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(n), &written)) return false;
    }
}

// Copies in the kernel where the host can; where it cannot (another kind of file system,
// or a file that tells no size, which copy_file_range reads as empty) through a buffer
// from the position reached.
bool CopyBytes(int in, int out) {
    uint64_t written = 0;
    for (;;) {
        uint64_t allowed = faults::AllowedWrite(written, CopyRangeBytes);
        if (allowed == 0) {
            errno = ENOSPC;
            return false;
        }
        ssize_t n = HostCopyRange(in, out, allowed);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                      errno == EBADF))
            return CopyBytesThroughBuffer(in, out, written);
        if (n < 0) return false;
        if (n == 0) return written > 0 || CopyBytesThroughBuffer(in, out, written);
        written += static_cast<uint64_t>(n);
    }
}

// Makes a finished rename in a directory durable; some file systems cannot, which is fine.
void SyncDirectory(const std::string& dir) {
    int fd = HostOpen(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    HostSync(fd);
    HostClose(fd);
}

// What a copy does with an entry already under its target's name.
enum class Existing {
    Refuse,   // the copy fails; nothing of it remains
    Replace,  // the finished copy takes its place in one rename
};

// Whether a copy must be on the disk before it is renamed into place: the old file it
// replaces, or the source a move removes next, is then gone for good.
enum class Flush {
    No,
    ToDisk,
};

// Copies a regular file's bytes, permissions and times to the host entry `to`, which gets
// them only once the copy is complete (and, when it replaces a file or is asked to, on the
// disk); on any failure nothing of the copy remains and an old `to` stays as it was.
//
// A plain copy is made as a file without a name, which no crash can leave behind, and linked
// into place once complete; the link also fails when the name is taken. The others, and
// hosts without such files, write a temporary name and rename it.
bool CopyHostFile(const std::string& from, const std::string& to, Existing existing, Flush flush) {
    struct stat source;
    int in = OpenRegularForReading(from, &source);
    if (in < 0) return false;
    std::string dir = HostDirOf(to);
    bool durable = existing == Existing::Replace || flush == Flush::ToDisk;
    bool unnamed = !durable;
    std::string temporary = JoinHost(dir, ".quorvel-copy-XXXXXX");
    int out = unnamed ? HostCreateUnnamed(dir) : -1;
    if (out < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) unnamed = false;
    if (!unnamed) out = HostCreateTemporary(temporary.data());
    if (out < 0) {
        HostClose(in);
        return false;
    }
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    bool ok = CopyBytes(in, out) && HostFchmod(out, source.st_mode & 0777) == 0 &&
              HostFutimens(out, times) == 0 && (!durable || HostSync(out) == 0);
    HostClose(in);
    ListingUpdate update(dir);
    if (unnamed) {
        bool linked = ok && !faults::TakeRenameFailure() && HostLinkUnnamed(out, to.c_str()) == 0;
        ok = HostClose(out) == 0 && linked;
        if (!ok) {
            if (linked) HostUnlink(to.c_str());  // in place, yet not all written
            return false;
        }
    } else {
        ok = HostClose(out) == 0 && ok;
        ok = ok && !faults::TakeRenameFailure() &&
             (existing == Existing::Replace ? HostRename(temporary.c_str(), to.c_str(), 0) == 0
                                            : RenameNoReplace(temporary, to));
        if (!ok) {
            HostUnlink(temporary.c_str());
            return false;
        }
    }
    if (existing == Existing::Replace) {
        update.SameNames();
    } else {
        update.Added(HostBaseOf(to), DT_REG);
    }
    if (durable) SyncDirectory(dir);
    return true;
}

// Renames a host entry and takes the change into the cached reads of the directories it
// leaves and enters. replace: the new name is taken, by a file the entry replaces.
bool RenameHostEntry(const std::string& from, const std::string& to, bool replace) {
    std::string fromDir = HostDirOf(from), toDir = HostDirOf(to);
    ListingUpdate leaving(fromDir);
    std::optional<ListingUpdate> entering;
    if (toDir != fromDir) entering.emplace(toDir);
    ListingUpdate& arriving = entering ? *entering : leaving;
    bool renamed =
        replace ? HostRename(from.c_str(), to.c_str(), 0) == 0 : RenameNoReplace(from, to);
    if (!renamed) return false;
    leaving.Removed(HostBaseOf(from));
    if (replace) {
        arriving.SameNames();
    } else {
        arriving.Added(HostBaseOf(to), DT_UNKNOWN);
    }
    return true;
}

// Unlinks a host entry and takes that into the cached read of its directory.
bool UnlinkHostEntry(const std::string& host) {
    ListingUpdate update(HostDirOf(host));
    if (HostUnlink(host.c_str()) != 0) return false;
    update.Removed(HostBaseOf(host));
    return true;
}

// The host name a copy or move creates: the source's own host name when the target keeps the
// source's DOS name (so long names survive) and that host name is free in the target
// directory; otherwise the new entry the target's DOS name stands for.
std::string TargetHostName(const Located& source, const Located& target) {
    if (SameDosName(LastDosName(source.Full), LastDosName(target.Full))) {
        std::string kept = JoinHost(HostDirOf(target.Host), HostBaseOf(source.Host));
        // The same name either way needs no look: the copy never takes a name in use.
        if (kept == target.Host || HostEntryMissing(kept)) return kept;
    }
    return target.Host;
}

bool OnOneFileSystem(const std::string& sourceHost, const std::string& targetHost) {
    struct stat from, toDir;
    if (HostLstat(sourceHost.c_str(), &from) != 0) return false;
    if (HostStat(HostDirOf(targetHost).c_str(), &toDir) != 0) return false;
    return from.st_dev == toDir.st_dev && !faults::MovesAcrossFileSystems();
}

bool HostAttributes(const std::string& host, uint8_t* attr, uint64_t* size) {
    uint64_t bytes;
    uint8_t a;
    if (!HostEntryAttributes(AT_FDCWD, host.c_str(), &a, &bytes)) return false;
    if (attr) *attr = a;
    if (size) *size = bytes;
    return true;
}

// Whether a copy or move may take the place of this host entry: a regular file, read-only
// ones too. The user agreed to replace it, and the rename over it needs no write permission
// on it, so its flags are never changed and have nothing to be restored to on a failure.
bool IsReplaceable(const std::string& host) {
    struct stat st;
    return HostStat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Removes a moved file's source once its copy is complete and on the disk. A source that
// another program removed meanwhile is gone as the move wants it.
bool RemoveMovedSource(const std::string& host) {
    if (!UnlinkHostEntry(host) && errno != ENOENT) return false;
    SyncDirectory(HostDirOf(host));
    return true;
}

// A move renames on one host file system. Across two it copies, and CopyHostFile has the
// copy on the disk (fsync) before it returns, so the source is removed only once nothing
// can take the copy away. When the source cannot go, a new target is taken back; one that
// replaced an old target stays, since the old one is gone and the copy is all there is.
bool MoveHostFile(std::string_view source, std::string_view target, Existing existing) {
    Located from, to;
    if (!LocateExisting(source, &from) || from.WantsDir || IsRoot(from)) return false;
    if (!Locate(target, &to) || to.WantsDir) return false;
    if (to.Exists && (existing == Existing::Refuse || !IsReplaceable(to.Host))) return false;
    if (!to.Exists) existing = Existing::Refuse;
    std::string targetHost = to.Exists ? to.Host : TargetHostName(from, to);
    if (OnOneFileSystem(from.Host, targetHost)) {
        if (RenameHostEntry(from.Host, targetHost, existing == Existing::Replace)) return true;
        if (errno != EXDEV) return false;  // one device, yet two mounts: copy as below
    }
    if (!CopyHostFile(from.Host, targetHost, existing, Flush::ToDisk)) return false;
    if (RemoveMovedSource(from.Host)) return true;
    if (existing == Existing::Refuse) UnlinkHostEntry(targetHost);
    return false;
}

}  // namespace

bool GetAttributes(std::string_view dosPath, uint8_t* attr) {
    Located loc;
    uint8_t a;
    if (!LocateExisting(dosPath, &loc) || !HostAttributes(loc.Host, &a, nullptr)) return false;
    if (loc.WantsDir && !(a & AttrDirectory)) return false;
    *attr = IsRoot(loc) ? AttrDirectory : a;  // a drive's root is never hidden
    return true;
}

bool SetAttributes(std::string_view dosPath, uint8_t attr) {
    Located loc;
    struct stat st;  // of a link's target: a broken link has no attributes to set
    if (!LocateExisting(dosPath, &loc) || HostStat(loc.Host.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) return true;  // directories are never read-only
    if (loc.WantsDir) return false;
    mode_t mode = st.st_mode & 07777;
    // As file servers map it: read-only takes every write permission away, clearing it gives
    // the owner's back.
    mode_t wanted = (attr & AttrReadOnly) ? mode & ~0222 : mode | S_IWUSR;
    return wanted == mode || HostChmod(loc.Host.c_str(), wanted) == 0;
}

bool GetFileSize(std::string_view dosPath, uint64_t* size) {
    Located loc;
    return LocateExisting(dosPath, &loc) && HostAttributes(loc.Host, nullptr, size);
}

bool EraseFile(std::string_view dosPath) {
    Located loc;
    uint8_t attr;
    if (!LocateExisting(dosPath, &loc) || loc.WantsDir || !HostAttributes(loc.Host, &attr, nullptr))
        return false;
    if (attr & (AttrDirectory | AttrReadOnly)) return false;
    return UnlinkHostEntry(loc.Host);
}

bool RenameEntry(std::string_view oldPath, std::string_view newPath) {
    Located from, to;
    if (!LocateExisting(oldPath, &from) || IsRoot(from)) return false;
    if (!Locate(newPath, &to) || to.Exists) return false;
    return RenameHostEntry(from.Host, to.Host, false);
}

bool RemoveDir(std::string_view dosPath) {
    Located loc;
    if (!LocateExisting(dosPath, &loc) || IsRoot(loc)) return false;
    ListingUpdate update(HostDirOf(loc.Host));
    if (HostRmdir(loc.Host.c_str()) != 0) return false;
    update.Removed(HostBaseOf(loc.Host));
    return true;
}

bool CopyFile(std::string_view source, std::string_view target) {
    Located from, to;
    if (!LocateExisting(source, &from) || from.WantsDir) return false;
    if (!Locate(target, &to) || to.Exists || to.WantsDir) return false;
    return CopyHostFile(from.Host, TargetHostName(from, to), Existing::Refuse, Flush::No);
}

bool MoveFile(std::string_view source, std::string_view target) {
    return MoveHostFile(source, target, Existing::Refuse);
}

bool CopyOver(std::string_view source, std::string_view target) {
    Located from, to;
    if (!LocateExisting(source, &from) || from.WantsDir) return false;
    if (!Locate(target, &to) || to.WantsDir) return false;
    if (!to.Exists)
        return CopyHostFile(from.Host, TargetHostName(from, to), Existing::Refuse, Flush::No);
    return IsReplaceable(to.Host) &&
           CopyHostFile(from.Host, to.Host, Existing::Replace, Flush::ToDisk);
}

bool MoveOver(std::string_view source, std::string_view target) {
    return MoveHostFile(source, target, Existing::Replace);
}

TextReader::~TextReader() {
    Close();
}

bool TextReader::Open(std::string_view dosPath) {
    Located loc;
    if (!LocateExisting(dosPath, &loc)) {
        Close();
        return false;
    }
    return OpenHost(loc.Host);
}

bool TextReader::OpenHost(const std::string& hostPath) {
    Close();
    int fd = OpenRegularForReading(hostPath);
    if (fd < 0) return false;
    file_ = fdopen(fd, "rb");
    if (!file_) HostClose(fd);
    return file_ != nullptr;
}

bool TextReader::ReadLine(std::string* line) {
    line->clear();
    if (!file_ || ended_) return false;
    for (;;) {
        int c = getc(file_);
        if (c == EOF || c == CtrlZ) {
            ended_ = true;
            return !line->empty();
        }
        if (c == '\n') return true;
        if (c == '\r') {
            int next = getc(file_);
            if (next != '\n' && next != EOF) ungetc(next, file_);
            return true;
        }
        line->push_back(static_cast<char>(c));
    }
}

void TextReader::Close() {
    if (file_) fclose(file_);
    file_ = nullptr;
    ended_ = false;
}

TextWriter::~TextWriter() {
    if (file_) Close();
}

bool TextWriter::Create(std::string_view dosPath) {
    if (file_) Close();
    failed_ = false;
    Located loc;
    if (!Locate(dosPath, &loc) || loc.WantsDir) return false;
    if (loc.Exists) {
        struct stat st;
        uint8_t attr;
        // Only an existing regular file that is not read-only may be emptied, and never
        // through a link (symbolic, or a second name of a file): that would empty whatever
        // file the link stands for.
        if (HostLstat(loc.Host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
            !HostAttributes(loc.Host, &attr, nullptr) || (attr & AttrReadOnly))
            return false;
    }
    std::optional<ListingUpdate> update;  // a new file is a change of its directory
    if (!loc.Exists) update.emplace(HostDirOf(loc.Host));
    int fd = HostOpen(loc.Host.c_str(),
                      O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                      0666);
    if (fd < 0) return false;
    if (update) update->Added(HostBaseOf(loc.Host), DT_REG);
    struct stat opened;
    if (HostFstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !(file_ = fdopen(fd, "wb"))) {
        HostClose(fd);
        return false;
    }
    return true;
}

bool TextWriter::WriteLine(std::string_view line) {
    bool ok = file_ && !faults::Inject(Call::Write) &&
              fwrite(line.data(), 1, line.size(), file_) == line.size() &&
              fwrite("\r\n", 1, 2, file_) == 2;
    if (!ok) failed_ = true;
    return ok;
}

bool TextWriter::Close() {
    bool ok = file_ && !failed_;
    if (file_) {
        ok = !faults::Inject(Call::Write) && fflush(file_) == 0 && ok;
        ok = !faults::Inject(Call::Close) && ok;
        ok = fclose(file_) == 0 && ok;
    }
    file_ = nullptr;
    failed_ = false;
    return ok;
}

}  // namespace dos
