// Reading host directories for DOS. A FAT directory holds each file's 8.3 name; a host
// directory holds long names, so each read gives every name its DOS name (naming.h). A DOS
// name stays with its file for the whole run, as a VFAT volume keeps a short name while the
// entry lives: a read of a directory that has changed names it against the read it replaces,
// so the names still there keep their DOS names, plain or alias, and only new names are named
// afresh. Otherwise erasing SONG.MOD would turn its case twin SONG~1.MOD into SONG.MOD, and
// erasing AB~1.MOD would turn AB~3.MOD into AB~2.MOD, and the next file the shell erases,
// moves or renames by its name (a tagged one) would be the wrong one. For the same reason an
// alias never changes its meaning: the names of host names that go, by the runtime's hand (an
// erase, the source of a rename or move) or another program's (found gone by a read), are
// retired, carried from read to read, and no new name takes one (naming.h), so a name still on
// the screen or in the tags names its file or nothing.
//
// A read takes the host's directory records a large block at a time and puts the names in
// host byte order (host_name_sort.cpp) before it names them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "dos/internal/dir_watch.h"
#include "dos/internal/host_name_sort.h"
#include "dos/internal/listing.h"
#include "dos/internal/listing_shared.h"

namespace dos {

// The low bits of an entry's Flags: the host's type and whether the name begins with '.'.
uint8_t HostFlags(unsigned char hostType, std::string_view name) {
    return static_cast<uint8_t>((hostType & HostTypeBits) | (name[0] == '.' ? HiddenNameBit : 0));
}

namespace {

// Room for the host's directory records of one read call. The listing calls getdents64
// itself: a large folder then costs a few calls instead of one per 32 KB, and no copy of
// each record into a DIR's own buffer. Only the pages a folder fills are ever touched.
alignas(8) char DirectoryRecords[256 << 10];

// False (errno ENOMEM) when the read has no room for the name.
bool TakeName(DirListing* listing, const char* name, unsigned char hostType) {
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) return true;
    size_t length = std::strlen(name);
    ListEntry entry{static_cast<uint32_t>(listing->Names.Size()), {}, HostFlags(hostType, name)};
    std::memcpy(entry.Dos, name, std::min(length, SortKeySize));
    if (length <= SortKeySize) entry.Flags |= NameInSortKey;
    return listing->Names.TryAppend(name, length + 1) && listing->Entries.TryPush(entry);
}

}  // namespace

bool ReadNames(DirListing* listing) {
    ssize_t got;  // the descriptor is the read's own, opened for it
    while ((got = getdents64(listing->Fd, DirectoryRecords, sizeof DirectoryRecords)) > 0) {
        for (ssize_t at = 0; at < got;) {
            const auto* record = reinterpret_cast<const dirent64*>(DirectoryRecords + at);
            if (!TakeName(listing, record->d_name, record->d_type)) return false;
            at += record->d_reclen;
        }
    }
    int error = got < 0 ? errno : 0;
    listing->Names.ShrinkToFit();
    listing->Entries.ShrinkToFit();
    errno = error;
    return error == 0;
}

namespace {

// The length of a name its sort key holds whole: up to its first NUL, found a word at a time.
size_t WholeKeyLength(const char key[SortKeySize]) {
    constexpr uint64_t HighBits = 0x8080808080808080ull;
    constexpr uint64_t PastTail = ~((uint64_t{1} << (8 * (SortKeySize - 8))) - 1);
    uint64_t head, tail;
    FieldWords(key, &head, &tail);
    if (uint64_t ends = ~NonZeroBytes(head) & HighBits) return std::countr_zero(ends) / 8;
    if (uint64_t ends = ~NonZeroBytes(tail | PastTail) & HighBits)
        return 8 + std::countr_zero(ends) / 8;
    return SortKeySize;
}

// Each entry's own form of its DOS name (naming.h) in place of its sort key. A name the key
// holds whole is taken from there; the others are now met out of the order they lie in, so
// each is asked of the memory a few entries ahead.
void OwnDosNames(DirListing* listing) {
    constexpr size_t Ahead = 16;
    std::string cp437;
    size_t count = listing->Count();
    for (size_t i = 0; i < count; ++i) {
        if (i + Ahead < count && !(listing->Entries[i + Ahead].Flags & NameInSortKey))
            __builtin_prefetch(listing->HostName(i + Ahead));
        ListEntry& entry = listing->Entries[i];
        if (!(entry.Flags & NameInSortKey)) {
            OwnDosName(listing->HostName(i), &entry, &cp437);
            continue;
        }
        entry.Flags &= static_cast<uint8_t>(~NameInSortKey);
        char key[SortKeySize];
        std::memcpy(key, entry.Dos, SortKeySize);  // the own form is written over it
        OwnDosName(std::string_view(key, WholeKeyLength(key)), &entry, &cp437);
    }
}

}  // namespace

// Reads a directory. earlier is the read it replaces, if that is at hand; the names that it
// (or the remembered names of the directory) had keep their DOS names. Null (errno set) when
// the directory cannot be read, ENOMEM where the host has not the memory for its names.
std::shared_ptr<DirListing> ReadListing(const std::string& hostDir, const DirListing* earlier) {
    auto listing = std::make_shared<DirListing>();
    listing->HostDir = hostDir;
    timespec now = CoarseNow();
    listing->Fd = open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing->Fd < 0) return nullptr;
    // Watched before its names are read, so that no change after the read goes unreported;
    // what was reported before belongs to the reads there already.
    TakeReportedChanges();
    listing->Watch = WatchDirectory(listing->Fd);
    if (listing->Watch >= 0) WatchedListings().push_back(listing.get());
    struct stat st;
    if (fstat(listing->Fd, &st) != 0) return nullptr;
    listing->Dev = st.st_dev;
    listing->Ino = st.st_ino;
    listing->Modified = st.st_mtim;
    listing->Changed = st.st_ctim;
    listing->Racy = listing->Watch < 0 && RacyTimes(st, now);
    listing->Tick = now;
    listing->Checked = now;
    if (!ReadNames(listing.get())) return nullptr;
    {
        SortScratch scratch(listing->Count());
        if (!scratch.Ready(listing->Count())) return nullptr;
        SortByHostName({listing->Entries.Data(), scratch.Data(), true}, listing->Count(),
                       listing->Names.Data(), 0, 0);
    }
    OwnDosNames(listing.get());
    std::unique_ptr<DirListing> remembered = TakeRememberedNames(st.st_dev, st.st_ino);
    if (!earlier || earlier->Dev != st.st_dev || earlier->Ino != st.st_ino)
        earlier = remembered.get();
    std::span<const ListEntry> earlierEntries;
    if (earlier) {
        earlierEntries = {earlier->Entries.Data(), earlier->Count()};
        listing->Retired.CopyFrom(earlier->Retired);
    }
    if (!GiveDosNames({listing->Entries.Data(), listing->Count()}, listing->Names.Data(),
                      earlierEntries, earlier ? earlier->Names.Data() : nullptr, &listing->Retired,
                      &listing->Index))
        return nullptr;
    return listing;
}

}  // namespace dos
