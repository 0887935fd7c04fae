#include "support/HeapCount.h"

#include <cstdlib>
#include <new>

namespace {

// Per thread, so that the other threads of a test program do not disturb a count.
thread_local uint64_t allocations = 0;

}  // namespace

// The other forms of new (nothrow, arrays) come to this one; aligned forms are not counted.
void* operator new(std::size_t size) {
    ++allocations;
    for (;;) {
        if (void* memory = std::malloc(size ? size : 1))
            return memory;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace test_heap {

uint64_t AllocationsOnThisThread() {
    return allocations;
}

}  // namespace test_heap
