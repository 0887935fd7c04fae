// A queue of records, oldest first, in one block that wraps around: the tracker's buffers take the
// newest record at the back and drop expired ones from the front many times a second, and neither
// moves the records that stay nor, once the block has grown to the buffer's usual size, allocates.
// The block doubles when full and never shrinks. Not thread-safe: the owner's lock guards it.
#pragma once

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

template <typename T>
class RingBuffer {
    template <typename Ring, typename Value>
    class Cursor {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        Cursor() = default;
        Cursor(Ring* ring, size_t index) : ring_(ring), index_(index) {}
        reference operator*() const { return (*ring_)[index_]; }
        pointer operator->() const { return &(*ring_)[index_]; }
        Cursor& operator++() {
            ++index_;
            return *this;
        }
        Cursor operator++(int) { return {ring_, index_++}; }
        Cursor& operator--() {
            --index_;
            return *this;
        }
        Cursor operator--(int) { return {ring_, index_--}; }
        bool operator==(const Cursor& other) const { return index_ == other.index_; }

    private:
        Ring* ring_ = nullptr;
        size_t index_ = 0;  // from the oldest record
    };

public:
    using value_type = T;
    using iterator = Cursor<RingBuffer, T>;
    using const_iterator = Cursor<const RingBuffer, const T>;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    size_t capacity() const { return slots_.size(); }

    // index 0 is the oldest record.
    T& operator[](size_t index) { return slots_[Slot(index)]; }
    const T& operator[](size_t index) const { return slots_[Slot(index)]; }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }
    T& back() { return (*this)[size_ - 1]; }
    const T& back() const { return (*this)[size_ - 1]; }

    void push_back(const T& record) {
        if (size_ == slots_.size())
            Grow();
        slots_[Slot(size_)] = record;
        ++size_;
    }
    // Drops the count oldest records (all of them when count is larger).
    void pop_front(size_t count = 1) {
        count = count < size_ ? count : size_;
        first_ = size_ == count ? 0 : Slot(count);
        size_ -= count;
    }
    void clear() { pop_front(size_); }

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size_}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

private:
    size_t Slot(size_t index) const {
        size_t slot = first_ + index;
        return slot < slots_.size() ? slot : slot - slots_.size();
    }
    // Unwraps the records into a block twice the size (at least 16 slots).
    void Grow() {
        std::vector<T> larger(slots_.empty() ? 16 : 2 * slots_.size());
        for (size_t i = 0; i < size_; ++i)
            larger[i] = std::move((*this)[i]);
        slots_.swap(larger);
        first_ = 0;
    }

    std::vector<T> slots_;  // every slot holds a record; those outside [first_, first_ + size_) are stale
    size_t first_ = 0;
    size_t size_ = 0;
};
