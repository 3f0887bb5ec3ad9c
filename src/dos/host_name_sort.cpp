// The order of a read's entries: the host byte order of their names, in which a lookup by host
// name finds its entry by halving. Every read of a directory sorts its names, thousands in a
// large folder, so the sort is a most-significant-byte radix sort that works, as far as it
// can, on the first bytes of each name copied into its entry (its sort key), since the names
// themselves lie in the order the host listed them.
#include "dos/internal/host_name_sort.h"

#include <algorithm>
#include <cstring>

namespace dos {

namespace {

// The byte of a host name at depth (0 at its end). Names sit in the names block in the order
// the host listed them, so the sort would reach for each at random: it finds the bytes from
// keyAt on in the entry's sort key instead.
uint8_t NameByte(const char* names, const ListEntry& e, size_t depth, size_t keyAt) {
    size_t inKey = depth - keyAt;
    return static_cast<uint8_t>(inKey < SortKeySize ? e.Dos[inKey] : names[e.HostName + depth]);
}

// Puts the bytes of each host name from depth on in its entry's sort key, NUL padded, for a
// sort that has gone past the bytes the keys held: each name is met once here, where each
// byte past the key would meet it twice. The entries become ones whose keys do not hold the
// whole name (only the one whose name ends at depth did, and its key is now empty).
void RefillSortKeys(ListEntry* entries, size_t count, const char* names, size_t depth) {
    constexpr size_t Ahead = 16;
    for (size_t i = 0; i < count; ++i) {
        if (i + Ahead < count) __builtin_prefetch(names + entries[i + Ahead].HostName + depth);
        ListEntry& e = entries[i];
        const char* rest = names + e.HostName + depth;
        std::memset(e.Dos, 0, SortKeySize);
        std::memcpy(e.Dos, rest, strnlen(rest, SortKeySize));
        e.Flags &= static_cast<uint8_t>(~NameInSortKey);
    }
}

// The bytes of an entry's sort key (of its name from keyAt on) from depth on, as one number
// whose lowest byte is the byte at depth.
unsigned __int128 KeyFrom(const ListEntry& e, size_t depth, size_t keyAt) {
    uint64_t head, tail;
    FieldWords(e.Dos, &head, &tail);
    return ((static_cast<unsigned __int128>(tail) << 64) | head) >> (8 * (depth - keyAt));
}

// How many bytes from depth on, up to the end of the sort keys, every name of the entries
// shares with the first (at least 1 when they all share the byte at depth, which is then not
// the end of a name). Only the keys are read, a whole key at a time: a prefix that goes on
// past them is found in the keys filled anew.
size_t SharedPrefix(const ListEntry* entries, size_t count, size_t depth, size_t keyAt) {
    const unsigned __int128 first = KeyFrom(entries[0], depth, keyAt);
    unsigned __int128 differs = 0;
    for (size_t i = 1; i < count; ++i) differs |= KeyFrom(entries[i], depth, keyAt) ^ first;
    auto byteOf = [](unsigned __int128 key, size_t at) {
        return static_cast<uint8_t>(key >> (8 * at));
    };
    size_t shared = 0, inKey = keyAt + SortKeySize - depth;
    while (shared < inKey && byteOf(differs, shared) == 0 && byteOf(first, shared) != 0) ++shared;
    return shared;
}

// Whether a's host name comes before b's, both agreeing in their first depth bytes. The sort
// keys (of the bytes from keyAt on) compare as two big-endian words, which agree wherever the
// names do; past the keys, only names longer than them are left to compare.
bool NameBefore(const char* names, const ListEntry& a, const ListEntry& b, size_t depth,
                size_t keyAt) {
    if (depth < keyAt + SortKeySize) {
        uint64_t aHead, aTail, bHead, bTail;
        FieldWords(a.Dos, &aHead, &aTail);
        FieldWords(b.Dos, &bHead, &bTail);
        if (aHead != bHead) return __builtin_bswap64(aHead) < __builtin_bswap64(bHead);
        if (aTail != bTail)
            return __builtin_bswap32(static_cast<uint32_t>(aTail)) <
                   __builtin_bswap32(static_cast<uint32_t>(bTail));
        bool aWhole = a.Flags & NameInSortKey, bWhole = b.Flags & NameInSortKey;
        if (aWhole || bWhole) return aWhole && !bWhole;  // a prefix comes first
        depth = keyAt + SortKeySize;
    }
    return std::strcmp(names + a.HostName + depth, names + b.HostName + depth) < 0;
}

// Moves each entry from `from` to its bucket of the byte at depth in `to`, bucket b beginning
// at next[b]: one pass of plain copies, where chains of swaps in place would wait, swap by
// swap, for the entry each one brings.
void Distribute(const ListEntry* from, ListEntry* to, size_t count, size_t* next, const char* names,
                size_t depth, size_t keyAt) {
    for (size_t i = 0; i < count; ++i) to[next[NameByte(names, from[i], depth, keyAt)]++] = from[i];
}

}  // namespace

// Sorts count entries whose names agree in their first depth bytes, by the bytes from there
// on: a most-significant-byte radix sort between the entries and a scratch block of the same
// size, each pass moving the entries from one to the other, so that no pass copies them back;
// each part ends in the entries' own block. The entries' sort keys hold the bytes of their
// names from keyAt on; past them the keys are filled anew. The largest bucket is sorted by the
// loop, the others by recursion, so recursion stays shallower than log2 of the count. Only the
// buckets from the lowest byte met to the highest are visited: names of digits fill ten of
// the 256.
void SortByHostName(SortPlace place, size_t count, const char* names, size_t depth, size_t keyAt) {
    while (count > SmallCount) {
        if (depth >= keyAt + SortKeySize) {
            RefillSortKeys(place.at, count, names, depth);
            keyAt = depth;
        }
        size_t sizes[256] = {};
        size_t lo = 255, hi = 0;
        for (size_t i = 0; i < count; ++i) {
            uint8_t b = NameByte(names, place.at[i], depth, keyAt);
            ++sizes[b];
            lo = std::min<size_t>(lo, b);
            hi = std::max<size_t>(hi, b);
        }
        if (lo == hi) {
            depth += SharedPrefix(place.at, count, depth, keyAt);  // long names share one
            continue;
        }
        size_t next[256];
        for (size_t b = lo, start = 0; b <= hi; start += sizes[b++]) next[b] = start;
        Distribute(place.at, place.spare, count, next, names, depth, keyAt);
        place = {place.spare, place.at, !place.home};
        // Bucket 0 holds a name that ends here: there is at most one.
        size_t largest = std::max<size_t>(lo, 1);
        for (size_t b = largest + 1; b <= hi; ++b)
            if (sizes[b] > sizes[largest]) largest = b;
        size_t largestStart = 0;
        for (size_t b = lo, start = 0; b <= hi; start += sizes[b++]) {
            if (b == largest) {
                largestStart = start;
            } else if (b > 0 && sizes[b] > 1) {
                SortByHostName(place.Part(start), sizes[b], names, depth + 1, keyAt);
            } else {
                place.Part(start).SendHome(sizes[b]);
            }
        }
        place = place.Part(largestStart);
        count = sizes[largest];
        ++depth;
    }
    std::sort(place.at, place.at + count,
              [names, depth, keyAt](const ListEntry& a, const ListEntry& b) {
                  return NameBefore(names, a, b, depth, keyAt);
              });
    place.SendHome(count);
}

}  // namespace dos
