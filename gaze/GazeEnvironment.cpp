/*
 * Answers questions about the desktop with Win32 calls; where a call fails, the answer is false,
 * not an error.
 */
#include "gaze/GazeEnvironment.h"

#include <windows.h>

bool GazeEnvironment::IsScreenSaverRunning() {
    BOOL running = FALSE;
    return SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &running, 0) && running;
}

void GazeEnvironment::KeepDisplayAwake() {
    SetThreadExecutionState(ES_USER_PRESENT);
    SetThreadExecutionState(ES_DISPLAY_REQUIRED);
}

bool GazeEnvironment::IsOwnWindowAt(const Vector2<int>& screenPoint) {
    HWND window = WindowFromPoint(POINT{screenPoint.x, screenPoint.y});
    if (!window)
        return false;
    // Stays 0 if the lookup fails, which does not match this process.
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId();
}
