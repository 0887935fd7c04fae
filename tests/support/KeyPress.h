// A key pressed and released for real, as the keyboard would: it goes to the foreground window and
// through every low-level keyboard hook of the display.
#pragma once

#include <windows.h>

inline bool PressKeyForReal(WORD virtualKey) {
    INPUT inputs[2]{};
    for (INPUT& input : inputs) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = virtualKey;
    }
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    return SendInput(2, inputs, sizeof(INPUT)) == 2;
}
