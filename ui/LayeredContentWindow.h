// The small layered window through which a large, mostly empty layered root (an overlay over a
// whole monitor) shows what it has: the content alone, at its place on the screen. A layered
// update hands over the whole window's pixels (under Wine they are copied twice, whatever changed),
// so a picture animating on a monitor-sized window would cost the monitor's size every frame; on
// a window of its own size it costs its own.
//
// The root's window itself stays fully transparent (`ShowNothing`, once per placement). The
// content window is owned by it, so it stays right above it in the z-order, and takes the root's
// extended styles (click-through, topmost, tool window). GUI thread of the root only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/Rect.h"
#include "ui/GraphicsFactories.h"

class LayeredContentWindow {
public:
    LayeredContentWindow() = default;
    LayeredContentWindow(const LayeredContentWindow&) = delete;
    LayeredContentWindow& operator=(const LayeredContentWindow&) = delete;
    ~LayeredContentWindow() { Destroy(); }

    // Shows the pixels at (0, 0) of picture over screenRect (inclusive), faded by opacity; makes
    // the window on first use. False when the window could not be made or updated.
    bool Show(HWND owner, DWORD exStyle, HDC picture, const Rect<int>& screenRect, uint8_t opacity);
    void Hide();
    // Only on the thread that made it; elsewhere the window goes with its owner.
    void Destroy();
    HWND Window() const { return window_; }

private:
    HWND window_ = nullptr;  // destroyed by Destroy, or with its owner
    bool shown_ = false;
    GraphicsFailureLog updateFailure_;
};

// Makes a layered window at screenRect fully transparent: what is below shows through.
bool ShowNothing(HWND window, const Rect<int>& screenRect);

// The window right above window in the z-order, passing over the windows window owns (which stay
// above it); null when there is none.
HWND WindowAboveOwnWindows(HWND window);
