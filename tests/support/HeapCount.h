// Counts each thread's heap allocations through operator new, for tests that show a path allocates
// nothing in its steady state. A test program that calls this links the counting operator new.
#pragma once

#include <cstdint>

namespace test_heap {

uint64_t AllocationsOnThisThread();

}  // namespace test_heap
