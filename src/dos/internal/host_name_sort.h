// The sort of a read's entries into the host byte order of their names, and the room it works
// in. The sort itself is in host_name_sort.cpp. Not for the shell.
#pragma once

#ifndef QUORVEL_DOS_INTERNAL
#error "a header of the runtime's own: the shell uses the runtime's public headers"
#endif

#include <sys/mman.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dos/faults.h"
#include "dos/internal/listing.h"

namespace dos {

// While a read is sorted, an entry's Dos holds the first bytes of its host name, NUL padded,
// and this bit of its Flags tells that they are the whole name.
constexpr size_t SortKeySize = FieldNameSize;
constexpr uint8_t NameInSortKey = 0x20;

// Up to this many entries are sorted by comparing names.
constexpr size_t SmallCount = 16;

// Room for a read's entries while they are sorted. A large one is mapped apart from the heap
// so that it goes back to the host whole once the sort is done; a small one comes from the
// heap, whose memory is used again and again. Where the host has no memory to give, Data()
// is null (errno ENOMEM) and the read fails.
class SortScratch {
  public:
    explicit SortScratch(size_t count) : bytes_(count * sizeof(ListEntry)) {
        if (count <= SmallCount) return;
        if (faults::AllocationFails()) {
            errno = ENOMEM;
            return;
        }
        if (bytes_ < MappedBytes) {
            data_ = static_cast<ListEntry*>(std::malloc(bytes_));
            if (!data_) errno = ENOMEM;
            return;
        }
        void* block =
            mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block != MAP_FAILED) data_ = static_cast<ListEntry*>(block);
        mapped_ = data_ != nullptr;
    }
    ~SortScratch() {
        if (mapped_) {
            munmap(data_, bytes_);
        } else {
            std::free(data_);
        }
    }
    SortScratch(const SortScratch&) = delete;
    SortScratch& operator=(const SortScratch&) = delete;
    // Whether there is the room the sort needs (a few entries need none).
    bool Ready(size_t count) const { return count <= SmallCount || data_; }
    ListEntry* Data() const { return data_; }

  private:
    static constexpr size_t MappedBytes = 64 << 10;  // below the size malloc maps itself
    size_t bytes_;
    ListEntry* data_ = nullptr;
    bool mapped_ = false;
};

// Where a sort's entries lie: at `at`, with `spare` the same room in the other block, and
// whether `at` is the block they are to end in.
struct SortPlace {
    ListEntry* at;
    ListEntry* spare;
    bool home;
    SortPlace Part(size_t start) const { return {at + start, spare + start, home}; }
    // Puts count entries from `at` on where they are to end.
    void SendHome(size_t count) const {
        if (!home) std::memcpy(spare, at, count * sizeof(ListEntry));
    }
};

// Sorts a read's entries whose names agree in their first depth bytes (0 for a whole read),
// at place.at with place.spare as scratch, into the block that place calls home.
void SortByHostName(SortPlace place, size_t count, const char* names, size_t depth, size_t keyAt);

}  // namespace dos
