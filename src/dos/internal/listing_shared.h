// The helpers that the files of the directory listings share: reading a directory, the cache
// of reads and the names remembered from them, and whether a read is current, by the
// directory's times or its watch's reports. Not for the shell.
#pragma once

#ifndef QUORVEL_DOS_INTERNAL
#error "a header of the runtime's own: the shell uses the runtime's public headers"
#endif

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/internal/listing.h"

namespace dos {

// A read's entries (listing.cpp).
size_t HostNamePosition(const DirListing& listing, std::string_view name);

// Reading a directory (listing_read.cpp).
uint8_t HostFlags(unsigned char hostType, std::string_view name);
// Takes every name of the read's open directory (Fd) into its entries and names block, in the
// order the host lists them; false (errno set, ENOMEM where there is no room) when that fails.
bool ReadNames(DirListing* listing);
std::shared_ptr<DirListing> ReadListing(const std::string& hostDir, const DirListing* earlier);

// The cache of reads and the names of reads that left it (listing_cache.cpp).
std::unique_ptr<DirListing> TakeRememberedNames(dev_t dev, ino_t ino);
std::vector<std::shared_ptr<DirListing>>& Cache();

// Whether a read is current, and the reports of the watches (listing_update.cpp).
timespec CoarseNow();
bool SameTime(const timespec& a, const timespec& b);
std::vector<DirListing*>& WatchedListings();
void TakeReportedChanges();
bool RacyTimes(const struct stat& st, const timespec& now);
bool StillCurrent(DirListing& listing);
void MarkStale(DirListing* listing);
// Moves ListingsVersion, and UnwatchedLookups.
void ListingsMayHaveChanged();
void LookedAtUnwatched();

}  // namespace dos
