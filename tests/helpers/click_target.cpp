// A user's application, as far as the gaze pointer is concerned: an ordinary top-level window at a
// given screen rectangle that records every mouse message its client area receives.
//   click_target <left> <top> <width> <height> <record file> [follow-pointer]
// The record gets one line per message, written as the message arrives:
//   <tick count ms> <message> <screen x> <screen y>
// with message one of move, left-down, left-up, left-double, right-down, right-up, right-double,
// middle-down, middle-up, middle-double. The first line, "<ms> ready <window handle> 0", is written
// once the window is shown. WM_CLOSE ends the program with 0. Exit codes: 2 usage, 3 no record
// file, 4 no window. The window also shows its clicks (a count and a mark at each of the latest),
// so a screenshot tells where the pointer clicked. With follow-pointer, the display's own pointer is
// put where each injected move sends it (Wine leaves it behind), so screenshots show the pointer.
#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <string>

#include "core/UniqueHandle.h"

namespace {

constexpr wchar_t kClassName[] = L"TessivoClickTarget";

UniqueFile record;

// The latest clicks, in client coordinates, for the window to show.
struct ShownClicks {
    static constexpr int kKept = 16;
    POINT points[kKept]{};
    int count = 0;

    void Add(POINT point) { points[count++ % kKept] = point; }
};
ShownClicks clicks;

void Paint(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    wchar_t text[64];
    const int length = swprintf(text, std::size(text), L"Clicks: %d", clicks.count);
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, 12, 12, text, length);
    UniqueGdiObject red(CreateSolidBrush(RGB(220, 30, 30)));
    HGDIOBJ previous = SelectObject(dc, red.Get());
    for (int i = 0; i < std::min(clicks.count, ShownClicks::kKept); ++i) {
        const POINT p = clicks.points[i];
        Ellipse(dc, p.x - 6, p.y - 6, p.x + 7, p.y + 7);
    }
    SelectObject(dc, previous);
    EndPaint(window, &paint);
}

void Write(const char* message, LONG_PTR x, LONG_PTR y) {
    char line[128];
    const int length =
        std::snprintf(line, sizeof line, "%llu %s %lld %lld\n", static_cast<unsigned long long>(GetTickCount64()),
                      message, static_cast<long long>(x), static_cast<long long>(y));
    DWORD written = 0;
    // Unbuffered: a test reading the file sees each line as soon as the message was handled.
    WriteFile(record.Get(), line, static_cast<DWORD>(length), &written, nullptr);
}

const char* MouseMessageName(UINT message) {
    switch (message) {
    case WM_MOUSEMOVE: return "move";
    case WM_LBUTTONDOWN: return "left-down";
    case WM_LBUTTONUP: return "left-up";
    case WM_LBUTTONDBLCLK: return "left-double";
    case WM_RBUTTONDOWN: return "right-down";
    case WM_RBUTTONUP: return "right-up";
    case WM_RBUTTONDBLCLK: return "right-double";
    case WM_MBUTTONDOWN: return "middle-down";
    case WM_MBUTTONUP: return "middle-up";
    case WM_MBUTTONDBLCLK: return "middle-double";
    default: return nullptr;
    }
}

LRESULT CALLBACK FollowInjectedMoves(int code, WPARAM message, LPARAM data) {
    const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(data);
    if (code == HC_ACTION && message == WM_MOUSEMOVE && (event->flags & LLMHF_INJECTED))
        SetCursorPos(event->pt.x, event->pt.y);
    return CallNextHookEx(nullptr, code, message, data);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const char* name = MouseMessageName(message)) {
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN) {
            clicks.Add(point);
            InvalidateRect(window, nullptr, TRUE);
        }
        ClientToScreen(window, &point);
        Write(name, point.x, point.y);
        return 0;
    }
    if (message == WM_PAINT) {
        Paint(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bool followPointer = argc == 7 && wcscmp(argv[6], L"follow-pointer") == 0;
    if (argc != 6 && !followPointer)
        return 2;
    const int left = _wtoi(argv[1]);
    const int top = _wtoi(argv[2]);
    const int width = _wtoi(argv[3]);
    const int height = _wtoi(argv[4]);
    if (width <= 0 || height <= 0)
        return 2;
    record.Reset(CreateFileW(argv[5], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!record)
        return 3;

    WNDCLASSEXW windowClass{sizeof windowClass};
    windowClass.style = CS_DBLCLKS;  // double clicks arrive as WM_LBUTTONDBLCLK, as in most applications
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassExW(&windowClass))
        return 4;
    HWND window = CreateWindowExW(0, kClassName, L"Click target", WS_OVERLAPPEDWINDOW, left, top, width, height,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window)
        return 4;
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    Write("ready", reinterpret_cast<LONG_PTR>(window), 0);
    // Low-level hooks run on this thread's message loop below.
    HHOOK follower =
        followPointer ? SetWindowsHookExW(WH_MOUSE_LL, &FollowInjectedMoves, windowClass.hInstance, 0) : nullptr;

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (follower)
        UnhookWindowsHookEx(follower);
    return static_cast<int>(msg.wParam);
}
