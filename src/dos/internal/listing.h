// The runtime's read of one host directory: every host name with its kind and its DOS name
// (the name itself or an alias), in host byte order of the names. One read serves every
// search and path lookup in the directory until the directory changes; a read after a change
// keeps the DOS names of the names that are still there, and the names of those that have
// gone stay theirs (RetiredNames). A change the runtime makes itself is
// taken into the read in place (ListingUpdate). Not for the shell.
#pragma once

#ifndef QUORVEL_DOS_INTERNAL
#error "a header of the runtime's own: the shell uses the runtime's public headers"
#endif

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/files.h"
#include "dos/internal/naming.h"
#include "dos/pod_array.h"

namespace dos {

// An entry of a listing: a host name and its DOS name, with the host's d_type and whether
// the name begins with '.' in the low bits of Flags.
using ListEntry = NamedEntry;
constexpr uint8_t HostTypeBits = 0x0F;  // DT_DIR, DT_REG, ...
constexpr uint8_t GoneBit = 0x10;       // removed by the runtime (DirListing::Gone)
constexpr uint8_t HiddenNameBit = 0x40;
inline uint8_t HostType(const ListEntry& e) {
    return e.Flags & HostTypeBits;
}
inline bool IsHiddenName(const ListEntry& e) {
    return e.Flags & HiddenNameBit;
}
inline bool IsGone(const ListEntry& e) {
    return e.Flags & GoneBit;
}

struct DirListing {
    DirListing() = default;
    ~DirListing();
    DirListing(const DirListing&) = delete;
    DirListing& operator=(const DirListing&) = delete;

    const char* HostName(size_t i) const { return Names.Data() + Entries[i].HostName; }
    size_t Count() const { return Entries.Size(); }
    // Index of the entry with this DOS name in field form, or -1.
    long FindDos(const char* field) const;
    // Index of the entry with exactly this host name, or -1.
    long FindHost(std::string_view name) const;
    // Whether entry i is a directory; asks the host only when the listing could not tell.
    bool IsDirectory(size_t i) const;
    // Attribute byte and size of entry i, by the rules of files.h.
    void ReadAttributes(size_t i, uint8_t* attr, uint32_t* size) const;

    std::string HostDir;
    int Fd = -1;  // the directory, kept open so entries are examined relative to it
    dev_t Dev = 0;
    ino_t Ino = 0;
    timespec Modified{}, Changed{};
    bool Racy = false;  // changed too recently to prove that later changes will show
    timespec Tick{};    // of the read, or of the runtime's last change taken in place
    // Brought up to date in place: while racy, it serves until the clock leaves Tick.
    bool UpdatedInPlace = false;
    // The directory's watch (dir_watch.h), -1 when it has none. A watched read is current
    // until a change that is not the runtime's own is reported, so it needs neither the racy
    // rule nor the directory's times: a lookup takes the reports, and looks at the path in
    // case it now leads to another directory, once a tick.
    int Watch = -1;
    bool ChangedElsewhere = false;
    // The runtime's own changes taken into the read whose reports have not been read yet
    // (each a host name, and whether it came): a report of one of them is none of another
    // program's. An update leaves them here, so that a run of changes reads the reports once
    // per file, at its lookup, rather than at the end of each update too. Kept in the order
    // made, which is the order of their reports: the one a report is of is mostly the first.
    std::deque<std::pair<std::string, bool>> OwnChangesToCome;
    timespec Checked{};  // the tick its path was last found to lead to it
    PodArray<ListEntry> Entries;
    PodArray<char> Names;
    DosNameIndex Index;
    // Entries the runtime removed stay in their places, with no DOS name and GoneBit set,
    // until they are half of all: a run of removals from a large directory then moves no
    // entries and renumbers no index for each file. A search passes them as it passes any
    // entry without a DOS name, and a host name that comes back takes its old place.
    size_t Gone = 0;
    // The DOS names of the host names that have gone from the directory, by the runtime's
    // hand or another program's, which no other name takes for the rest of the run.
    RetiredNames Retired;
};

// The names the file services give the files they hold while they work (a copy before it
// is complete, a moved file's source set aside for its last check) begin so; each is told
// to NoteOwnPrivateName before it is used, so that its coming and going is not taken for
// another program's change of the directory. Another program's file of such a name is.
constexpr std::string_view PrivateNamePrefix = ".quorvel-copy-";
void NoteOwnPrivateName(std::string_view hostName);

// The host path of a name in a host directory (which is "/" or has no trailing '/').
std::string JoinHost(const std::string& dir, std::string_view name);

// Attribute byte and size of a host entry by the rules of files.h: path relative to dirFd
// (or AT_FDCWD). A broken link is a file of size 0; false when nothing of that name exists.
bool HostEntryAttributes(int dirFd, const char* path, uint8_t* attr, uint64_t* size);

// The listing of a host directory, from the cache when the directory has not changed since
// it was read. Null (errno set) when it cannot be read.
std::shared_ptr<DirListing> ListDirectory(const std::string& hostDir);
// The next use of the cached read of hostDir reads it again (keeping its names) where the
// read is not watched, whatever the directory's times say.
void ReadAgainUnlessWatched(const std::string& hostDir);
// Drops every cached listing and the names remembered from them (searches in progress keep
// theirs): the next reads name every directory afresh.
void ForgetListings();

// A count that moves whenever what a lookup finds may have changed: a read made, dropped or
// found stale, a change of the runtime's own, a report of a watch. Two lookups between which
// it stays, in one clock tick, find the same, where every read they met is watched; a lookup
// that met a read that is not (checked against the host's times on each use instead), or
// none, moves UnwatchedLookups.
uint64_t ListingsVersion();
uint64_t UnwatchedLookups();
// Takes the reports of the watches as a lookup does: once in a look (OneLookAtReports).
void TakeReportsForLookup();

// Whether a host directory is in use (drives.cpp): a drive's current directory, the one noted
// for a drive (NoteDirectoryInUse), or a folder above one of them on its drive. The names of
// its read are never forgotten while it is.
bool DirectoryInUse(const std::string& hostDir);

// A change the runtime makes in a host directory itself: made before the change, it holds
// the cached read of the directory if that is current and no search is using it. After the
// change, Added or Removed brings the read up to date in place (with the directory's new
// times) instead of leaving it to be read again: a tagged copy into a directory then costs
// no read of it per file. An update that goes without Added or Removed drops the read
// instead.
//
// The updated read is trusted only for the rest of the clock tick of the change, as the
// directory's times cannot prove that another program's change in the same tick will show;
// its next use after that tick reads the directory again.
class ListingUpdate {
  public:
    explicit ListingUpdate(const std::string& hostDir);
    ~ListingUpdate();
    ListingUpdate(const ListingUpdate&) = delete;
    ListingUpdate& operator=(const ListingUpdate&) = delete;

    // hostType is the host's d_type of the new entry (DT_UNKNOWN when not known).
    void Added(std::string_view hostName, uint8_t hostType);
    void Removed(std::string_view hostName);
    // The change left the names as they were: hostName was replaced by another file.
    void SameNames(std::string_view hostName);

    // A reported change of the directory while the update holds its read.
    void Reported(std::string_view hostName, bool added);
    const DirListing* Holds() const { return listing_.get(); }

  private:
    friend void RecheckListingUpdates();
    enum class Kind : uint8_t { Added, Removed, Replaced };
    void Drop();
    void HandOverOwnChanges();
    void Expect(std::string_view hostName, Kind kind);
    bool ReportsAreOwnChanges();
    std::shared_ptr<DirListing> listing_;
    bool noted_ = false;
    // The changes of this update, and the changes the directory's watch reported meanwhile:
    // a report that is none of them is another program's change.
    std::vector<std::pair<std::string, Kind>> expected_, reported_;
};

// Called by the file services just before each host call that may change a directory: an
// update whose directory has changed since it took the read (another program's change)
// drops the read, so no change of another program is ever hidden in it.
void RecheckListingUpdates();

// Host path of the directory a full DOS path names, walking the listings from the drive's
// root; canonical gets the path rebuilt from the DOS names found ("C:\MUSIC\ROCK").
// Returns 0, or 3 when the drive, a directory or the path does not exist.
int ResolveDirectory(std::string_view fullDosPath, std::string* host, std::string* canonical);

// The listing that holds the entry a DOS path names, and the entry's index in it, so that
// the entry is examined through the listing's open directory. False for a drive's root and
// wherever the path does not lead to a listed entry.
bool FindListedEntry(std::string_view dosPath, std::shared_ptr<DirListing>* listing, size_t* index);

}  // namespace dos
