// The record of the hook pipe: the hook library's code in each hooked process writes one per key
// or mouse event, as one pipe message. Hooks of 32-bit and 64-bit processes meet on the same pipe,
// so the layout holds fixed-width fields only and is the same for both.
#pragma once

#include <cstddef>
#include <cstdint>

struct HookMessage {
    enum EKind : uint32_t {
        KeyDown = 0,
        KeyUp = 2,
        MouseMove = 3,
        MouseButton = 4,
        // The left button went up: after it the program no longer holds the button down.
        LeftButtonUp = 5,
    };

    uint32_t kind = 0;
    uint32_t virtualKey = 0;    // key events only
    uint8_t reserved[48] = {};  // the hook library's own; the program does not read it
};

static_assert(sizeof(HookMessage) == 56);
static_assert(offsetof(HookMessage, kind) == 0 && offsetof(HookMessage, virtualKey) == 4 &&
              offsetof(HookMessage, reserved) == 8);

// A message needs its kind and key to mean anything; shorter ones are dropped, longer ones up to
// the full record are read with the rest of the record zero.
inline constexpr size_t kHookMessageMinBytes = offsetof(HookMessage, reserved);
