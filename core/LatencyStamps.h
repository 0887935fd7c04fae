// Latency stamps, for the latency benchmark only: the performance counter at two moments of the gaze
// path, the tracker library calling its sample callback and cursor injection calling SendInput for
// a move. The benchmark creates a section of shared memory and names it in the environment variable
// TESSIVO_LATENCY_STAMPS of the process it starts; each recorder appends to that section's ring of
// its kind. Without the variable nothing is opened and Record costs one test of a pointer.
//
// The test build of the program also counts its heap allocations (operator new) in the section,
// so the benchmark can tell how many each sample costs; the delivered program has no such hook.
//
// Header-only, because the stand-in tracker library, which links none of the program's libraries,
// records its stamps here too; every module of a process opens its own view of the same section.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/UniqueHandle.h"

namespace latency {

inline constexpr wchar_t kStampsVariable[] = L"TESSIVO_LATENCY_STAMPS";
// 65536 stamps are over four minutes of samples at 250 Hz.
inline constexpr uint32_t kRingCapacity = 1u << 16;

enum StampKind : uint32_t {
    SampleCallback = 0,  // the tracker library is about to call the sample callback
    MoveInjected = 1,    // cursor injection is about to call SendInput for a move
    kStampKinds = 2,
};

struct StampRing {
    std::atomic<uint32_t> count;    // stamps ever recorded; the newest kRingCapacity are kept
    int64_t stamps[kRingCapacity];  // performance-counter values, at count % kRingCapacity
};

// The layout of the section, zero-filled when created.
struct StampSection {
    StampRing rings[kStampKinds];
    std::atomic<uint64_t> allocations;  // operator new calls of the program's test build
};

// The same layout in every module and in the benchmark, whatever their bitness.
static_assert(std::atomic<uint32_t>::is_always_lock_free);
static_assert(std::atomic<uint64_t>::is_always_lock_free);
static_assert(sizeof(StampRing) == 8 + 8 * kRingCapacity);
static_assert(offsetof(StampSection, allocations) == kStampKinds * sizeof(StampRing));

namespace detail {

// The section named by the environment, mapped for the rest of the process's life (a library
// thread may record until the process ends), or null.
inline StampSection* OpenNamedSection() {
    wchar_t name[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(kStampsVariable, name, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    UniqueKernelHandle mapping(OpenFileMappingW(FILE_MAP_WRITE, FALSE, name));
    if (!mapping)
        return nullptr;
    // The view keeps the section alive after the handle closes.
    return static_cast<StampSection*>(MapViewOfFile(mapping.Get(), FILE_MAP_WRITE, 0, 0, sizeof(StampSection)));
}

inline StampSection* Section() {
    static StampSection* const section = OpenNamedSection();
    return section;
}

}  // namespace detail

// Opens the section ahead of the first Record, so the first stamp does not pay for it.
inline void Prepare() {
    detail::Section();
}

inline void Record(StampKind kind) {
    StampSection* section = detail::Section();
    if (!section)
        return;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    StampRing& ring = section->rings[kind];
    const uint32_t index = ring.count.fetch_add(1, std::memory_order_relaxed);
    ring.stamps[index % kRingCapacity] = now.QuadPart;
}

// Called by the counting operator new of the test build; opening the section allocates nothing.
inline void CountAllocation() {
    if (StampSection* section = detail::Section())
        section->allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace latency
