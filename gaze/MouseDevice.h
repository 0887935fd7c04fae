// The system's pointer as cursor injection sees it: where it is, how to send it input and the
// size of the primary monitor that absolute coordinates are scaled to. Cursor injection runs on
// `SystemMouse`; tests give it a device whose pointer they control, since Wine's `GetCursorPos`
// returns to the X pointer shortly after an injected move.
#pragma once

#include <windows.h>

#include "core/Vector.h"

class MouseDevice {
public:
    virtual ~MouseDevice() = default;
    // Screen coordinates; false when the position cannot be read.
    virtual bool GetPosition(Vector2<int>& out) = 0;
    // One input event; false when the system did not take it.
    virtual bool Send(const INPUT& input) = 0;
    // Width and height of the primary monitor in pixels; 0 when unknown.
    virtual Vector2<int> PrimaryScreenSize() = 0;
};

class SystemMouse final : public MouseDevice {
public:
    bool GetPosition(Vector2<int>& out) override;
    bool Send(const INPUT& input) override;
    Vector2<int> PrimaryScreenSize() override;
};
