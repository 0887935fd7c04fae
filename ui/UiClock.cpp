/*
 * Holds the clock as one atomic function pointer that is never null, so a read needs no check.
 */
#include "ui/UiClock.h"

#include <atomic>

namespace {

std::atomic<UiClockFunction> uiClock{&Time::Now};

}  // namespace

Time UiNow() {
    return uiClock.load(std::memory_order_acquire)();
}

UiClockFunction SetUiClock(UiClockFunction clock) {
    return uiClock.exchange(clock ? clock : &Time::Now, std::memory_order_acq_rel);
}
