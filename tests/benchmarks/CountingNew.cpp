// The test build's operator new: every allocation of Tessivo.exe is counted in the latency
// benchmark's shared section (core/LatencyStamps.h), so the benchmark reads how many heap
// allocations a gaze sample costs. Without the benchmark's section it only allocates. The other
// forms of new (arrays, nothrow) call this one.
#include <cstdlib>
#include <new>

#include "core/LatencyStamps.h"

void* operator new(std::size_t size) {
    latency::CountAllocation();
    if (void* block = std::malloc(size != 0 ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
