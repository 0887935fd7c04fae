// The program's one lock type: a recursive Windows critical section, entered through a guard
// that leaves it at the end of the scope.
#pragma once

#include <windows.h>

#include <mutex>
#include <optional>

class ScopedLock;

class CriticalSection {
public:
    CriticalSection() noexcept { InitializeCriticalSection(&section_); }
    ~CriticalSection() { DeleteCriticalSection(&section_); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    [[nodiscard]] ScopedLock Lock();
    // The lock when no other thread holds it now; nothing, without waiting, when one does.
    [[nodiscard]] std::optional<ScopedLock> TryLock();

private:
    friend class ScopedLock;
    CRITICAL_SECTION section_;
};

class ScopedLock {
public:
    explicit ScopedLock(CriticalSection& section) noexcept : section_(&section) {
        EnterCriticalSection(&section_->section_);
    }
    // Takes over a section this thread has just entered.
    ScopedLock(CriticalSection& section, std::adopt_lock_t) noexcept : section_(&section) {}
    ScopedLock(ScopedLock&& other) noexcept : section_(other.section_) { other.section_ = nullptr; }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;
    ScopedLock& operator=(ScopedLock&&) = delete;
    ~ScopedLock() {
        if (section_)
            LeaveCriticalSection(&section_->section_);
    }

private:
    CriticalSection* section_;
};

inline ScopedLock CriticalSection::Lock() {
    return ScopedLock(*this);
}

inline std::optional<ScopedLock> CriticalSection::TryLock() {
    if (!TryEnterCriticalSection(&section_))
        return std::nullopt;
    return std::optional<ScopedLock>(std::in_place, *this, std::adopt_lock);
}
