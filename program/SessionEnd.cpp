/*
 * Creates a hidden window whose procedure turns the session's end into a call of the shut-down
 * function. The object's address travels through the creation parameter into the window's user
 * data, where the static procedure finds it for later messages. If the class or the window cannot
 * be made, the failure is logged and the object stays without a window, so no notice arrives.
 */
#include "program/SessionEnd.h"

#include "core/Log.h"
#include "core/ModuleFiles.h"

SessionEndWindow::SessionEndWindow(void (*shutDown)()) : shutDown_(shutDown) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &SessionEndWindow::WindowProc;
    windowClass.hInstance = GetOwnModuleHandle();
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        LogWin32Failure(L"Session end", L"RegisterClassExW", GetLastError());
        return;
    }
    // Top-level (a message-only window hears no session notices), never shown.
    window_.Reset(CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  windowClass.hInstance, this));
    if (!window_)
        LogWin32Failure(L"Session end", L"CreateWindowExW", GetLastError());
}

LRESULT CALLBACK SessionEndWindow::WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<SessionEndWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    // Null until WM_NCCREATE has stored it, hence the test below.
    auto* self = reinterpret_cast<SessionEndWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (msg) {
    case WM_QUERYENDSESSION: return TRUE;  // the program never holds a session up
    case WM_ENDSESSION:
        // wParam is FALSE when the session is not ending after all.
        if (wParam && self && self->shutDown_) {
            LogInfo(L"The session ends: shutting down.");
            self->shutDown_();
        }
        return 0;
    default: return DefWindowProcW(window, msg, wParam, lParam);
    }
}
