/*
 * Each Get asks the current factory anew; no recorder is cached here.
 */
#include "gaze/PowerSourceRecorder.h"

#include <atomic>

namespace {

std::atomic<PowerSourceRecorder::Factory> factory{nullptr};

}  // namespace

void PowerSourceRecorder::SetFactory(Factory newFactory) {
    factory.store(newFactory, std::memory_order_release);
}

PowerSourceRecorder* PowerSourceRecorder::Get() {
    // Loaded once, so the pointer tested is the one called.
    const Factory make = factory.load(std::memory_order_acquire);
    return make ? make() : nullptr;
}
