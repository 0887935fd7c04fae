// The program's wide-character string: a small value type with room for 31 characters inside the
// object and a heap block beyond that. Freed heap blocks go to a small lock-free cache, so the many
// short-lived longer strings built on GUI threads and in tracker callbacks rarely touch the heap.
//
// Allocation failure never throws: the operation that needed the room leaves the string unchanged,
// and a new string (a copy, a piece, a conversion) stays empty. Null text pointers count as the
// empty text everywhere. A string is not shared between threads without its owner's lock.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <type_traits>

class StringA;
template <typename S, typename Char>
struct StringStorage;

class StringW {
public:
    StringW() noexcept { inline_[0] = L'\0'; }
    // A literal copy: a "%" has no special meaning here.
    StringW(const wchar_t* text) noexcept;
    // printf-style formatting; wide text arguments take "%ls". Strings are passed as CStr().
    // clang-format 14 breaks this requires-clause across the signature.
    // clang-format off
    template <typename... Args>
        requires(sizeof...(Args) > 0)
    StringW(const wchar_t* fmt, Args... args) noexcept : StringW() {
        static_assert((std::is_scalar_v<Args> && ...), "format arguments are numbers and pointers: pass CStr()");
        Format(fmt, args...);
    }
    // clang-format on
    // From the ANSI code page; empty when the text cannot be converted.
    explicit StringW(const StringA& narrow) noexcept;
    StringW(const StringW& other) noexcept;
    StringW(StringW&& other) noexcept;
    ~StringW();

    StringW& operator=(const StringW& other) noexcept;
    StringW& operator=(StringW&& other) noexcept;

    void Assign(const wchar_t* text) noexcept;
    void Assign(const wchar_t* p, unsigned count) noexcept;
    // Replaces the contents by the formatted text; a format that yields nothing leaves them as they were.
    void FormatV(const wchar_t* fmt, va_list args) noexcept;

    StringW& Append(const wchar_t* text) noexcept;
    StringW& Append(const wchar_t* p, unsigned count) noexcept;
    StringW& Append(const StringW& other) noexcept;
    StringW& Append(wchar_t ch) noexcept;
    StringW& operator+=(const wchar_t* text) noexcept { return Append(text); }
    StringW& operator+=(const StringW& other) noexcept { return Append(other); }
    StringW& operator+=(wchar_t ch) noexcept { return Append(ch); }
    StringW operator+(const wchar_t* text) const;
    StringW operator+(const StringW& other) const;

    const wchar_t* CStr() const noexcept { return capacity_ ? heap_ : inline_; }
    // Size in bytes of the heap block; 0 while the text lives inside the object.
    uint32_t Capacity() const noexcept { return capacity_; }
    // Room for chars characters plus the NUL; false when that much memory cannot be had.
    bool Reserve(unsigned chars) noexcept;

    // Code-unit equality; a null text equals the empty string.
    bool operator==(const StringW& other) const noexcept;
    bool operator==(const wchar_t* text) const noexcept;
    bool operator!=(const StringW& other) const noexcept { return !(*this == other); }
    bool operator!=(const wchar_t* text) const noexcept { return !(*this == text); }
    // The order of wcscmp: unsigned code units, a proper prefix first. The key order of maps.
    bool operator<(const StringW& other) const noexcept;

    // start clamped to the length, count to what remains after it.
    StringW Mid(unsigned start, unsigned count) const;
    void EraseFront(unsigned count) noexcept;
    // Empties the text and keeps the buffer.
    void Clear() noexcept;
    // Removes and returns the text before the first separator (the separator is removed too). No
    // separator: returns everything and leaves this empty. An empty separator returns empty and
    // changes nothing.
    StringW SplitHead(const StringW& separator);
    // Every non-overlapping occurrence of find, left to right, replaced by with.
    StringW Replace(const wchar_t* find, const wchar_t* with) const;
    StringW ToUpper() const;
    // Only the blank (U+0020) is trimmed.
    StringW TrimLeft() const;
    StringW TrimRight() const;
    StringW Trim() const;
    // ";" becomes "\;" (profile lists are ";"-separated); Unescape drops each "\" and keeps the
    // character after it literally.
    StringW Escape() const;
    StringW Unescape() const;
    // Every character outside 32..126 becomes "x" and its lower-case hexadecimal code, for log lines.
    StringW EscapeNonPrintable() const;
    // Every character but A-Z, a-z, 0-9, "_" and ";" becomes "%" and its hexadecimal code.
    StringW UrlEncode() const;

    // The freed-block cache of wide strings.
    static void ReleaseBlock(void* block, uint32_t capacity) noexcept;
    static void* TakeCachedBlock(unsigned minBytes) noexcept;
    static void FlushBlockCache() noexcept;

private:
    template <typename S, typename Char>
    friend struct StringStorage;
    using Store = StringStorage<StringW, wchar_t>;
    class Builder;

    void Format(const wchar_t* fmt, ...) noexcept;

    uint32_t capacity_ = 0;

public:
    // Number of characters, without the terminating NUL. Read directly; changed only by the string.
    uint32_t length = 0;

private:
    union {
        wchar_t* heap_;
        wchar_t inline_[32];
    };
};

static_assert(sizeof(StringW) == 4 + 4 + 32 * sizeof(wchar_t), "capacity, length, then 32 inline characters");
