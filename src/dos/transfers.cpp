// Copies and moves of DOS paths: the target entry a transfer meets (a long name kept where
// the target keeps the source's DOS name, an alias that stands for another long name never
// taken for it), the room it needs, the refusal of an existing target or its agreed
// replacement, and the DOS path of the file it makes. The copy itself is copy.cpp's, the move
// move_run.cpp's.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "dos/exec.h"
#include "dos/files.h"
#include "dos/find.h"
#include "dos/internal/copy.h"
#include "dos/internal/files.h"
#include "dos/internal/host_calls.h"
#include "dos/internal/listing.h"
#include "dos/internal/listing_shared.h"
#include "dos/internal/move_run.h"
#include "dos/internal/names.h"
#include "dos/internal/naming.h"
#include "dos/paths.h"

namespace dos {

namespace {

std::string LastDosName(const std::string& full) {
    return full.substr(full.rfind('\\') + 1);
}

bool SameDosName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperCp437(a[i]) != UpperCp437(b[i])) return false;
    return true;
}

// Whether a host name is itself the DOS name it is listed under (no alias).
bool IsOwnDosName(const std::string& hostName, const std::string& dosName) {
    std::string cp437;
    return HostNameToCp437(hostName, &cp437) && SameDosName(cp437, dosName);
}

// The host entry a copy or move of `from` to `to` makes or replaces.
struct TargetEntry {
    std::string Host;
    bool Exists = false;
};

// When the target keeps the source's DOS name, the copy keeps the source's host name (long
// names survive), and only an entry of that host name is in its way, or one that is that
// 8.3 name itself (DOS holds SONG.MOD and song.mod for one name). An alias in the target
// directory that happens to be the source's stands for another long name there: its file is
// never the one the copy replaces.
TargetEntry TargetOf(const Located& from, const Located& to) {
    if (!SameDosName(LastDosName(from.Full), LastDosName(to.Full))) return {to.Host, to.Exists};
    std::string kept = JoinHost(HostDirOf(to.Host), HostBaseOf(from.Host));
    if (kept == to.Host) return {kept, to.Exists};
    if (!HostEntryMissing(kept)) return {kept, true};
    if (to.Exists && IsOwnDosName(HostBaseOf(to.Host), LastDosName(to.Full)))
        return {to.Host, true};
    return {kept, false};
}

// The DOS path of a target's host entry, in the directory `to` names.
std::string DosPathOfTarget(const Located& to, const std::string& host) {
    std::string dir = to.Full.substr(0, to.Full.rfind('\\') + 1);
    std::shared_ptr<DirListing> listing = ListDirectory(HostDirOf(host));
    long i = listing ? listing->FindHost(HostBaseOf(host)) : -1;
    if (i < 0 || listing->Entries[static_cast<size_t>(i)].Dos[0] == ' ') return to.Full;
    return dir + FieldToName(listing->Entries[static_cast<size_t>(i)].Dos);
}

// The DOS path a new host entry of the directory `to` names would be listed under: the name
// a new name gets beside the names there.
bool DosPathOfNewTarget(const Located& to, const std::string& host, std::string* dosPath) {
    std::shared_ptr<DirListing> listing = ListDirectory(HostDirOf(host));
    if (!listing) return false;
    std::string name = HostBaseOf(host), cp437;
    ListEntry entry{0, {}, 0};
    OwnDosName(name, &entry, &cp437);
    if (!GiveNewDosName(&entry, name, listing->Entries.Data(), listing->Index, listing->Retired))
        return false;
    *dosPath = to.Full.substr(0, to.Full.rfind('\\') + 1) + FieldToName(entry.Dos);
    return true;
}

// Whether a copy or move may take the place of this host entry: a regular file, read-only
// ones too. The user agreed to replace it, and the rename over it needs no write permission
// on it, so its flags are never changed and have nothing to be restored to on a failure.
bool IsReplaceable(const std::string& host) {
    struct stat st;
    return HostStat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether the entry a transfer to `to` meets is a file (not a directory); found then gets its
// DOS path.
bool FoundTargetFile(const Located& to, const TargetEntry& entry, std::string* found) {
    uint8_t attr;
    if (!entry.Exists || !HostAttributes(entry.Host, &attr, nullptr) || (attr & AttrDirectory))
        return false;
    *found = DosPathOfTarget(to, entry.Host);
    return true;
}

// Whether room has room for the source's size. The look at the source serves its copy too.
bool HasRoomFor(Located* from, const RoomCheck& room) {
    uint64_t size = 0;  // what cannot be looked at (a broken link) takes no room
    struct stat st;
    if (HostStat(from->Host.c_str(), &st) == 0) {
        from->Seen = st;
        if (S_ISREG(st.st_mode)) size = static_cast<uint64_t>(st.st_size);
    }
    if (room(size)) return true;
    errno = ENOSPC;
    return false;
}

// The look that named a transfer's target for the screen (TransferTargetName), kept for the
// transfer that comes next: a run names each file's target in its progress box and then
// moves or copies the file, and the transfer acts on the same look instead of looking both
// paths up again. It serves once, for the same paths given whole (drive and root), while
// nothing a lookup finds can have changed: the same version of the reads, all of them
// watched, after the reports a lookup would take, in the same clock tick.
struct TargetLook {
    std::string Source, Target;
    Located From, To;
    TargetEntry Entry;
    uint64_t Version = 0;
    timespec Tick{};
    bool Held = false;
};

TargetLook& LastTargetLook() {
    static TargetLook look;
    return look;
}

void KeepTargetLook(std::string_view source, std::string_view target, const Located& from,
                    const Located& to, const TargetEntry& entry) {
    if (!IsFullDosPathForm(source) || !IsFullDosPathForm(target)) return;
    LastTargetLook() = {std::string(source), std::string(target), from, to, entry,
                        ListingsVersion(),   CoarseNow(),         true};
}

bool TakeTargetLook(std::string_view source, std::string_view target, Located* from, Located* to,
                    TargetEntry* entry) {
    TargetLook& last = LastTargetLook();
    if (!last.Held) return false;
    last.Held = false;
    TakeReportsForLookup();
    if (last.Version != ListingsVersion() || !SameTime(last.Tick, CoarseNow()) ||
        last.Source != source || last.Target != target)
        return false;
    *from = std::move(last.From);
    *to = std::move(last.To);
    *entry = std::move(last.Entry);
    return true;
}

// The source and target of a transfer, and the entry it makes or replaces: from the look that
// named the target on the screen, if that still serves, else looked up now.
bool LocateTransfer(std::string_view source, std::string_view target, Located* from, Located* to,
                    TargetEntry* entry) {
    if (TakeTargetLook(source, target, from, to, entry)) return true;
    if (!LocateExisting(source, from) || from->WantsDir || IsRoot(*from)) return false;
    if (!Locate(target, to) || to->WantsDir) return false;
    *entry = TargetOf(*from, *to);
    return true;
}

// A copy or move of the file `source` to the path `target`; made gets the DOS path of the
// file it made or replaced, found that of the file that refused it (FoundTargetFile). room,
// when given, is asked before anything is changed.
bool Transfer(std::string_view source, std::string_view target, bool moving, Existing existing,
              std::string* made, std::string* found = nullptr, const RoomCheck& room = {}) {
    OneLookAtReports look;
    Located from, to;
    TargetEntry entry;
    if (!LocateTransfer(source, target, &from, &to, &entry)) return false;
    if (room && !HasRoomFor(&from, room)) return false;
    if (entry.Exists && existing == Existing::Refuse) {
        if (found) FoundTargetFile(to, entry, found);
        errno = EEXIST;
        return false;
    }
    if (entry.Exists && !IsReplaceable(entry.Host)) return false;
    if (!entry.Exists) existing = Existing::Refuse;
    bool done = moving
                    ? MoveHostFile(from, entry.Host, existing)
                    : CopyHostFile(from.Host, entry.Host, existing,
                                   existing == Existing::Replace ? Flush::ToDisk : Flush::No,
                                   Permissions::AsHeld, nullptr, from.Seen ? &*from.Seen : nullptr);
    if (done && made) *made = DosPathOfTarget(to, entry.Host);
    return done;
}

}  // namespace

bool CopyFile(std::string_view source, std::string_view target, std::string* made,
              std::string* found, const RoomCheck& room) {
    return Transfer(source, target, false, Existing::Refuse, made, found, room);
}

bool MoveFile(std::string_view source, std::string_view target, std::string* made,
              std::string* found, const RoomCheck& room) {
    return Transfer(source, target, true, Existing::Refuse, made, found, room);
}

bool CopyOver(std::string_view source, std::string_view target, std::string* made) {
    return Transfer(source, target, false, Existing::Replace, made);
}

bool MoveOver(std::string_view source, std::string_view target, std::string* made) {
    return Transfer(source, target, true, Existing::Replace, made);
}

bool FindTransferTarget(std::string_view source, std::string_view target, std::string* existing) {
    OneLookAtReports look;
    Located from, to;
    if (!LocateExisting(source, &from) || !Locate(target, &to) || to.WantsDir) return false;
    return FoundTargetFile(to, TargetOf(from, to), existing);
}

bool TransferTargetName(std::string_view source, std::string_view target, std::string* dosPath) {
    OneLookAtReports look;
    uint64_t unwatched = UnwatchedLookups();
    Located from, to;
    if (!LocateExisting(source, &from) || !Locate(target, &to) || to.WantsDir) return false;
    TargetEntry entry = TargetOf(from, to);
    if (entry.Exists) {
        *dosPath = DosPathOfTarget(to, entry.Host);
    } else if (!DosPathOfNewTarget(to, entry.Host, dosPath)) {
        return false;
    }
    if (UnwatchedLookups() == unwatched && !from.WantsDir && !IsRoot(from))
        KeepTargetLook(source, target, from, to, entry);
    return true;
}

}  // namespace dos
