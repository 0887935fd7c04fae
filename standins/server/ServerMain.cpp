// The stand-in tracker server: a process with a visible window that stays alive until it is ended.
// Like the maker's server it shows a window at start, which the tracker program closes; closing
// only hides it, and the request is recorded in a named event that the library's control channel
// reports, so tests can see that the window was closed. With QVSERVER_HANG_ON_CLOSE set in its
// environment it stops answering messages once asked to close, as a hung server would.
#include <windows.h>

#include <cwchar>

#include "core/UniqueHandle.h"
#include "standins/quarvel/QuarvelSimControl.h"

namespace {

constexpr wchar_t kWindowTitle[] = L"Quarvel NG Server";

HANDLE gClosedEvent = nullptr;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        ShowWindow(window, SW_HIDE);
        if (gClosedEvent)
            SetEvent(gClosedEvent);
        if (GetEnvironmentVariableW(L"QVSERVER_HANG_ON_CLOSE", nullptr, 0) != 0)
            Sleep(INFINITE);
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    wchar_t eventName[64];
    swprintf(eventName, 64, kQvSimServerClosedEventFormat, static_cast<unsigned long>(GetCurrentProcessId()));
    UniqueKernelHandle closedEvent(CreateEventW(nullptr, TRUE, FALSE, eventName));
    gClosedEvent = closedEvent.Get();

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kQvSimServerWindowClass;
    if (!RegisterClassExW(&windowClass))
        return 1;
    HWND window = CreateWindowExW(0, kQvSimServerWindowClass, kWindowTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 360, 160, nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
    ShowWindow(window, showCommand == SW_HIDE ? SW_SHOWNORMAL : showCommand);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
