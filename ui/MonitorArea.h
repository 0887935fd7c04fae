// The monitor a window is on, as the toolkit fits windows to it: the monitor's rectangle and its
// work area (without the taskbar). The system answers from the monitor nearest to
// the window's rectangle; tests and the picture gallery put a monitor of their own in its place.
// Any thread.
#pragma once

#include <windows.h>

#include <functional>

#include "core/Rect.h"

struct MonitorArea {
    Rect<int> bounds;
    Rect<int> workArea;
};

MonitorArea MonitorAreaNearest(const Rect<int>& windowRect);

// Every later MonitorAreaNearest answers from source; an empty function brings the system back.
void OverrideMonitorAreas(std::function<MonitorArea(const Rect<int>&)> source);

// The dots per inch of a window's monitor (Windows 10 and later), else of the screen.
int WindowDpi(HWND window);
