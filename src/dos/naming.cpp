// Giving a directory's host names their DOS names: the names of an earlier read are kept (and
// those of its names that are gone retired), then the new names get their plain names where
// free, then aliases, passing the retired names. The passes read the entries in host byte
// order, so the result never depends on the order the host lists them.
#include "dos/internal/naming.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "dos/memory.h"

namespace dos {

namespace {

uint32_t Fnv1a(const char* bytes, size_t count) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < count; ++i) h = (h ^ static_cast<uint8_t>(bytes[i])) * 16777619u;
    return h;
}

// The field's 11 bytes as two words, mixed by multiplication: names that differ in one
// character (TRACK001 and TRACK002) land far apart, in the high bits that pick the home slot
// and in the low bits kept beside the entry alike.
uint32_t FieldHash(const char* field) {
    uint64_t head, tail;
    FieldWords(field, &head, &tail);
    uint64_t h = head * 0x9E3779B97F4A7C15u ^ tail * 0xC2B2AE3D27D4EB4Fu;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9u;
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// Remembers, per alias stem, the next number to try. Every number below it is taken or
// retired (names are only ever added while naming runs), so the cache changes how fast the
// first free number is found, never which one it is; a stem pushed out just starts again
// from 1. (A name passes its own retired alias when another name of its stem came first: it
// gets a fresh one, and the old one names nothing.)
class AliasNumbers {
  public:
    uint32_t& For(const char* stem) {
        Slot& slot = slots_[Fnv1a(stem, AliasStemSize) % SlotCount];
        if (std::memcmp(slot.Stem, stem, AliasStemSize) != 0) {
            std::memcpy(slot.Stem, stem, AliasStemSize);
            slot.Next = 1;
        }
        return slot.Next;
    }
    // The next number to try for stem, as For gives it, with the cache left as it is.
    uint32_t Peek(const char* stem) const {
        const Slot& slot = slots_[Fnv1a(stem, AliasStemSize) % SlotCount];
        return std::memcmp(slot.Stem, stem, AliasStemSize) == 0 ? slot.Next : 1;
    }

  private:
    static constexpr size_t SlotCount = 4093;
    struct Slot {
        char Stem[AliasStemSize] = {};
        uint32_t Next = 1;
    };
    Slot slots_[SlotCount];
};

// Host names that the earlier naming had keep the DOS names they had there (both namings
// are in host byte order, so one pass over the two finds them). They cannot clash: the
// earlier names were unique. The earlier names that are gone are retired.
void KeepEarlierNames(std::span<NamedEntry> entries, const char* names,
                      std::span<const NamedEntry> earlier, const char* earlierNames,
                      RetiredNames* retired, DosNameIndex* index) {
    auto retire = [&](const NamedEntry& gone) {
        retired->Retire(earlierNames + gone.HostName, gone.Dos);
    };
    size_t j = 0;
    for (size_t i = 0; i < entries.size() && j < earlier.size(); ++i) {
        const char* name = names + entries[i].HostName;
        int order = -1;
        while (j < earlier.size() &&
               (order = std::strcmp(earlierNames + earlier[j].HostName, name)) < 0)
            retire(earlier[j++]);
        if (order != 0) continue;
        const NamedEntry& kept = earlier[j++];
        if (kept.Dos[0] == ' ') continue;
        NamedEntry& e = entries[i];
        std::memcpy(e.Dos, kept.Dos, FieldNameSize);
        e.Flags &= static_cast<uint8_t>(~NamedEntry::NeedsAlias);
        index->Add(entries.data(), static_cast<uint32_t>(i));
    }
    for (; j < earlier.size(); ++j) retire(earlier[j]);
}

// A valid 8.3 name whose plain name another entry holds waits for an alias of its stem.
void WaitForAlias(NamedEntry* e) {
    FieldToAliasStem(e->Dos);
    e->Flags |= NamedEntry::NeedsAlias;
}

// Then, in host byte order, each new valid 8.3 name is itself unless a kept name or an
// earlier new name holds it (a case twin), or it is retired for another name (WithRetired:
// a directory without retired names pays nothing for them). The slots of a large index are
// met at random, so those of the names a few entries on are asked of the memory ahead, and
// their hashes kept for when the pass comes to them.
template <bool WithRetired>
void GivePlainNames(std::span<NamedEntry> entries, const char* names, DosNameIndex* index,
                    const RetiredNames* retired) {
    constexpr size_t Ahead = 8;
    uint32_t hashes[Ahead];
    size_t count = entries.size();
    for (size_t i = 0; i < std::min(Ahead, count); ++i) hashes[i] = FieldHash(entries[i].Dos);
    for (size_t i = 0; i < count; ++i) {
        uint32_t hash = hashes[i % Ahead];
        if (i + Ahead < count) {
            hashes[i % Ahead] = FieldHash(entries[i + Ahead].Dos);
            index->Prefetch(hashes[i % Ahead]);
        }
        NamedEntry& e = entries[i];
        if (e.Flags & NamedEntry::NeedsAlias) continue;
        if constexpr (WithRetired) {
            if (retired->Keeps(e.Dos, names + e.HostName, true)) {
                WaitForAlias(&e);
                continue;
            }
        }
        auto entry = static_cast<uint32_t>(i);
        if (index->HolderOrAdd(entries.data(), entry, hash) != entry) WaitForAlias(&e);
    }
}

// The first alias of the waiting entry's stem from number *n on that no entry holds and that
// is not retired for another name (retired, null when there are none), left in its Dos, with
// *n at its number; false (and Dos blank) when the numbers ran out.
bool TakeFreeAlias(NamedEntry* e, std::string_view hostName, const NamedEntry* entries,
                   const DosNameIndex& index, const RetiredNames* retired, uint32_t* n) {
    e->Flags &= static_cast<uint8_t>(~NamedEntry::NeedsAlias);
    char field[FieldNameSize];
    auto taken = [&] {
        return index.Find(entries, field) >= 0 ||
               (retired && retired->Keeps(field, hostName, false));
    };
    while (AliasField(e->Dos, *n, field) && taken()) ++*n;
    bool given = AliasField(e->Dos, *n, field);
    if (given) {
        std::memcpy(e->Dos, field, FieldNameSize);
    } else {
        std::memset(e->Dos, ' ', FieldNameSize);  // ten million names of one stem
    }
    return given;
}

// The first alias of waiting entry i's stem from number *n on that no entry holds and that is
// not retired for another name, as TakeFreeAlias finds it, added to the index by the probe
// that finds it free, with *n past its number; false (and Dos blank) when the numbers ran out.
template <bool WithRetired>
bool AddFreeAlias(std::span<NamedEntry> entries, size_t i, std::string_view hostName,
                  DosNameIndex* index, const RetiredNames* retired, uint32_t* n) {
    NamedEntry& e = entries[i];
    e.Flags &= static_cast<uint8_t>(~NamedEntry::NeedsAlias);
    char stem[AliasStemSize];
    std::memcpy(stem, e.Dos, AliasStemSize);
    auto entry = static_cast<uint32_t>(i);
    for (;; ++*n) {
        if (!AliasField(stem, *n, e.Dos)) {
            std::memset(e.Dos, ' ', FieldNameSize);  // ten million names of one stem
            return false;
        }
        if constexpr (WithRetired) {
            if (retired->Keeps(e.Dos, hostName, false)) continue;
        }
        if (index->HolderOrAdd(entries.data(), entry, FieldHash(e.Dos)) == entry) break;
    }
    ++*n;
    return true;
}

// Walks the waiting names a few ahead of the naming and asks the memory for the index slot
// of the alias each will most likely take: its stem's next number, one more for each waiting
// name of the same stem just before it (names of one stem are neighbours in host byte
// order). A wrong guess costs one wasted prefetch, never a different name.
class AliasLookahead {
  public:
    static constexpr int Ahead = 8;

    AliasLookahead(std::span<const NamedEntry> entries, const AliasNumbers& numbers,
                   const DosNameIndex& index)
        : entries_(entries), numbers_(numbers), index_(index) {
        for (int k = 0; k < Ahead; ++k) Step();
    }
    // One more waiting name ahead, as the naming takes one.
    void Step() {
        while (next_ < entries_.size() && !(entries_[next_].Flags & NamedEntry::NeedsAlias))
            ++next_;
        if (next_ == entries_.size()) return;
        const char* stem = entries_[next_++].Dos;
        bool sameStem = std::memcmp(stem, stem_, AliasStemSize) == 0;
        number_ = sameStem ? number_ + 1 : numbers_.Peek(stem);
        std::memcpy(stem_, stem, AliasStemSize);
        char field[FieldNameSize];
        if (AliasField(stem_, number_, field)) index_.Prefetch(FieldHash(field));
    }

  private:
    std::span<const NamedEntry> entries_;
    const AliasNumbers& numbers_;
    const DosNameIndex& index_;
    size_t next_ = 0;
    char stem_[AliasStemSize] = {};
    uint32_t number_ = 0;
};

// Last, in host byte order, each waiting name gets the first alias of its stem that no name
// holds yet and none has held. The slots of a large index are met at random, so those of the
// aliases a few names on are asked of the memory ahead.
template <bool WithRetired>
void GiveAliases(std::span<NamedEntry> entries, const char* names, DosNameIndex* index,
                 const RetiredNames* retired) {
    std::unique_ptr<AliasNumbers> numbers;  // most directories need none
    std::optional<AliasLookahead> ahead;
    for (size_t i = 0; i < entries.size(); ++i) {
        NamedEntry& e = entries[i];
        if (!(e.Flags & NamedEntry::NeedsAlias)) continue;
        if (!numbers) {
            numbers = std::make_unique<AliasNumbers>();
            ahead.emplace(entries, *numbers, *index);
        }
        ahead->Step();
        uint32_t& n = numbers->For(e.Dos);
        std::string_view hostName = WithRetired ? names + e.HostName : std::string_view();
        AddFreeAlias<WithRetired>(entries, i, hostName, index, retired, &n);
    }
}

}  // namespace

// The home slot takes the hash's high bits, scaled to the table's size (no power of two
// needed); the bits kept beside the entry are its low ones, so that names which meet in one
// run of slots still differ there.
size_t DosNameIndex::HomeSlot(uint32_t hash) const {
    return static_cast<size_t>((static_cast<uint64_t>(hash) * slots_.Size()) >> 32);
}

size_t DosNameIndex::NextSlot(size_t slot) const {
    return slot + 1 == slots_.Size() ? 0 : slot + 1;
}

uint32_t DosNameIndex::HashBits(uint32_t hash) const {
    return entryBits_ >= 32 ? 0 : hash << entryBits_;
}

bool DosNameIndex::Clear(size_t count) {
    slots_.Resize(0, 0);  // no memory is asked for
    bool room = slots_.TryResize(count + count / 7 + 16, 0);
    entryBits_ = static_cast<uint32_t>(std::bit_width(slots_.Size()));
    entryMask_ = entryBits_ >= 32 ? UINT32_MAX : (uint32_t{1} << entryBits_) - 1;
    return room;
}

size_t DosNameIndex::Probe(const NamedEntry* entries, const char* field, uint32_t hash,
                           long* holder) const {
    uint32_t bits = HashBits(hash);
    size_t slot = HomeSlot(hash);
    for (; slots_[slot] != 0; slot = NextSlot(slot)) {
        if ((slots_[slot] & ~entryMask_) != bits) continue;
        uint32_t entry = (slots_[slot] & entryMask_) - 1;
        if (std::memcmp(entries[entry].Dos, field, FieldNameSize) == 0) {
            *holder = entry;
            return slot;
        }
    }
    *holder = -1;
    return slot;
}

long DosNameIndex::Find(const NamedEntry* entries, const char* field) const {
    long holder = -1;
    if (slots_.Size() > 0) Probe(entries, field, FieldHash(field), &holder);
    return holder;
}

void DosNameIndex::Add(const NamedEntry* entries, uint32_t entry) {
    HolderOrAdd(entries, entry, FieldHash(entries[entry].Dos));
}

uint32_t DosNameIndex::HolderOrAdd(const NamedEntry* entries, uint32_t entry, uint32_t hash) {
    long holder;
    size_t slot = Probe(entries, entries[entry].Dos, hash, &holder);
    if (holder >= 0) return static_cast<uint32_t>(holder);
    slots_[slot] = HashBits(hash) | (entry + 1);
    return entry;
}

void DosNameIndex::Prefetch(uint32_t hash) const {
    __builtin_prefetch(&slots_[HomeSlot(hash)]);
}

bool DosNameIndex::Rebuild(const NamedEntry* entries, size_t count, size_t room) {
    if (!Clear(room)) return false;
    for (size_t i = 0; i < count; ++i)
        if (entries[i].Dos[0] != ' ') Add(entries, static_cast<uint32_t>(i));
    return true;
}

bool DosNameIndex::Rebuild(const NamedEntry* entries, size_t count) {
    return Rebuild(entries, count, count);
}

// Rebuilt instead once the index would pass its load of 7/8, with room for twice the
// entries, so that a run of new names (a tagged copy into the directory) rebuilds it only
// now and then.
bool DosNameIndex::Inserted(const NamedEntry* entries, size_t count, size_t at) {
    size_t slots = slots_.Size();
    if (count * 8 > slots * 7) return Rebuild(entries, count, count * 2);
    if (at + 1 < count) MoveUp(static_cast<uint32_t>(at));  // none above the last
    if (entries[at].Dos[0] != ' ') Add(entries, static_cast<uint32_t>(at));
    return true;
}

// Adds one to every entry index + 1 above `above`; free slots hold 0 and stay. Four slots
// at a time: a run of copies into a large directory makes a pass for each file.
void DosNameIndex::MoveUp(uint32_t above) {
    using Lanes = uint32_t __attribute__((vector_size(16)));
    uint32_t* slots = slots_.Data();
    const uint32_t mask = entryMask_;
    size_t n = slots_.Size(), slot = 0;
    for (; slot + 4 <= n; slot += 4) {
        Lanes lanes;
        std::memcpy(&lanes, slots + slot, sizeof lanes);
        // A comparison gives a lane of all ones, -1, where it holds.
        lanes -= reinterpret_cast<Lanes>((lanes & mask) > above);
        std::memcpy(slots + slot, &lanes, sizeof lanes);
    }
    for (; slot < n; ++slot) slots[slot] += (slots[slot] & mask) > above ? 1 : 0;
}

// With linear probing a freed slot would end the probes that passed it: each name of the run
// after it whose home slot is not between the two moves back into it, and leaves its own slot
// to be filled in turn.
void DosNameIndex::Remove(const NamedEntry* entries, size_t at) {
    if (slots_.Size() == 0) return;
    long holder;
    size_t hole = Probe(entries, entries[at].Dos, FieldHash(entries[at].Dos), &holder);
    if (holder != static_cast<long>(at)) return;
    for (size_t slot = NextSlot(hole); slots_[slot] != 0; slot = NextSlot(slot)) {
        uint32_t entry = (slots_[slot] & entryMask_) - 1;
        size_t home = HomeSlot(FieldHash(entries[entry].Dos));
        bool homeBetween = hole < slot ? hole < home && home <= slot : hole < home || home <= slot;
        if (homeBetween) continue;
        slots_[hole] = slots_[slot];
        hole = slot;
    }
    slots_[hole] = 0;
}

void OwnDosName(std::string_view hostName, NamedEntry* entry, std::string* cp437) {
    std::string_view name = hostName;
    bool exact = true;
    if (!IsAscii(hostName)) {
        exact = HostNameToCp437(hostName, cp437);
        name = *cp437;
    }
    if (!exact || !ShortNameToField(name, entry->Dos)) {
        AliasStem(name, entry->Dos);
        entry->Flags |= NamedEntry::NeedsAlias;
    }
}

void RetiredNames::Retire(std::string_view hostName, const char* dos) {
    if (dos[0] == ' ' || Index.Find(Entries.Data(), dos) >= 0) return;
    NamedEntry gone{static_cast<uint32_t>(Names.Size()), {}, 0};
    std::string cp437;
    OwnDosName(hostName, &gone, &cp437);
    bool plain =
        !(gone.Flags & NamedEntry::NeedsAlias) && std::memcmp(gone.Dos, dos, FieldNameSize) == 0;
    std::memcpy(gone.Dos, dos, FieldNameSize);
    gone.Flags = plain ? WasPlain : 0;
    Names.Append(hostName.data(), hostName.size());
    Names.Push('\0');
    Entries.Push(gone);
    // Without its index a retired name could go to another file: that is memory the run
    // cannot go without.
    if (!Index.Inserted(Entries.Data(), Entries.Size(), Entries.Size() - 1)) EndForLackOfMemory();
}

void RetiredNames::CopyFrom(const RetiredNames& other) {
    if (other.Empty() && Empty()) return;
    Entries.Resize(0, {});
    Names.Resize(0, 0);
    Entries.Append(other.Entries.Data(), other.Entries.Size());
    Names.Append(other.Names.Data(), other.Names.Size());
    if (!Index.Rebuild(Entries.Data(), Entries.Size())) EndForLackOfMemory();
}

bool RetiredNames::Keeps(const char* field, std::string_view hostName, bool plain) const {
    long at = Index.Find(Entries.Data(), field);
    if (at < 0) return false;
    const NamedEntry& gone = Entries[static_cast<size_t>(at)];
    if (plain && (gone.Flags & WasPlain)) return false;
    return hostName != Names.Data() + gone.HostName;
}

bool GiveDosNames(std::span<NamedEntry> entries, const char* names,
                  std::span<const NamedEntry> earlier, const char* earlierNames,
                  RetiredNames* retired, DosNameIndex* index) {
    if (!index->Clear(entries.size())) return false;
    KeepEarlierNames(entries, names, earlier, earlierNames, retired, index);
    if (retired->Empty()) {
        GivePlainNames<false>(entries, names, index, nullptr);
        GiveAliases<false>(entries, names, index, nullptr);
    } else {
        GivePlainNames<true>(entries, names, index, retired);
        GiveAliases<true>(entries, names, index, retired);
    }
    return true;
}

bool GiveNewDosName(NamedEntry* entry, std::string_view hostName, const NamedEntry* entries,
                    const DosNameIndex& index, const RetiredNames& retired) {
    const RetiredNames* keeping = retired.Empty() ? nullptr : &retired;
    if (!(entry->Flags & NamedEntry::NeedsAlias)) {
        bool free = index.Find(entries, entry->Dos) < 0 &&
                    !(keeping && keeping->Keeps(entry->Dos, hostName, true));
        if (free) return true;
        WaitForAlias(entry);
    }
    uint32_t n = 1;
    return TakeFreeAlias(entry, hostName, entries, index, keeping, &n);
}

}  // namespace dos
