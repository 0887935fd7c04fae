/*
 * Forwards pointer reading, input injection and the monitor size to Win32, turning failed calls
 * into false.
 */
#include "gaze/MouseDevice.h"

bool SystemMouse::GetPosition(Vector2<int>& out) {
    POINT point{};
    if (!GetCursorPos(&point))
        return false;
    out = Vector2<int>(static_cast<int>(point.x), static_cast<int>(point.y));
    return true;
}

bool SystemMouse::Send(const INPUT& input) {
    // SendInput takes a non-const pointer, hence the copy.
    INPUT copy = input;
    return SendInput(1, &copy, sizeof copy) == 1;
}

Vector2<int> SystemMouse::PrimaryScreenSize() {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}
