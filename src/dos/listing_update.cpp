// Whether a cached read is still current, and the runtime's own changes taken into it. A read
// is checked against the directory's inode and change times on each use. A read made in the
// same clock tick as the directory's last change cannot prove that later changes will show in
// those times, so it serves its own search only and is read again. A read of a watched
// directory (dir_watch.h) needs no times: it is current until a report tells of a change that
// is not the runtime's own.
//
// The runtime's own changes (a file copied, moved, renamed or erased) are taken into the read
// in place, as a later read would name them: a new name gets its plain name when that is
// free, else the first free alias of its stem that is not retired, and the other names keep
// theirs. Such a read is always of the tick of the change; it serves until the clock moves on,
// so a run of changes within one tick costs no read, and another program's change in that tick
// shows at the first use after it.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/files.h"
#include "dos/internal/dir_watch.h"
#include "dos/internal/listing.h"
#include "dos/internal/listing_shared.h"

namespace dos {

namespace {

bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

uint64_t Version = 0;    // ListingsVersion
uint64_t Unwatched = 0;  // UnwatchedLookups

}  // namespace

uint64_t ListingsVersion() {
    return Version;
}
uint64_t UnwatchedLookups() {
    return Unwatched;
}
void ListingsMayHaveChanged() {
    ++Version;
}
void LookedAtUnwatched() {
    ++Unwatched;
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The clock the host stamps changes with: it moves once a tick.
timespec CoarseNow() {
    timespec now;
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

// The reads whose directories are watched, for the reports of their watches. Never
// destroyed: cached reads leave it as they are destroyed, also at the program's end.
std::vector<DirListing*>& WatchedListings() {
    static auto* watched = new std::vector<DirListing*>;
    return *watched;
}

namespace {

// The updates under way, for RecheckListingUpdates (a rename has two) and the reports.
std::vector<ListingUpdate*>& PendingUpdates() {
    static std::vector<ListingUpdate*> pending;
    return pending;
}

// The program's own changes between two reads of the reports in a run (OneLookPerRun).
constexpr unsigned OwnChangesPerLook = 64;

// The names the file services gave files of their own lately: fresh random names that no
// read lists while they stand, whose comings and goings are no change of a listing. A
// change brings one at most (a copy's temporary, a moved source set aside), and twice as
// many are kept as a run makes changes between two reads of the reports.
std::vector<std::string>& OwnPrivateNames() {
    static std::vector<std::string> names;
    return names;
}
constexpr size_t OwnPrivateNamesKept = 2 * OwnChangesPerLook;

bool IsOwnPrivateName(std::string_view name) {
    if (!name.starts_with(PrivateNamePrefix)) return false;
    const auto& own = OwnPrivateNames();
    return std::find(own.begin(), own.end(), name) != own.end();
}

// Whether a reported change of a name is one of the runtime's own that an update left with
// the read; it is then taken off the list.
bool TakeOwnChange(DirListing* listing, std::string_view name, bool added) {
    auto& own = listing->OwnChangesToCome;
    for (auto it = own.begin(); it != own.end(); ++it) {
        if (it->first != name || it->second != added) continue;
        own.erase(it);
        return true;
    }
    return false;
}

// A report of a watch: a change of a name that an earlier update made is the read's own;
// any other goes to the update that holds the read, if one does (it may be the update's
// own), else it is another program's change and the read is stale. A name of the file
// services' own is no change.
void NoteReport(int watch, WatchedChange what, std::string_view name, bool added) {
    if (what == WatchedChange::Name && IsOwnPrivateName(name)) return;
    ListingsMayHaveChanged();
    for (DirListing* listing : WatchedListings()) {
        if (what != WatchedChange::Lost && listing->Watch != watch) continue;
        if (what == WatchedChange::Name && TakeOwnChange(listing, name, added)) continue;
        ListingUpdate* holder = nullptr;
        for (ListingUpdate* update : PendingUpdates())
            if (update->Holds() == listing) holder = update;
        if (what == WatchedChange::Name && holder) {
            holder->Reported(name, added);
        } else {
            listing->ChangedElsewhere = true;
        }
    }
}

// The looks under way (OneLookAtReports), and whether the reports were taken in them since
// they began or since the program's last change of a directory (in a run, OneLookPerRun,
// since the last of every OwnChangesPerLook changes).
int LooksUnderWay = 0;
bool ReportsTakenInLook = false;
int RunsUnderWay = 0;
unsigned OwnChangesInRun = 0;

}  // namespace

void TakeReportedChanges() {
    ReadWatchedChanges(NoteReport);
    ReportsTakenInLook = LooksUnderWay > 0;
}

// What a lookup needs: the reports up to the look under way, if there is one.
void TakeReportsForLookup() {
    if (!ReportsTakenInLook) TakeReportedChanges();
}

// Whether a directory's times, looked at in the tick `now`, cannot prove that a later change
// will show in them. Times of an earlier tick can: a later change gets a later tick. Times of
// this tick cannot, however fine: a file system may stamp a later change of the same tick
// with the times the directory already has (on tmpfs, removing the entry made last in the
// tick leaves the directory's times as they were).
bool RacyTimes(const struct stat& st, const timespec& now) {
    return !Before(st.st_mtim, now) || !Before(st.st_ctim, now);
}

namespace {

bool SameTimesAsDirectory(const DirListing& listing) {
    struct stat st;
    return stat(listing.HostDir.c_str(), &st) == 0 && st.st_dev == listing.Dev &&
           st.st_ino == listing.Ino && SameTime(st.st_mtim, listing.Modified) &&
           SameTime(st.st_ctim, listing.Changed);
}

bool PathLeadsToIt(const DirListing& listing) {
    struct stat st;
    return stat(listing.HostDir.c_str(), &st) == 0 && st.st_dev == listing.Dev &&
           st.st_ino == listing.Ino;
}

bool InItsTick(const DirListing& listing) {
    return SameTime(CoarseNow(), listing.Tick);
}

}  // namespace

bool StillCurrent(DirListing& listing) {
    if (listing.Watch >= 0) {
        TakeReportsForLookup();
        if (listing.ChangedElsewhere) return false;
        timespec now = CoarseNow();
        if (SameTime(listing.Checked, now)) return true;
        if (!PathLeadsToIt(listing)) return false;
        listing.Checked = now;
        return true;
    }
    if (listing.Racy && !(listing.UpdatedInPlace && InItsTick(listing))) return false;
    return SameTimesAsDirectory(listing);
}

// The next use reads the directory again (keeping the names of this read).
void MarkStale(DirListing* listing) {
    ListingsMayHaveChanged();
    listing->ChangedElsewhere = true;
    listing->Racy = true;
    listing->UpdatedInPlace = false;
    listing->Tick = {};
}

namespace {

// A read brought up to date in place takes the directory's times after the change, and is
// trusted for the tick of the change. A watched read needs no times.
void Restamp(DirListing* listing) {
    if (listing->Watch >= 0) return;
    timespec now = CoarseNow();
    struct stat st;
    if (stat(listing->HostDir.c_str(), &st) != 0 || st.st_dev != listing->Dev ||
        st.st_ino != listing->Ino) {
        MarkStale(listing);
        return;
    }
    listing->Modified = st.st_mtim;
    listing->Changed = st.st_ctim;
    listing->Racy = listing->Watch < 0 && RacyTimes(st, now);
    listing->Tick = now;
    listing->Checked = now;
    listing->UpdatedInPlace = true;
}

// Takes the entries the runtime removed out of a listing that no search is using, and
// indexes the rest at their new places; false (the index lost) when there is no memory for
// the index. Their names were retired as they went.
bool DropGoneEntries(DirListing* listing) {
    size_t kept = 0;
    for (size_t i = 0; i < listing->Count(); ++i)
        if (!IsGone(listing->Entries[i])) listing->Entries[kept++] = listing->Entries[i];
    listing->Entries.Resize(kept, {});  // fewer: no memory is asked for
    listing->Gone = 0;
    return listing->Index.Rebuild(listing->Entries.Data(), kept);
}

}  // namespace

ListingUpdate::ListingUpdate(const std::string& hostDir) {
    PendingUpdates().push_back(this);
    for (const std::shared_ptr<DirListing>& cached : Cache()) {
        if (cached->HostDir != hostDir) continue;
        // A watched read is taken unless another program's change was reported. A racy read
        // is as good as a read made now while its tick lasts: a change of another program's
        // before ours is then no older than the tick. Whether the directory is as read is
        // checked just before the change (RecheckListingUpdates). A report that is not taken
        // here goes to this update at its end, which drops the read unless it is the update's.
        if (cached->Watch >= 0) {
            TakeReportsForLookup();
            if (cached->ChangedElsewhere) return;
        } else if (cached->Racy && !InItsTick(*cached)) {
            return;
        }
        // A search in progress holds the read too: it is never changed under the search.
        if (cached.use_count() == 1) {
            listing_ = cached;
        } else {
            MarkStale(cached.get());
        }
        break;
    }
    // One directory under two paths (a link, drives that overlap) in one change, as the two
    // ends of a rename: each read would take only its half of the change.
    for (ListingUpdate* other : PendingUpdates()) {
        if (other == this || !listing_ || !other->listing_) continue;
        if (other->listing_->Dev == listing_->Dev && other->listing_->Ino == listing_->Ino) {
            other->Drop();
            Drop();
        }
    }
}

ListingUpdate::~ListingUpdate() {
    ListingsMayHaveChanged();
    if (noted_ && listing_ && listing_->Watch >= 0) HandOverOwnChanges();
    if (!noted_) Drop();
    auto& pending = PendingUpdates();
    pending.erase(std::find(pending.begin(), pending.end(), this));
}

void RecheckListingUpdates() {
    // A watched read's reports are taken at the end of its update, which sees them all; the
    // change to come is taken by the next lookup, or in a run by a lookup some changes later.
    if (RunsUnderWay == 0 || ++OwnChangesInRun % OwnChangesPerLook == 0) ReportsTakenInLook = false;
    for (ListingUpdate* update : PendingUpdates())
        if (update->listing_ && update->listing_->Watch < 0 &&
            !SameTimesAsDirectory(*update->listing_))
            update->Drop();
}

void ListingUpdate::Reported(std::string_view hostName, bool added) {
    reported_.emplace_back(std::string(hostName), added ? Kind::Added : Kind::Removed);
}

void ListingUpdate::Expect(std::string_view hostName, Kind kind) {
    expected_.emplace_back(std::string(hostName), kind);
}

// The reports taken while the update held the read must be of its own changes; those not
// reported yet are left with the read, which takes their reports as its own when they are
// read, at the next lookup. A name replaced may go and come back any number of times, which
// no list of changes to come can tell from another program's: its reports are read now.
void ListingUpdate::HandOverOwnChanges() {
    bool replaced = std::any_of(expected_.begin(), expected_.end(),
                                [](const auto& e) { return e.second == Kind::Replaced; });
    if (replaced) TakeReportedChanges();
    if (!ReportsAreOwnChanges()) return Drop();
    if (replaced) return;  // every report of the update's changes is in by now
    for (auto& [name, kind] : expected_)
        listing_->OwnChangesToCome.emplace_back(std::move(name), kind == Kind::Added);
}

// Each reported change must be one of the update's own, each of those reported once; a name
// replaced may have gone and come back.
bool ListingUpdate::ReportsAreOwnChanges() {
    for (const auto& report : reported_) {
        auto own = std::find_if(expected_.begin(), expected_.end(), [&](const auto& e) {
            return e.first == report.first &&
                   (e.second == report.second || e.second == Kind::Replaced);
        });
        if (own == expected_.end()) return false;
        if (own->second != Kind::Replaced) expected_.erase(own);
    }
    return true;
}

void ListingUpdate::Drop() {
    if (listing_) MarkStale(listing_.get());
    listing_.reset();
}

void ListingUpdate::Added(std::string_view hostName, uint8_t hostType) {
    noted_ = true;
    if (!listing_) return;
    Expect(hostName, Kind::Added);
    DirListing& listing = *listing_;
    if (hostName.empty()) return Drop();
    size_t at = HostNamePosition(listing, hostName);
    bool back = at < listing.Count() && listing.HostName(at) == hostName;
    if (back && !IsGone(listing.Entries[at])) return Drop();  // it is there already
    uint32_t nameAt =
        back ? listing.Entries[at].HostName : static_cast<uint32_t>(listing.Names.Size());
    ListEntry entry{nameAt, {}, HostFlags(hostType, hostName)};
    std::string cp437;
    OwnDosName(hostName, &entry, &cp437);
    if (!GiveNewDosName(&entry, hostName, listing.Entries.Data(), listing.Index, listing.Retired))
        return Drop();
    if (back) {
        listing.Entries[at] = entry;
        --listing.Gone;
        listing.Index.Add(listing.Entries.Data(), static_cast<uint32_t>(at));
    } else {
        // Without the memory for the new entry the read is dropped, to be made again.
        if (!listing.Names.TryAppend(hostName.data(), hostName.size()) ||
            !listing.Names.TryPush('\0') || !listing.Entries.TryInsert(at, entry) ||
            !listing.Index.Inserted(listing.Entries.Data(), listing.Count(), at))
            return Drop();
    }
    Restamp(&listing);
}

void ListingUpdate::SameNames(std::string_view hostName) {
    noted_ = true;
    if (!listing_) return;
    Expect(hostName, Kind::Replaced);
    Restamp(listing_.get());
}

void ListingUpdate::Removed(std::string_view hostName) {
    noted_ = true;
    if (!listing_) return;
    Expect(hostName, Kind::Removed);
    DirListing& listing = *listing_;
    long i = listing.FindHost(hostName);
    if (i < 0) return Drop();
    ListEntry& entry = listing.Entries[static_cast<size_t>(i)];
    listing.Index.Remove(listing.Entries.Data(), static_cast<size_t>(i));
    listing.Retired.Retire(hostName, entry.Dos);
    std::memset(entry.Dos, ' ', FieldNameSize);
    entry.Flags = GoneBit;
    if (++listing.Gone * 2 > listing.Count() && !DropGoneEntries(&listing)) return Drop();
    Restamp(&listing);
}

OneLookAtReports::OneLookAtReports() {
    if (LooksUnderWay++ == 0) ReportsTakenInLook = false;
}

OneLookAtReports::~OneLookAtReports() {
    if (--LooksUnderWay == 0) ReportsTakenInLook = false;
}

OneLookPerRun::OneLookPerRun() {
    ++RunsUnderWay;
}

OneLookPerRun::~OneLookPerRun() {
    --RunsUnderWay;
}

void NoteOwnPrivateName(std::string_view hostName) {
    auto& own = OwnPrivateNames();
    if (own.size() == OwnPrivateNamesKept) own.erase(own.begin());
    own.emplace_back(hostName);
}

}  // namespace dos
