#include "core/StringW.h"

#include <windows.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <utility>

#include "core/StringA.h"
#include "core/StringStorage.h"

namespace {

// The cached blocks are freed when the process ends normally.
[[maybe_unused]] const int kFlushRegistered = (atexit(&StringW::FlushBlockCache), 0);

size_t TextLength(const wchar_t* text) {
    return text ? wcslen(text) : 0;
}

}  // namespace

// Builds a new string piece by piece; a piece that cannot be added makes the whole result empty,
// so a transformation never returns a truncated text.
class StringW::Builder {
public:
    void Put(wchar_t ch) { Put(&ch, 1); }
    void Put(const wchar_t* p, size_t count) { ok_ = ok_ && Store::Append(text_, p, count); }
    // prefix, then value in lower-case hexadecimal without leading zeros (printf "%x").
    void PutHex(wchar_t prefix, unsigned value) {
        wchar_t digits[1 + 2 * sizeof value];
        wchar_t* first = digits + std::size(digits);
        do {
            *--first = L"0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value);
        *--first = prefix;
        Put(first, static_cast<size_t>(digits + std::size(digits) - first));
    }
    StringW Take() { return ok_ ? std::move(text_) : StringW(); }

private:
    StringW text_;
    bool ok_ = true;
};

StringW::StringW(const wchar_t* text) noexcept : StringW() {
    Store::Assign(*this, text, TextLength(text));
}

StringW::StringW(const StringA& narrow) noexcept : StringW() {
    if (narrow.length == 0 || narrow.length > INT_MAX)
        return;
    const int count = MultiByteToWideChar(CP_ACP, 0, narrow.CStr(), static_cast<int>(narrow.length), nullptr, 0);
    if (count <= 0 || !Reserve(static_cast<unsigned>(count)))
        return;
    wchar_t* data = Store::Data(*this);
    const int written = MultiByteToWideChar(CP_ACP, 0, narrow.CStr(), static_cast<int>(narrow.length), data, count);
    if (written <= 0)
        return;
    length = static_cast<uint32_t>(written);
    data[length] = L'\0';
}

StringW::StringW(const StringW& other) noexcept : StringW() {
    Store::Assign(*this, other.CStr(), other.length);
}

StringW::StringW(StringW&& other) noexcept {
    Store::MoveFrom(*this, other);
}

StringW::~StringW() {
    Store::Release(*this);
}

StringW& StringW::operator=(const StringW& other) noexcept {
    if (this != &other)
        Store::Assign(*this, other.CStr(), other.length);
    return *this;
}

StringW& StringW::operator=(StringW&& other) noexcept {
    if (this != &other) {
        Store::Release(*this);
        Store::MoveFrom(*this, other);
    }
    return *this;
}

void StringW::Assign(const wchar_t* text) noexcept {
    Store::Assign(*this, text, TextLength(text));
}

void StringW::Assign(const wchar_t* p, unsigned count) noexcept {
    Store::Assign(*this, p, count);
}

void StringW::Format(const wchar_t* fmt, ...) noexcept {
    va_list args;
    va_start(args, fmt);
    FormatV(fmt, args);
    va_end(args);
}

void StringW::FormatV(const wchar_t* fmt, va_list args) noexcept {
    if (!fmt)
        return;
    va_list measureArgs;
    va_copy(measureArgs, args);
    const int count = _vscwprintf(fmt, measureArgs);
    va_end(measureArgs);
    if (count <= 0)
        return;
    // Formatted into a string of its own, so an argument that points into this text stays valid.
    StringW result;
    if (!result.Reserve(static_cast<unsigned>(count)))
        return;
    wchar_t* data = Store::Data(result);
    const int written = vswprintf_s(data, static_cast<size_t>(count) + 1, fmt, args);
    if (written < 0)
        return;
    result.length = static_cast<uint32_t>(written);
    *this = std::move(result);
}

StringW& StringW::Append(const wchar_t* text) noexcept {
    Store::Append(*this, text, TextLength(text));
    return *this;
}

StringW& StringW::Append(const wchar_t* p, unsigned count) noexcept {
    Store::Append(*this, p, count);
    return *this;
}

StringW& StringW::Append(const StringW& other) noexcept {
    Store::Append(*this, other.CStr(), other.length);
    return *this;
}

StringW& StringW::Append(wchar_t ch) noexcept {
    Store::Append(*this, &ch, 1);
    return *this;
}

StringW StringW::operator+(const wchar_t* text) const {
    Builder sum;
    sum.Put(CStr(), length);
    sum.Put(text, TextLength(text));
    return sum.Take();
}

StringW StringW::operator+(const StringW& other) const {
    Builder sum;
    sum.Put(CStr(), length);
    sum.Put(other.CStr(), other.length);
    return sum.Take();
}

bool StringW::Reserve(unsigned chars) noexcept {
    return Store::Reserve(*this, chars);
}

bool StringW::operator==(const StringW& other) const noexcept {
    return Store::ViewOf(*this) == Store::ViewOf(other);
}

bool StringW::operator==(const wchar_t* text) const noexcept {
    return Store::ViewOf(*this) == Store::View(text ? text : L"");
}

bool StringW::operator<(const StringW& other) const noexcept {
    // wchar_t is an unsigned 16-bit unit here, so this is the order of wcscmp.
    return Store::ViewOf(*this) < Store::ViewOf(other);
}

StringW StringW::Mid(unsigned start, unsigned count) const {
    return Store::Mid(*this, start, count);
}

void StringW::EraseFront(unsigned count) noexcept {
    Store::EraseFront(*this, count);
}

void StringW::Clear() noexcept {
    Store::Clear(*this);
}

StringW StringW::SplitHead(const StringW& separator) {
    return Store::SplitHead(*this, separator);
}

StringW StringW::Replace(const wchar_t* find, const wchar_t* with) const {
    const size_t findLength = TextLength(find);
    if (findLength == 0)
        return *this;
    const size_t withLength = TextLength(with);
    const wchar_t* text = CStr();
    Builder result;
    for (size_t i = 0; i < length;) {
        if (length - i >= findLength && wmemcmp(text + i, find, findLength) == 0) {
            result.Put(with, withLength);
            i += findLength;
        } else {
            result.Put(text[i++]);
        }
    }
    return result.Take();
}

StringW StringW::ToUpper() const {
    StringW upper(*this);
    if (upper.length != length)
        return StringW();
    wchar_t* data = Store::Data(upper);
    for (uint32_t i = 0; i < length; ++i) {
        // The single-character form of CharUpperW: the character in the low word, the result likewise.
        const auto result = reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(ULONG_PTR(data[i]))));
        data[i] = static_cast<wchar_t>(LOWORD(result));
    }
    return upper;
}

StringW StringW::TrimLeft() const {
    uint32_t start = 0;
    while (start < length && CStr()[start] == L' ')
        ++start;
    return Mid(start, length - start);
}

StringW StringW::TrimRight() const {
    uint32_t end = length;
    while (end > 0 && CStr()[end - 1] == L' ')
        --end;
    return Mid(0, end);
}

StringW StringW::Trim() const {
    return TrimLeft().TrimRight();
}

StringW StringW::Escape() const {
    Builder result;
    for (const wchar_t* p = CStr(); p != CStr() + length; ++p) {
        if (*p == L';')
            result.Put(L'\\');
        result.Put(*p);
    }
    return result.Take();
}

StringW StringW::Unescape() const {
    Builder result;
    for (const wchar_t* p = CStr(); p != CStr() + length; ++p) {
        if (*p == L'\\' && ++p == CStr() + length)
            break;
        result.Put(*p);
    }
    return result.Take();
}

StringW StringW::EscapeNonPrintable() const {
    Builder result;
    for (const wchar_t* p = CStr(); p != CStr() + length; ++p) {
        if (*p < 32 || *p > 126)
            result.PutHex(L'x', *p);
        else
            result.Put(*p);
    }
    return result.Take();
}

StringW StringW::UrlEncode() const {
    // The code is written unpadded ("%%%x"), although that is ambiguous: U+00E9 followed by "1"
    // gives "%e91", as U+0E91 alone does. The encoded text is only a key (the tracker server's name
    // of a stored calibration), never decoded, and earlier installations have stored their
    // calibrations under unpadded names: padding would make every calibration of a profile whose
    // name holds such a character unreachable. Two profile names that collide this way are far
    // less likely than such a name, so the encoding stays as it has always been.
    Builder result;
    for (const wchar_t* p = CStr(); p != CStr() + length; ++p) {
        const wchar_t ch = *p;
        const bool plain = (ch >= L'A' && ch <= L'Z') || (ch >= L'a' && ch <= L'z') || (ch >= L'0' && ch <= L'9') ||
                           ch == L'_' || ch == L';';
        if (plain)
            result.Put(ch);
        else
            result.PutHex(L'%', ch);
    }
    return result.Take();
}

void StringW::ReleaseBlock(void* block, uint32_t capacity) noexcept {
    Store::Cache::Release(block, capacity);
}

void* StringW::TakeCachedBlock(unsigned minBytes) noexcept {
    return Store::Cache::Take(minBytes);
}

void StringW::FlushBlockCache() noexcept {
    Store::Cache::Flush();
}
