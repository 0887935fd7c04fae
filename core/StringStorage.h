// Storage machinery shared by StringW and StringA, written once over the character type: the
// lock-free cache of freed heap blocks, the growth rule and the operations that only move code
// units around. Internal to the two string types; nothing else includes it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

// Ten slots per character type, each null or a freed heap block of that string type. While a block
// sits in a slot its first u32 holds its capacity in bytes. Slots change only by compare-exchange,
// so any thread may release or take a block without a lock.
template <typename Char>
class StringBlockCache {
public:
    static constexpr int kSlots = 10;

    static void Release(void* block, uint32_t capacity) noexcept {
        if (capacity < sizeof(uint32_t)) {
            free(block);
            return;
        }
        std::memcpy(block, &capacity, sizeof capacity);
        for (auto& slot : slots_) {
            void* empty = nullptr;
            if (slot.compare_exchange_strong(empty, block, std::memory_order_release, std::memory_order_relaxed))
                return;
        }
        free(block);
    }

    // A cached block of at least minBytes (its capacity is StoredCapacity), or null.
    static void* Take(uint32_t minBytes) noexcept {
        for (auto& slot : slots_) {
            void* block = slot.load(std::memory_order_relaxed);
            if (!block ||
                !slot.compare_exchange_strong(block, nullptr, std::memory_order_acquire, std::memory_order_relaxed))
                continue;
            if (StoredCapacity(block) >= minBytes)
                return block;
            void* empty = nullptr;
            if (!slot.compare_exchange_strong(empty, block, std::memory_order_release, std::memory_order_relaxed))
                free(block);
        }
        return nullptr;
    }

    static uint32_t StoredCapacity(const void* block) noexcept {
        uint32_t capacity;
        std::memcpy(&capacity, block, sizeof capacity);
        return capacity;
    }

    static void Flush() noexcept {
        for (auto& slot : slots_) {
            void* block = slot.load(std::memory_order_relaxed);
            if (block &&
                slot.compare_exchange_strong(block, nullptr, std::memory_order_acquire, std::memory_order_relaxed))
                free(block);
        }
    }

private:
    static inline constinit std::atomic<void*> slots_[kSlots]{};
};

// Operations on the raw fields of a string type S (StringW or StringA, which befriend this):
// capacity_ (heap block size in bytes, 0 = inline), length, and the union of heap_ and inline_.
// Every operation keeps the text NUL-terminated and leaves the string unchanged when it cannot
// get the room it needs.
template <typename S, typename Char>
struct StringStorage {
    using Cache = StringBlockCache<Char>;
    using View = std::basic_string_view<Char>;
    static constexpr uint64_t kInlineBytes = sizeof(S::inline_);

    static Char* Data(S& s) noexcept { return s.capacity_ ? s.heap_ : s.inline_; }
    static const Char* Data(const S& s) noexcept { return s.capacity_ ? s.heap_ : s.inline_; }
    static View ViewOf(const S& s) noexcept { return View(Data(s), s.length); }

    // Room for units code units plus the NUL. The arithmetic is 64-bit, so a request from outside
    // input that would wrap a 32-bit size fails instead of allocating a too-small block.
    static bool Reserve(S& s, uint64_t units) noexcept {
        if (units > UINT32_MAX)
            return false;
        const uint64_t bytes = units * sizeof(Char);
        if (s.capacity_ == 0 ? bytes < kInlineBytes : units + 1 <= s.capacity_ / sizeof(Char))
            return true;
        // The next multiple of the inline size above bytes + 1: 32 wide characters take 128 bytes.
        const uint64_t capacity = ((bytes + 1) / kInlineBytes + 1) * kInlineBytes;
        if (capacity > UINT32_MAX || capacity > SIZE_MAX)
            return false;

        if (s.capacity_ != 0) {
            void* grown = realloc(s.heap_, static_cast<size_t>(capacity));
            if (!grown)
                return false;
            s.heap_ = static_cast<Char*>(grown);
            s.capacity_ = static_cast<uint32_t>(capacity);
            return true;
        }
        uint32_t blockCapacity = static_cast<uint32_t>(capacity);
        void* block = Cache::Take(blockCapacity);
        if (block)
            blockCapacity = Cache::StoredCapacity(block);
        else if (!(block = malloc(static_cast<size_t>(capacity))))
            return false;
        std::memcpy(block, s.inline_, kInlineBytes);
        s.heap_ = static_cast<Char*>(block);
        s.capacity_ = blockCapacity;
        return true;
    }

    static void Clear(S& s) noexcept {
        s.length = 0;
        Data(s)[0] = Char();
    }

    static bool Assign(S& s, const Char* p, size_t count) noexcept {
        if (!p || count == 0) {
            Clear(s);
            return true;
        }
        // A piece of this string's own text never needs more room than the text has, so p stays valid.
        if (!Reserve(s, count))
            return false;
        Char* data = Data(s);
        std::memmove(data, p, count * sizeof(Char));
        data[count] = Char();
        s.length = static_cast<uint32_t>(count);
        return true;
    }

    static bool Append(S& s, const Char* p, size_t count) noexcept {
        if (!p || count == 0)
            return true;
        // Appending a piece of the string to itself: the block may move while growing.
        const auto start = reinterpret_cast<uintptr_t>(Data(s));
        const auto source = reinterpret_cast<uintptr_t>(p);
        const bool ownText = source >= start && source <= start + s.length * sizeof(Char);
        const size_t offset = (source - start) / sizeof(Char);
        if (!Reserve(s, uint64_t(s.length) + count))
            return false;
        Char* data = Data(s);
        if (ownText)
            p = data + offset;
        std::memmove(data + s.length, p, count * sizeof(Char));
        s.length += static_cast<uint32_t>(count);
        data[s.length] = Char();
        return true;
    }

    static void EraseFront(S& s, unsigned count) noexcept {
        count = std::min(count, s.length);
        Char* data = Data(s);
        std::memmove(data, data + count, (s.length - count + 1) * sizeof(Char));
        s.length -= count;
    }

    static S Mid(const S& s, unsigned start, unsigned count) {
        start = std::min(start, s.length);
        count = std::min(count, s.length - start);
        S piece;
        Assign(piece, Data(s) + start, count);
        return piece;
    }

    // The text before the first separator, removed from s together with the separator. The search
    // runs over the whole length, so a NUL in a byte buffer does not hide the lines after it.
    static S SplitHead(S& s, const S& separator) {
        S head;
        if (separator.length == 0)
            return head;
        const size_t found = ViewOf(s).find(ViewOf(separator));
        const size_t headLength = found == View::npos ? s.length : found;
        if (!Assign(head, Data(s), headLength))
            return head;
        if (found == View::npos)
            Clear(s);
        else
            EraseFront(s, static_cast<unsigned>(found + separator.length));
        return head;
    }

    static void Release(S& s) noexcept {
        if (s.capacity_)
            Cache::Release(s.heap_, s.capacity_);
        s.capacity_ = 0;
        s.length = 0;
        s.inline_[0] = Char();
    }

    // Takes from's heap block (or copies its inline text); from is left empty and inline.
    // to must own no block.
    static void MoveFrom(S& to, S& from) noexcept {
        to.capacity_ = from.capacity_;
        to.length = from.length;
        if (from.capacity_)
            to.heap_ = from.heap_;
        else
            std::memcpy(to.inline_, from.inline_, (from.length + 1) * sizeof(Char));
        from.capacity_ = 0;
        from.length = 0;
        from.inline_[0] = Char();
    }
};
