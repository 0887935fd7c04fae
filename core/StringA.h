// The narrow twin of StringW: 8-bit text in the ANSI code page, and a growable byte buffer (usage
// records, pipe and socket buffers, HTTP lines). It may hold any bytes, NUL included; its length
// is authoritative and a NUL always follows the last byte. Up to 31 bytes live inside the object.
// Same failure rules as StringW: an operation that cannot get memory leaves the string unchanged.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <type_traits>

class StringW;
template <typename S, typename Char>
struct StringStorage;

class StringA {
public:
    StringA() noexcept { inline_[0] = '\0'; }
    StringA(const char* text) noexcept;
    // printf-style formatting; wide text arguments take "%ls". Strings are passed as CStr().
    // clang-format 14 breaks this requires-clause across the signature.
    // clang-format off
    template <typename... Args>
        requires(sizeof...(Args) > 0)
    StringA(const char* fmt, Args... args) noexcept : StringA() {
        static_assert((std::is_scalar_v<Args> && ...), "format arguments are numbers and pointers: pass CStr()");
        Format(fmt, args...);
    }
    // clang-format on
    // To the ANSI code page; empty when the text cannot be converted.
    explicit StringA(const StringW& wide) noexcept;
    StringA(const StringA& other) noexcept;
    StringA(StringA&& other) noexcept;
    ~StringA();

    StringA& operator=(const StringA& other) noexcept;
    StringA& operator=(StringA&& other) noexcept;

    void Assign(const char* text) noexcept;
    // count bytes, which may include NUL bytes.
    void Assign(const char* p, unsigned count) noexcept;
    void FormatV(const char* fmt, va_list args) noexcept;

    StringA& Append(const char* text) noexcept;
    StringA& Append(const char* p, unsigned count) noexcept;
    // Signed LEB128 (DWARF): 7 bits a byte, lowest group first, bit 7 on every byte but the last,
    // bit 6 of the last is the sign. A u32 is encoded as a non-negative number (64 -> C0 00).
    // The bytes of a value go in whole or not at all.
    void AppendSleb128(const int32_t& value) noexcept;
    void AppendSleb128(const uint32_t& value) noexcept;
    void AppendSleb128(const int64_t& value) noexcept;

    const char* CStr() const noexcept { return capacity_ ? heap_ : inline_; }
    // Size in bytes of the heap block; 0 while the bytes live inside the object.
    uint32_t Capacity() const noexcept { return capacity_; }
    bool Reserve(unsigned bytes) noexcept;

    // For reading straight into the buffer (overlapped pipe reads): the storage, its size in bytes
    // (32 while inline) and the length of what was written there, which must leave room for the NUL.
    char* Storage() noexcept { return capacity_ ? heap_ : inline_; }
    uint32_t StorageBytes() const noexcept { return capacity_ ? capacity_ : sizeof inline_; }
    bool SetLength(unsigned bytes) noexcept;

    // The first count bytes from start (both clamped).
    StringA Mid(unsigned start, unsigned count) const;
    void EraseFront(unsigned count) noexcept;
    void Clear() noexcept;
    // Removes and returns the bytes before the first separator (cuts CRLF-terminated lines from a
    // receive buffer); the rules of StringW::SplitHead.
    StringA SplitHead(const StringA& separator);

    // The freed-block cache of narrow strings.
    static void ReleaseBlock(void* block, uint32_t capacity) noexcept;
    static void* TakeCachedBlock(unsigned minBytes) noexcept;
    static void FlushBlockCache() noexcept;

private:
    template <typename S, typename Char>
    friend struct StringStorage;
    using Store = StringStorage<StringA, char>;

    void Format(const char* fmt, ...) noexcept;
    void AppendSleb128Value(int64_t value) noexcept;

    uint32_t capacity_ = 0;

public:
    // Number of bytes, without the terminating NUL. Read directly; changed only by the string.
    uint32_t length = 0;

private:
    union {
        char* heap_;
        char inline_[32];
    };
};

static_assert(sizeof(StringA) == 4 + 4 + 32, "capacity, length, then 32 inline bytes");
