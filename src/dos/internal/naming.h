// The DOS names of one host directory, as a VFAT volume gives them and keeps them: a host
// name that is a valid 8.3 name (ignoring case) is itself in upper case when no other name
// holds that; every other name gets the first free alias BASE~N.EXT of its stem. A name, once
// given, stays with its host name while the file lives, as VFAT stores it in the entry, so
// names are given against the names of an earlier read of the directory: a host name that
// was there keeps its DOS name, and only new host names are named, in host byte order, first
// the plain names that are free, then the aliases. With no earlier read, the DOS names are a
// function of the set of host names; of two case twins (Song.mod, SONG.MOD) the first in
// byte order (SONG.MOD) is itself and the other gets an alias.
//
// An alias never changes its meaning: the names of host names that have gone are retired
// (RetiredNames), and no other host name takes a retired alias, neither as its alias nor as
// its plain name (a new "ab~1.mod" after the alias AB~1.MOD of "ab long.mod" went gets an
// alias of its own). A host name that comes back as it was may take its own back, as it would
// have kept it had it gone and come between two reads; and a gone plain name goes to a new
// name that is the same 8.3 name (A.DAT for a.dat after A.DAT went), never as an alias.
//
// Naming is pure: host names (and the DOS names given before) in, DOS names out. It comes in
// two steps: a name's own form needs that name alone, so a reader makes it in whatever pass
// suits it; the naming of the directory needs every name in host byte order.
#pragma once

#ifndef QUORVEL_DOS_INTERNAL
#error "a header of the runtime's own: the shell uses the runtime's public headers"
#endif

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "dos/internal/names.h"
#include "dos/pod_array.h"

namespace dos {

// A host name of a directory and its DOS name.
struct NamedEntry {
    // While naming: Dos holds the alias stem the name needs. The other bits of Flags are the
    // caller's, kept as they are.
    static constexpr uint8_t NeedsAlias = 0x80;

    uint32_t HostName;        // offset of the NUL-terminated host name in the names block
    char Dos[FieldNameSize];  // DOS name in field form; blank when none could be made
    uint8_t Flags;
};

// An open hash of the DOS names of a directory's entries, with linear probing: the entry
// index + 1 in the low bits of a slot, 0 when free, and bits of the name's hash above them,
// so that a probe passes other names without reading their entries. Sized for every entry at
// a load of at most 7/8. Where the host has not the memory for its slots, Clear, Inserted and
// Rebuild answer false and leave it empty.
class DosNameIndex {
  public:
    // Empty, with room for count entries.
    [[nodiscard]] bool Clear(size_t count);
    // Index of the entry with this DOS name in field form, or -1.
    long Find(const NamedEntry* entries, const char* field) const;
    // Adds entry's DOS name, which no entry holds yet.
    void Add(const NamedEntry* entries, uint32_t entry);
    // The entry that holds entry's DOS name, which hashes to hash (the index's own hash of
    // names): entry itself, added now, when none did.
    uint32_t HolderOrAdd(const NamedEntry* entries, uint32_t entry, uint32_t hash);
    // Asks the memory for the slots where a DOS name of this hash would be, ahead of a
    // HolderOrAdd.
    void Prefetch(uint32_t hash) const;
    // Entry `at` is new and the entries from there on have moved up one place.
    [[nodiscard]] bool Inserted(const NamedEntry* entries, size_t count, size_t at);
    // Entry `at` gives up its DOS name, if it holds one; the entries stay where they are.
    void Remove(const NamedEntry* entries, size_t at);
    // Every entry that has a DOS name, at the positions they now have.
    [[nodiscard]] bool Rebuild(const NamedEntry* entries, size_t count);

  private:
    // Every entry that has a DOS name, at the positions they now have, with room for `room`.
    bool Rebuild(const NamedEntry* entries, size_t count, size_t room);
    // The slot where a probe for field ends: the one of the entry that holds it (*holder),
    // else the first free one (*holder -1).
    size_t Probe(const NamedEntry* entries, const char* field, uint32_t hash, long* holder) const;
    size_t HomeSlot(uint32_t hash) const;
    size_t NextSlot(size_t slot) const;
    void MoveUp(uint32_t above);
    uint32_t HashBits(uint32_t hash) const;
    PodArray<uint32_t> slots_;
    uint32_t entryBits_ = 0;  // the low bits of a slot that hold the entry
    uint32_t entryMask_ = 0;
};

// The DOS names that host names of a directory had and that have gone from it, each with its
// host name, for the rest of the run. Kept as a directory's entries are, so that a directory
// without any costs its naming nothing more.
struct RetiredNames {
    // Flags of an entry: its DOS name was its host name's own plain 8.3 name.
    static constexpr uint8_t WasPlain = 0x01;

    bool Empty() const { return Entries.Size() == 0; }
    // hostName, whose DOS name was dos, has gone; a name retired before stays as it was.
    void Retire(std::string_view hostName, const char* dos);
    // The retired names of other, in place of these.
    void CopyFrom(const RetiredNames& other);
    // Whether field is retired and may not go to hostName: as its plain name (plain) only a
    // gone plain name or its own may, as an alias only its own.
    bool Keeps(const char* field, std::string_view hostName, bool plain) const;

    PodArray<NamedEntry> Entries;  // in the order they went
    PodArray<char> Names;
    DosNameIndex Index;
};

// Step 1, for each name alone: Dos gets the field form of a host name that is a valid 8.3
// name, else the name's alias stem, with NeedsAlias. cp437 is scratch space.
void OwnDosName(std::string_view hostName, NamedEntry* entry, std::string* cp437);

// Step 2, for the directory: the entries (in host byte order of their names in `names`, each
// with its own form from step 1) get their DOS names, and index holds them all. earlier is
// an earlier naming of the directory (in host byte order of its names in earlierNames); its
// host names keep the DOS names they had, and those that are gone join retired, whose names
// no other host name takes. False (errno ENOMEM) when the index cannot have the memory it
// needs.
[[nodiscard]] bool GiveDosNames(std::span<NamedEntry> entries, const char* names,
                                std::span<const NamedEntry> earlier, const char* earlierNames,
                                RetiredNames* retired, DosNameIndex* index);

// A new host name beside named entries (entry holds its own form from step 1): its plain
// name when that is free, else the first free alias of its stem, passing the names retired
// keeps from it. False when the alias numbers of the stem have run out.
bool GiveNewDosName(NamedEntry* entry, std::string_view hostName, const NamedEntry* entries,
                    const DosNameIndex& index, const RetiredNames& retired);

}  // namespace dos
