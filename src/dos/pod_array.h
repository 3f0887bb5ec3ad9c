// A growable array of plain records, for large tables: a directory's names in the runtime,
// the entries of a folder in the panel.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace dos {

// A growable array of plain records in one block of memory. It grows with realloc, which
// for large blocks remaps pages instead of copying them, so reading a huge directory does
// not need twice its memory at any moment.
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
    void Append(const T* items, size_t count) {
        if (count == 0) return;  // an empty array may have no block to copy into
        Reserve(size_ + count);
        std::memcpy(data_ + size_, items, count * sizeof(T));
        size_ += count;
    }
    void Push(const T& item) { Append(&item, 1); }
    void Insert(size_t at, const T& item) {
        Reserve(size_ + 1);
        std::memmove(data_ + at + 1, data_ + at, (size_ - at) * sizeof(T));
        data_[at] = item;
        ++size_;
    }
    void Resize(size_t count, const T& fill) {
        Reserve(count);
        for (size_t i = size_; i < count; ++i) data_[i] = fill;
        size_ = count;
    }
    void ShrinkToFit() { Reallocate(size_); }

  private:
    void Reserve(size_t count) {
        if (count > capacity_) Reallocate(std::max(count, capacity_ * 2 + 64));
    }
    void Reallocate(size_t count) {
        if (count == 0) return;
        void* moved = std::realloc(data_, count * sizeof(T));
        if (!moved) std::abort();  // out of memory, as operator new would end it
        data_ = static_cast<T*>(moved);
        capacity_ = count;
    }
    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace dos
