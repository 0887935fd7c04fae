/*
 * Tests a window's shown state, taking null as not shown, so callers can pass directory answers
 * unchecked.
 */
#include "gaze/ProgramWindows.h"

#include "ui/UIWindowsRoot.h"

bool IsWindowShown(UIWindowsRoot* window) {
    return window && window->IsShown();
}
