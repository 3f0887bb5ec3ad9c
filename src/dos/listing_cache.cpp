// The reads of host directories that the runtime keeps. A read is cached and checked against
// the directory on each use (listing_update.cpp says when it is still current), so one read
// serves every search and path lookup in the directory until it changes. The names of a read
// that leaves the cache, retired ones too, are remembered, within a bound, so that the
// directory's next read gives each name the DOS name it had (listing_read.cpp).
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dos/internal/listing.h"
#include "dos/internal/listing_shared.h"
#include "dos/memory.h"

namespace dos {

namespace {

constexpr size_t CachedListings = 8;
// The names of directories out of the cache are remembered for up to this many directories
// and this many names in all (some 20 MB at most), besides those of the directories in use
// (DirectoryInUse), which are never forgotten while they are; past either bound the
// directories longest out of the cache are forgotten first, but the last one to leave always
// stays. A forgotten directory is named afresh when it is read again.
constexpr size_t RememberedDirectories = 64;
constexpr size_t RememberedNames = 500000;

// The names of directories whose reads have left the cache, most recent first: host names
// and DOS names only, without the directory kept open.
std::vector<std::unique_ptr<DirListing>>& Remembered() {
    static std::vector<std::unique_ptr<DirListing>> remembered;
    return remembered;
}

}  // namespace

std::unique_ptr<DirListing> TakeRememberedNames(dev_t dev, ino_t ino) {
    auto& remembered = Remembered();
    for (size_t i = 0; i < remembered.size(); ++i) {
        if (remembered[i]->Dev != dev || remembered[i]->Ino != ino) continue;
        std::unique_ptr<DirListing> found = std::move(remembered[i]);
        remembered.erase(remembered.begin() + static_cast<long>(i));
        return found;
    }
    return nullptr;
}

namespace {

size_t NamesHeld(const DirListing& listing) {
    return listing.Count() + listing.Retired.Entries.Size();
}

// Keeps the names of a read that leaves the cache for the directory's next read, where there
// is the memory for them (else a directory not in use is named afresh when it is read again;
// the names of one in use are memory the run cannot go without).
void RememberNames(const DirListing& listing) {
    auto kept = std::make_unique<DirListing>();
    kept->HostDir = listing.HostDir;
    kept->Dev = listing.Dev;
    kept->Ino = listing.Ino;
    TakeRememberedNames(listing.Dev, listing.Ino);  // an older copy of the same directory
    if (!kept->Entries.TryAppend(listing.Entries.Data(), listing.Count()) ||
        !kept->Names.TryAppend(listing.Names.Data(), listing.Names.Size())) {
        if (DirectoryInUse(listing.HostDir)) EndForLackOfMemory();
        return;
    }
    kept->Retired.CopyFrom(listing.Retired);
    auto& remembered = Remembered();
    remembered.insert(remembered.begin(), std::move(kept));
    size_t directories = 0, names = 0;
    for (const auto& r : remembered) {
        if (DirectoryInUse(r->HostDir)) continue;
        ++directories;
        names += NamesHeld(*r);
    }
    for (size_t i = remembered.size();
         i-- > 1 && (directories > RememberedDirectories || names > RememberedNames);) {
        if (DirectoryInUse(remembered[i]->HostDir)) continue;
        --directories;
        names -= NamesHeld(*remembered[i]);
        remembered.erase(remembered.begin() + static_cast<long>(i));
    }
}

}  // namespace

// Most recently used first.
std::vector<std::shared_ptr<DirListing>>& Cache() {
    static std::vector<std::shared_ptr<DirListing>> cache;
    return cache;
}

std::shared_ptr<DirListing> ListDirectory(const std::string& hostDir) {
    auto& cache = Cache();
    std::shared_ptr<DirListing> stale;
    for (size_t i = 0; i < cache.size(); ++i) {
        if (cache[i]->HostDir != hostDir) continue;
        if (!StillCurrent(*cache[i])) {
            stale = std::move(cache[i]);
            cache.erase(cache.begin() + static_cast<long>(i));
            break;
        }
        auto at = cache.begin() + static_cast<long>(i);
        std::rotate(cache.begin(), at, at + 1);  // to the front, the others one place on
        if (cache.front()->Watch < 0) LookedAtUnwatched();
        return cache.front();
    }
    ListingsMayHaveChanged();
    std::shared_ptr<DirListing> listing = ReadListing(hostDir, stale.get());
    if (!listing || listing->Watch < 0) LookedAtUnwatched();
    if (stale && (!listing || listing->Dev != stale->Dev || listing->Ino != stale->Ino))
        RememberNames(*stale);  // another directory now has this path
    if (!listing) return nullptr;
    cache.insert(cache.begin(), listing);
    if (cache.size() > CachedListings) {
        RememberNames(*cache.back());
        cache.pop_back();
    }
    return listing;
}

void ReadAgainUnlessWatched(const std::string& hostDir) {
    for (const std::shared_ptr<DirListing>& cached : Cache())
        if (cached->HostDir == hostDir && cached->Watch < 0) MarkStale(cached.get());
}

void ForgetListings() {
    ListingsMayHaveChanged();
    Cache().clear();
    Remembered().clear();
}

}  // namespace dos
