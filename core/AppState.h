// Process-wide state of the running program: active or suspended, quitting, what suspending
// put aside, and the handles that live for the whole run. The operations that change it are the
// program's own (program/Lifecycle.h), which sees every window.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "core/CriticalSection.h"

struct AppStateData {
    // Read without the lock by the pipe threads; written only under it.
    std::atomic<bool> suspended{false};
    std::atomic<bool> quitting{false};

    bool configWindowWasVisible = false;
    bool gazeControlWindowWasVisible = false;
    bool wizardWindowWasVisible = false;
    uint8_t savedOffScreenActivation = 0;
    int32_t savedMouseMode = 0;
    int32_t savedAccessButton = 0;

    std::atomic<DWORD> mainThreadId{0};
    HMODULE resourceModule = nullptr;  // "Resources.dll"; null when missing, never freed
    std::atomic<bool> crashDumpsEnabled{true};

    // Held for the whole of a suspend or resume, so the two never interleave.
    CriticalSection transitionLock;
};

AppStateData& AppState();
