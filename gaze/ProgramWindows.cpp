#include "gaze/ProgramWindows.h"

#include <atomic>

#include "ui/UIWindowsRoot.h"

namespace {

ProgramWindows noWindows;
std::atomic<ProgramWindows*> current{nullptr};

}  // namespace

void ProgramWindows::Set(ProgramWindows* windows) {
    current.store(windows, std::memory_order_release);
}

ProgramWindows& ProgramWindows::Current() {
    ProgramWindows* windows = current.load(std::memory_order_acquire);
    return windows ? *windows : noWindows;
}

bool IsWindowShown(UIWindowsRoot* window) {
    return window && window->IsShown();
}
