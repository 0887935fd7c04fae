// The end of the user's session (log-off, shut-down). Windows ends the process soon after each of
// its top-level windows has answered WM_ENDSESSION, and the main thread, which runs the shut-down,
// owns no window of its own: without one the program would end unsaved. A hidden top-level window
// of the main thread hears the notice and runs the shut-down there before it answers.
//
// Threads: made and used on the main thread only; the notices arrive through its message loop.
#pragma once

#include <windows.h>

#include "core/UniqueHandle.h"

class SessionEndWindow {
public:
    // shutDown runs on the main thread when the session ends, and does not return.
    explicit SessionEndWindow(void (*shutDown)());
    SessionEndWindow(const SessionEndWindow&) = delete;
    SessionEndWindow& operator=(const SessionEndWindow&) = delete;

    static constexpr wchar_t kClassName[] = L"TessivoSessionEnd";

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

    void (*shutDown_)();
    UniqueWindow window_;
};
