#include "gaze/TheGrid2Window.h"

#include <cwchar>
#include <vector>

#include "core/BitmapFormat.h"
#include "core/Log.h"

namespace {

constexpr wchar_t kGridTitle[] = L"The Grid 2";
constexpr wchar_t kGridClass[] = L"ThunderRT6FormDC";
constexpr int kTextBufferChars = 99;
constexpr int kMaximisedBorder = 8;  // a maximised window reaches this far past the screen's edges
constexpr DWORD kNoRedirectionBitmap = 0x00200000;

BOOL CALLBACK FindWindowProc(HWND window, LPARAM context) {
    auto& search = *reinterpret_cast<GridWindowSearch*>(context);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    if (processId == GetCurrentProcessId() || !(style & WS_VISIBLE) ||
        (static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)) & kNoRedirectionBitmap))
        return TRUE;

    if (search.point && !search.underPoint) {
        RECT rect{};
        if (GetWindowRect(window, &rect)) {
            if (style & WS_MAXIMIZE)
                InflateRect(&rect, -kMaximisedBorder, -kMaximisedBorder);
            if (PtInRect(&rect, POINT{search.point->x, search.point->y}))
                search.underPoint = window;
        }
    }

    wchar_t title[kTextBufferChars] = {};
    wchar_t className[kTextBufferChars] = {};
    if (GetWindowTextW(window, title, kTextBufferChars) > 0 && std::wcsstr(title, kGridTitle) &&
        GetClassNameW(window, className, kTextBufferChars) > 0 && std::wcscmp(className, kGridClass) == 0) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

// A picture of the window's client area as the screen shows it; empty when it cannot be taken.
std::vector<uint32_t> CaptureClientArea(HWND window, int32_t width, int32_t height) {
    std::vector<uint32_t> pixels;
    HDC screen = GetDC(nullptr);
    HDC source = GetDC(window);
    HDC memory = screen ? CreateCompatibleDC(screen) : nullptr;
    BITMAPINFO info = TopDown32BitFormat(width, height);
    void* bits = nullptr;
    HBITMAP bitmap = memory ? CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (bitmap && bits && source) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        if (BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY | CAPTUREBLT)) {
            GdiFlush();
            const auto* words = static_cast<const uint32_t*>(bits);
            pixels.assign(words, words + static_cast<size_t>(width) * height);
        } else {
            LogWin32Failure(L"The Grid 2 support", L"BitBlt of the title bar", GetLastError());
        }
        SelectObject(memory, old);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    if (source)
        ReleaseDC(window, source);
    if (screen)
        ReleaseDC(nullptr, screen);
    return pixels;
}

}  // namespace

void FindGridWindow(GridWindowSearch& search) {
    search.underPoint = nullptr;
    search.found = nullptr;
    EnumWindows(&FindWindowProc, reinterpret_cast<LPARAM>(&search));
}

int32_t TitleBarOffsetOf(const uint32_t* pixels, int32_t width, int32_t height) {
    const int32_t x = width / 5;
    const int32_t limit = height / 5;
    auto dark = [&](int32_t y) {
        if (x < 0 || x >= width || y < 0 || y >= height)
            return true;  // off the picture: stop here
        const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
        return (p & 0xFF) <= 10 && ((p >> 8) & 0xFF) <= 10 && ((p >> 16) & 0xFF) <= 10;
    };
    int32_t y = 2;
    while (y < limit && !dark(y))
        ++y;
    y += 10;
    while (y < limit && !dark(y))
        ++y;
    return y;
}

std::optional<Rect<int>> GridAreaOf(HWND window, bool showTitleBar) {
    if (GetWindowLongW(window, GWL_STYLE) & WS_MINIMIZE)
        return std::nullopt;
    RECT client{};
    POINT origin{0, 0};
    if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin))
        return std::nullopt;
    const int32_t width = client.right - client.left;
    const int32_t height = client.bottom - client.top;
    Rect<int> area = Inclusive(origin.x, origin.y, origin.x + width - 1, origin.y + height - 1);
    if (showTitleBar && width > 0 && height > 0) {
        const std::vector<uint32_t> pixels = CaptureClientArea(window, width, height);
        if (!pixels.empty())
            area.top += TitleBarOffsetOf(pixels.data(), width, height);
    }
    return area;
}
