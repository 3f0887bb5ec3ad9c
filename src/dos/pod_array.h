// A growable array of plain records, for large tables: a directory's names in the runtime,
// the entries of a folder in the panel.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "dos/faults.h"
#include "dos/memory.h"

namespace dos {

// A growable array of plain records in one block of memory. It grows with realloc, which
// for large blocks remaps pages instead of copying them, so reading a huge directory does
// not need twice its memory at any moment.
//
// Growth comes in two forms. The Try forms answer false (errno ENOMEM, the array as it was)
// when the memory cannot be had, for a table whose filling can be given up (a directory's
// read ends as a failed search does); the others end the program for lack of memory
// (memory.h), for a table that must hold what it is given.
template <typename T>
class PodArray {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    PodArray() = default;
    ~PodArray() { std::free(data_); }
    PodArray(const PodArray&) = delete;
    PodArray& operator=(const PodArray&) = delete;

    T* Data() { return data_; }
    const T* Data() const { return data_; }
    size_t Size() const { return size_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }

    [[nodiscard]] bool TryAppend(const T* items, size_t count) {
        if (count == 0) return true;  // an empty array may have no block to copy into
        if (!Reserve(size_ + count)) return false;
        std::memcpy(data_ + size_, items, count * sizeof(T));
        size_ += count;
        return true;
    }
    [[nodiscard]] bool TryPush(const T& item) { return TryAppend(&item, 1); }
    [[nodiscard]] bool TryInsert(size_t at, const T& item) {
        if (!Reserve(size_ + 1)) return false;
        std::memmove(data_ + at + 1, data_ + at, (size_ - at) * sizeof(T));
        data_[at] = item;
        ++size_;
        return true;
    }
    [[nodiscard]] bool TryResize(size_t count, const T& fill) {
        if (!Reserve(count)) return false;
        for (size_t i = size_; i < count; ++i) data_[i] = fill;
        size_ = count;
        return true;
    }

    void Append(const T* items, size_t count) {
        if (!TryAppend(items, count)) EndForLackOfMemory();
    }
    void Push(const T& item) {
        if (!TryPush(item)) EndForLackOfMemory();
    }
    void Resize(size_t count, const T& fill) {
        if (!TryResize(count, fill)) EndForLackOfMemory();
    }
    // Gives back the room past the last record; where the host cannot move the block, it
    // stays as it is.
    void ShrinkToFit() {
        if (size_ == 0 || size_ == capacity_) return;
        if (void* moved = std::realloc(data_, size_ * sizeof(T))) {
            data_ = static_cast<T*>(moved);
            capacity_ = size_;
        }
    }

  private:
    bool Reserve(size_t count) {
        return count <= capacity_ || Reallocate(std::max(count, capacity_ * 2 + 64));
    }
    bool Reallocate(size_t count) {
        void* moved = faults::AllocationFails() ? nullptr : std::realloc(data_, count * sizeof(T));
        if (!moved) {
            errno = ENOMEM;
            return false;
        }
        data_ = static_cast<T*>(moved);
        capacity_ = count;
        return true;
    }
    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace dos
