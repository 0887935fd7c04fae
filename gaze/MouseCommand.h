// One queued command of cursor injection, held by value in its queue.
#pragma once

#include <cstdint>

struct MouseCommand {
    // The bits are the SendInput event flags of the buttons; none set makes a pure pause.
    enum EFlags : uint8_t {
        Move = 1,
        LeftDown = 2,
        LeftUp = 4,
        RightDown = 8,
        RightUp = 16,
    };

    int32_t x = 0;  // target in screen pixels (the primary monitor's top left at 0,0); Move only
    int32_t y = 0;
    uint8_t flags = 0;
    uint32_t delayMs = 0;  // the worker waits this long after performing the command
};
