// File and drive services on the runtime's DOS paths: existence tests, free space, the
// attribute flags, and copy, move, erase, rename and remove that report the runtime's result.
#include "dos/files.h"

#include <cstdint>

#include "dos/drives.h"
#include "dos/find.h"
#include "dos/paths.h"
#include "tools/tools.h"

namespace {

bool ReadAttributes(std::string_view path, uint8_t* attr) {
    *attr = 0;
    return !path.empty() && dos::GetAttributes(path, attr);
}

// Whether a file of `size` bytes fits, as DiskHasRoomInRun answers for a file. The drive is
// asked only when the file may not fit in what is known to be free; what is known then
// shrinks by the file and a margin for its blocks and directory entry, so it stays at most
// what the drive has left after the run's own copies. Another program that fills the drive
// meanwhile makes a copy fail on a full disk, which leaves nothing of it behind.
bool HasRoomForBytesInRun(char drive, uint64_t size, uint64_t* knownFree) {
    constexpr uint64_t MarginPerFile = 1 << 20;
    uint64_t needed = size + MarginPerFile;
    if (*knownFree < needed) {
        if (!dos::DiskFree(UpCase(drive), knownFree)) {
            *knownFree = 0;
            return false;
        }
        if (*knownFree < size) return false;
    }
    *knownFree = *knownFree > needed ? *knownFree - needed : 0;
    return true;
}

}  // namespace

bool FileExists(std::string_view path) {
    uint8_t attr;
    return ReadAttributes(path, &attr) && !(attr & dos::AttrDirectory);
}

bool DirExists(std::string_view path) {
    uint8_t attr;
    return ReadAttributes(path, &attr) && (attr & dos::AttrDirectory);
}

void NoteDirectoryInUse(std::string_view dir) {
    dos::NoteDirectoryInUse(dir);
}

bool DiskHasRoom(char drive, std::string_view path) {
    uint64_t knownFree = 0;
    return DiskHasRoomInRun(drive, path, &knownFree);
}

bool DiskHasRoomInRun(char drive, std::string_view path, uint64_t* knownFree) {
    uint64_t size = 0;  // a directory's is 0; so is that of a file that is not there
    if (!dos::GetFileSize(path, &size)) size = 0;
    return HasRoomForBytesInRun(drive, size, knownFree);
}

ShortString<26> ListDrives() {
    return ShortString<26>(dos::ListDrives());
}

bool IsDriveLetter(char c) {
    return c >= 'A' && c <= 'Z';
}

int DriveNumber(char letter) {
    return letter - 'A' + 1;
}

ShortString<3> DriveRoot(char letter) {
    const char root[] = {letter, ':', '\\'};
    return ShortString<3>(std::string_view(root, 3));
}

ShortString<255> PathDirectory(std::string_view path) {
    size_t slash = path.rfind('\\');
    if (slash == std::string_view::npos) return ShortString<255>();
    return ShortString<255>(path.substr(0, slash + 1));
}

char UpCase(char c) {
    return dos::UpperCp437(c);
}

ShortString<255> UpperStr(std::string_view s) {
    ShortString<255> upper;
    for (char c : s) upper.Append(UpCase(c));
    return upper;
}

bool ShortNameHasRoomFor(std::string_view name, char c) {
    size_t dot = name.find('.');
    if (c == '.') return !name.empty() && dot == std::string_view::npos;
    if (dot == std::string_view::npos) return name.size() < 8;
    return name.size() - dot - 1 < 3;
}

void GetFileFlags(std::string_view path, bool& readOnly, bool& hidden, bool& sysFile,
                  bool& archive) {
    uint8_t attr;
    ReadAttributes(path, &attr);
    readOnly = attr & dos::AttrReadOnly;
    hidden = attr & dos::AttrHidden;
    sysFile = attr & dos::AttrSystem;
    archive = attr & dos::AttrArchive;
}

void SetFileFlags(std::string_view path, bool readOnly, bool hidden, bool sysFile, bool archive) {
    uint8_t attr = (readOnly ? dos::AttrReadOnly : 0) | (hidden ? dos::AttrHidden : 0) |
                   (sysFile ? dos::AttrSystem : 0) | (archive ? dos::AttrArchive : 0);
    dos::SetAttributes(path, attr);
}

void ClearReadOnly(std::string_view path) {
    uint8_t attr;
    if (!ReadAttributes(path, &attr) || !(attr & dos::AttrReadOnly)) return;
    uint8_t keep = dos::AttrHidden | dos::AttrSystem | dos::AttrArchive;
    dos::SetAttributes(path, attr & keep);
}

namespace {

using RuntimeTransfer = bool (*)(std::string_view, std::string_view, std::string*, std::string*,
                                 const dos::RoomCheck&);

// A runtime copy or move, with the paths of the file it made, or of the file it found in its
// way, given back as shell paths; room is asked by the runtime when given.
bool Transfer(RuntimeTransfer transfer, std::string_view source, std::string_view dest,
              ShortString<255>* made, ShortString<255>* found = nullptr,
              RoomInRun* room = nullptr) {
    std::string madePath, foundPath;
    dos::RoomCheck check;
    if (room) {
        room->Refused = false;
        check = [room](uint64_t bytes) {
            room->Refused = !HasRoomForBytesInRun(room->Drive, bytes, &room->KnownFree);
            return !room->Refused;
        };
    }
    bool done =
        transfer(source, dest, made ? &madePath : nullptr, found ? &foundPath : nullptr, check);
    if (done && made) *made = ShortString<255>(madePath);
    if (!done && found) *found = ShortString<255>(foundPath);
    return done;
}

bool RuntimeCopyOver(std::string_view source, std::string_view dest, std::string* made,
                     std::string*, const dos::RoomCheck&) {
    return dos::CopyOver(source, dest, made);
}

bool RuntimeMoveOver(std::string_view source, std::string_view dest, std::string* made,
                     std::string*, const dos::RoomCheck&) {
    return dos::MoveOver(source, dest, made);
}

}  // namespace

bool CopyFile(std::string_view source, std::string_view dest, ShortString<255>* made,
              ShortString<255>* found, RoomInRun* room) {
    return Transfer(dos::CopyFile, source, dest, made, found, room);
}

bool MoveFile(std::string_view source, std::string_view dest, ShortString<255>* made,
              ShortString<255>* found, RoomInRun* room) {
    return Transfer(dos::MoveFile, source, dest, made, found, room);
}

bool CopyOver(std::string_view source, std::string_view dest, ShortString<255>* made) {
    return Transfer(RuntimeCopyOver, source, dest, made);
}

bool MoveOver(std::string_view source, std::string_view dest, ShortString<255>* made) {
    return Transfer(RuntimeMoveOver, source, dest, made);
}

void BeginMoveRun() {
    dos::BeginMoveRun();
}

void FlushMoveRun() {
    dos::FlushMoveRun();
}

void EndMoveRun() {
    dos::EndMoveRun();
}

bool TakeFailedMove(ShortString<255>& source) {
    std::string failed;
    if (!dos::TakeFailedMove(&failed)) return false;
    source = ShortString<255>(failed);
    return true;
}

bool TargetExists(std::string_view source, ShortString<255>& dest) {
    std::string existing;
    if (!dos::FindTransferTarget(source, dest, &existing)) return false;
    dest = ShortString<255>(existing);
    return true;
}

ShortString<255> TransferTargetPath(std::string_view source, std::string_view dest) {
    std::string path;
    if (!dos::TransferTargetName(source, dest, &path)) return ShortString<255>(dest);
    return ShortString<255>(path);
}

bool SameEntry(std::string_view a, std::string_view b) {
    return dos::SameEntry(a, b);
}

bool EraseFile(std::string_view path) {
    return dos::EraseFile(path);
}

bool EraseEvenIfReadOnly(std::string_view path) {
    return dos::EraseFile(path, true);
}

bool RenameFile(std::string_view oldPath, std::string_view newPath) {
    return dos::RenameEntry(oldPath, newPath);
}

bool RemoveDir(std::string_view path) {
    return dos::RemoveDir(path);
}
