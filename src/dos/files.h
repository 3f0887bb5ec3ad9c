// Files on DOS paths: attributes, text files, erase, rename, remove directory, copy, move.
// Every operation reports failure to its caller; nothing throws.
//
// Attributes as the host maps them: directory 0x10; read-only when the owner's write
// permission is off (files only); hidden when the host name begins with '.'; archive on
// every regular file; system never. Setting read-only changes the write permissions;
// hidden, system and archive cannot be set on the host and are kept as they are. Devices,
// pipes, sockets and broken links are files of size 0 and are never opened by a copy.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace dos {

// One look at the directories for lookups that belong together (a copy and the paths it
// passes, the sizes of the page on screen): while one is alive, the reports of other
// programs' changes are taken by its first lookup and again only after a change the program
// makes, so that its lookups see the directories as they were when it began instead of each
// asking the host again. Without one, every lookup takes them.
class OneLookAtReports {
  public:
    OneLookAtReports();
    ~OneLookAtReports();
    OneLookAtReports(const OneLookAtReports&) = delete;
    OneLookAtReports& operator=(const OneLookAtReports&) = delete;
};

// A run of the program's own changes, one file after another (a tagged copy, move or
// delete): while one is alive, its lookups are one look as above that begins again only after
// every 64 changes of the program, not after each, so that a run of thousands reads the
// reports of the directories' watches once per 64 files. A DOS name never changes its
// meaning, so a name looked up in a read that has not taken the latest reports still names
// the file it was listed for, or none: each change acts on that file or on nothing, and
// another program's change is learnt some files later. A file that another program puts in
// a copy's or move's way meanwhile is met by the rename that never replaces: that file fails
// instead of being asked about.
class OneLookPerRun {
  public:
    OneLookPerRun();
    ~OneLookPerRun();
    OneLookPerRun(const OneLookPerRun&) = delete;
    OneLookPerRun& operator=(const OneLookPerRun&) = delete;

  private:
    OneLookAtReports look_;
};

// Attribute byte of an existing entry; false when it does not exist. A trailing backslash
// names a directory ("C:\" and "C:\MUSIC\" are directories).
bool GetAttributes(std::string_view dosPath, uint8_t* attr);
bool SetAttributes(std::string_view dosPath, uint8_t attr);
bool GetFileSize(std::string_view dosPath, uint64_t* size);

// Refuses a read-only file unless readOnlyToo: the file is then erased as it is, its
// permissions never changed first, since they are those of every other name of the file (a
// hard link) and of the file a symbolic link leads to.
bool EraseFile(std::string_view dosPath, bool readOnlyToo = false);
// Renames within a directory or moves within one host file system; fails when the new
// name already exists.
bool RenameEntry(std::string_view oldPath, std::string_view newPath);
bool RemoveDir(std::string_view dosPath);  // only an empty directory

// Copies a regular file's bytes (and permissions) to target: written as a file without a
// name (or under a temporary one) in the target directory and given the target's name once
// every byte is written, so a failure leaves no partial target and never harms the source.
// (The source still being there, the copy does not wait for the disk.) A file system that
// keeps no Unix permissions (FAT through FUSE) gets the bytes and the time without them; a
// move keeps a read-only file read-only where the file system can hold that flag, and fails
// only where it could and did not. Fails when the target
// exists, or the source is not a regular file. When target's last name is the source's DOS
// name, the new file keeps the source's host name (long names survive), and the target
// exists only when that host name does, or the 8.3 name itself: an alias in the target
// directory that happens to be the same stands for another long name, never for this file.
// made, when given, gets the DOS path of the file made (its alias may differ from the
// source's). found, when given, gets the DOS path of an existing file that the copy did not
// replace, as FindTransferTarget gives it, so that one call both tries and finds it. room,
// when given, is asked first whether the target's drive has room for the source's size (0 for
// what is not a regular file): when it answers no, the copy fails (errno ENOSPC) and nothing
// else is done.
using RoomCheck = std::function<bool(uint64_t bytes)>;
bool CopyFile(std::string_view source, std::string_view target, std::string* made = nullptr,
              std::string* found = nullptr, const RoomCheck& room = {});
// Renames on one host file system; otherwise copies as above and removes the source only
// after the copy is complete, and only while its path still names the very file that was
// copied (another program's new version saved over it meanwhile stays, and the move fails).
// Where the change time cannot tell a new version (FAT's 2-second times without nanoseconds,
// FUSE and network file systems), the source must also still hold the copy's bytes.
// A failure leaves the source where and as it was.
bool MoveFile(std::string_view source, std::string_view target, std::string* made = nullptr,
              std::string* found = nullptr, const RoomCheck& room = {});
// As CopyFile and MoveFile, over an existing target that the user agreed to replace: the
// target must be a regular file (read-only or not), and it is replaced in one rename by the
// complete copy (or the moved file), so a failure leaves it as it was, flags included. A
// target that has gone meanwhile is simply made. A target that is the source itself under
// another path (a link of either kind, a bind mount, drives that overlap) is refused. A move
// whose source cannot be removed after it replaced the target fails with the copy in the
// target's place and the source where it was.
bool CopyOver(std::string_view source, std::string_view target, std::string* made = nullptr);
bool MoveOver(std::string_view source, std::string_view target, std::string* made = nullptr);
// A run of moves (a tagged move) made durable together. While a run is open, a move between
// file systems that makes a new file keeps its source once the copy is made, before the copy
// is on the disk; a flush then makes every copy durable with one flush of each target file
// system, and removes the sources, each only while it is still the file that was copied. A
// run flushes itself after a bounded number of files and bytes. A move of the run never
// replaces a file that the run itself moved there (it fails, its source kept), since the
// file moved before would be lost with it. A move reported done whose source a flush could
// not remove failed after all: TakeFailedMove gives its source's DOS path, once, and its copy
// is taken back unless another program's new version now stands at the source. Until the flush, a
// move of the run leaves the file in both places, so nothing is lost whenever the program or the
// machine stops.
void BeginMoveRun();
void FlushMoveRun();
void EndMoveRun();  // flushes, and closes the run
bool TakeFailedMove(std::string* source);
// Whether a copy or move of source to target would meet an existing file, by the rules of
// CopyFile; existing then gets that file's DOS path.
bool FindTransferTarget(std::string_view source, std::string_view target, std::string* existing);
// The DOS path the file that a copy or move of source to target makes or replaces will have,
// by the rules of CopyFile: the path of the existing file it meets, else target's directory
// with the name a new file of its host name gets there, which may differ from target's last
// name (an alias taken there by another long name). False when it cannot be told. A copy or
// move of the same two paths that follows at once acts on what this looked at, unless
// anything it looked at may have changed since.
bool TransferTargetName(std::string_view source, std::string_view target, std::string* dosPath);
// Whether two existing paths reach the same host entry (device and inode, links followed):
// a folder and its bind mount, a symlink and its file, two drives mapped onto one folder.
bool SameEntry(std::string_view a, std::string_view b);

// Text files: reading ends a line at CR LF, CR or LF and stops at the first Ctrl-Z;
// writing ends lines with CR LF.
class TextReader {
  public:
    TextReader() = default;
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;
    bool Open(std::string_view dosPath);
    bool OpenHost(const std::string& hostPath);  // a file named by its host path
    // Why the last Open or OpenHost failed, in the host's words ("Too many open files",
    // "Permission denied"); empty after one that worked.
    std::string_view OpenFailure() const;
    // Next line without its end; false at the end of the file (or a Ctrl-Z). A line is
    // read to its end, but only its first keep bytes are kept.
    bool ReadLine(std::string* line, size_t keep = SIZE_MAX);
    // Right after opening: passes over the UTF-8 byte order mark (EF BB BF) that some
    // editors save in front of the first line; true when there was one.
    bool SkipUtf8Mark();
    void Close();

  private:
    bool Failed(int error);  // error 0: the entry is no regular file
    FILE* file_ = nullptr;
    bool ended_ = false;
    const char* failure_ = "";
};

class TextWriter {
  public:
    TextWriter() = default;
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;
    bool Create(std::string_view dosPath);  // creates or empties
    // Creates the file anew as one of the run's own files (run_files.h): the run's earlier
    // file under the name is replaced, and an entry of anyone else's there makes it fail.
    bool CreateRunFile(std::string_view dosPath);
    bool WriteLine(std::string_view line);  // line + CR LF
    bool Close();                           // false when anything failed to be written

  private:
    FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace dos
