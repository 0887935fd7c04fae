/*
 * Adds to the shared storage templates what only 8-bit strings need: conversion from UTF-16,
 * printf formatting and signed LEB128 output. Text starts in the inline bytes and moves to a heap
 * block when it outgrows them; the destructor and move assignment hand that block to a cache
 * shared by all narrow strings. Most operations report no error, so a caller sees a failed
 * allocation only as unchanged text.
 */
#include "core/StringA.h"

#include <windows.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/StringStorage.h"
#include "core/StringW.h"

namespace {

// The cached blocks are freed when the process ends normally.
[[maybe_unused]] const int kNarrowFlushRegistered = (atexit(&StringA::FlushBlockCache), 0);

size_t NarrowTextLength(const char* text) {
    return text ? strlen(text) : 0;
}

}  // namespace

StringA::StringA(const char* text) noexcept : StringA() {
    Store::Assign(*this, text, NarrowTextLength(text));
}

StringA::StringA(const StringW& wide) noexcept : StringA() {
    // The API takes an int length and fails on zero, so both cases end here with an empty string.
    if (wide.length == 0 || wide.length > INT_MAX)
        return;
    // The first call only measures, since one UTF-16 unit may need several bytes. With an explicit
    // length no NUL is counted or written, hence the one added below.
    const int count =
        WideCharToMultiByte(CP_ACP, 0, wide.CStr(), static_cast<int>(wide.length), nullptr, 0, nullptr, nullptr);
    if (count <= 0 || !Reserve(static_cast<unsigned>(count)))
        return;
    char* data = Store::Data(*this);
    const int written =
        WideCharToMultiByte(CP_ACP, 0, wide.CStr(), static_cast<int>(wide.length), data, count, nullptr, nullptr);
    if (written <= 0)
        return;
    length = static_cast<uint32_t>(written);
    data[length] = '\0';
}

StringA::StringA(const StringA& other) noexcept : StringA() {
    Store::Assign(*this, other.CStr(), other.length);
}

StringA::StringA(StringA&& other) noexcept {
    Store::MoveFrom(*this, other);
}

StringA::~StringA() {
    Store::Release(*this);
}

StringA& StringA::operator=(const StringA& other) noexcept {
    if (this != &other)
        Store::Assign(*this, other.CStr(), other.length);
    return *this;
}

StringA& StringA::operator=(StringA&& other) noexcept {
    if (this != &other) {
        // MoveFrom overwrites the heap pointer, so this string's own block must go back to the
        // cache first.
        Store::Release(*this);
        Store::MoveFrom(*this, other);
    }
    return *this;
}

void StringA::Assign(const char* text) noexcept {
    Store::Assign(*this, text, NarrowTextLength(text));
}

void StringA::Assign(const char* p, unsigned count) noexcept {
    Store::Assign(*this, p, count);
}

void StringA::Format(const char* fmt, ...) noexcept {
    va_list args;
    va_start(args, fmt);
    FormatV(fmt, args);
    va_end(args);
}

void StringA::FormatV(const char* fmt, va_list args) noexcept {
    if (!fmt)
        return;
    // Measuring consumes a va_list, so it runs on a copy and args stays usable for the real pass.
    va_list measureArgs;
    va_copy(measureArgs, args);
    const int count = _vscprintf(fmt, measureArgs);
    va_end(measureArgs);
    if (count <= 0)
        return;
    // Formatted into a string of its own, so an argument that points into this text stays valid.
    StringA result;
    if (!result.Reserve(static_cast<unsigned>(count)))
        return;
    const int written = vsprintf_s(Store::Data(result), static_cast<size_t>(count) + 1, fmt, args);
    if (written < 0)
        return;
    result.length = static_cast<uint32_t>(written);
    *this = std::move(result);
}

StringA& StringA::Append(const char* text) noexcept {
    Store::Append(*this, text, NarrowTextLength(text));
    return *this;
}

StringA& StringA::Append(const char* p, unsigned count) noexcept {
    Store::Append(*this, p, count);
    return *this;
}

void StringA::AppendSleb128(const int32_t& value) noexcept {
    // Widening keeps the value: int32_t -1 becomes the single byte 7F, while uint32_t 0xFFFFFFFF
    // becomes FF FF FF FF 0F.
    AppendSleb128Value(value);
}

void StringA::AppendSleb128(const uint32_t& value) noexcept {
    AppendSleb128Value(value);
}

void StringA::AppendSleb128(const int64_t& value) noexcept {
    AppendSleb128Value(value);
}

void StringA::AppendSleb128Value(int64_t value) noexcept {
    char bytes[10];  // ceil(64 / 7)
    unsigned count = 0;
    for (;;) {
        uint8_t byte = value & 0x7F;
        value >>= 7;  // arithmetic: the sign spreads into the groups still to come
        // Stops once the rest is pure sign and bit 6 agrees with it. For -65 the first group is 3F
        // with -1 left; bit 6 is clear, so BF is written and 7F follows.
        const bool last = (value == 0 && !(byte & 0x40)) || (value == -1 && (byte & 0x40));
        if (!last)
            byte |= 0x80;
        bytes[count++] = static_cast<char>(byte);
        if (last)
            break;
    }
    Store::Append(*this, bytes, count);
}

bool StringA::Reserve(unsigned bytes) noexcept {
    // May move the text, which invalidates earlier CStr() and Storage() pointers. 31 bytes stay
    // inline; 32 ask for a 64-byte block.
    return Store::Reserve(*this, bytes);
}

bool StringA::SetLength(unsigned bytes) noexcept {
    // Never grows the storage: inline, 31 is accepted and 32 refused.
    if (bytes >= StorageBytes())
        return false;
    length = bytes;
    Storage()[bytes] = '\0';
    return true;
}

StringA StringA::Mid(unsigned start, unsigned count) const {
    return Store::Mid(*this, start, count);
}

void StringA::EraseFront(unsigned count) noexcept {
    Store::EraseFront(*this, count);
}

void StringA::Clear() noexcept {
    Store::Clear(*this);
}

StringA StringA::SplitHead(const StringA& separator) {
    return Store::SplitHead(*this, separator);
}

void StringA::ReleaseBlock(void* block, uint32_t capacity) noexcept {
    // The capacity must be the block's true size, because a later Take relies on it.
    Store::Cache::Release(block, capacity);
}

void* StringA::TakeCachedBlock(unsigned minBytes) noexcept {
    return Store::Cache::Take(minBytes);
}

void StringA::FlushBlockCache() noexcept {
    Store::Cache::Flush();
}
