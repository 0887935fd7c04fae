/*
 * Finds the monitor area for a window's rectangle and the DPI a window is shown at. A replacement
 * source, if set, answers for the area; otherwise Win32 does, with the primary screen as fallback.
 * The lock guards that source, the only state shared between calls that can change.
 */
#include "ui/MonitorArea.h"

#include <windows.h>

#include <mutex>

namespace {

std::mutex overrideLock;
std::function<MonitorArea(const Rect<int>&)> overrideSource;

Rect<int> FromRect(const RECT& r) {
    // RECT leaves out its right and bottom edges while Rect includes them: 0..1920 becomes
    // 0..1919.
    return Inclusive(r.left, r.top, r.right - 1, r.bottom - 1);
}

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    if (!screen)
        return 96;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

}  // namespace

MonitorArea MonitorAreaNearest(const Rect<int>& windowRect) {
    {
        std::lock_guard guard(overrideLock);
        // The source runs under the lock, which is not recursive, so it must not call this
        // function or OverrideMonitorAreas itself.
        if (overrideSource)
            return overrideSource(windowRect);
    }
    MonitorArea area;
    const RECT r{windowRect.left, windowRect.top, windowRect.right + 1, windowRect.bottom + 1};
    MONITORINFO info{};
    // GetMonitorInfoW needs the size set before the call.
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &info)) {
        const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        area.bounds = area.workArea = FromRect(screen);
    } else {
        area.bounds = FromRect(info.rcMonitor);
        area.workArea = FromRect(info.rcWork);
    }
    return area;
}

void OverrideMonitorAreas(std::function<MonitorArea(const Rect<int>&)> source) {
    std::lock_guard guard(overrideLock);
    overrideSource = std::move(source);
}

int WindowDpi(HWND window) {
    // Bound at run time: the function is missing before Windows 10, where the program still runs.
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow && window) {
        // GetDpiForWindow returns 0 for an invalid window; the screen's DPI is used then.
        if (const UINT dpi = getDpiForWindow(window); dpi > 0)
            return static_cast<int>(dpi);
    }
    return ScreenDpi();
}
