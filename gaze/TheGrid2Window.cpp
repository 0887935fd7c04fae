#include "gaze/TheGrid2Window.h"

#include <cwchar>
#include <vector>

#include "core/BitmapFormat.h"
#include "core/Log.h"
#include "core/UniqueHandle.h"

namespace {

constexpr wchar_t kGridTitle[] = L"The Grid 2";
constexpr wchar_t kGridClass[] = L"ThunderRT6FormDC";
constexpr int kTextBufferChars = 99;
constexpr int kMaximisedBorder = 8;  // a maximised window reaches this far past the screen's edges
constexpr DWORD kNoRedirectionBitmap = 0x00200000;

// A visible window of another program that is drawn the ordinary way (the search passes over our
// own windows and those without a redirection bitmap); its style is handed back for the caller.
bool IsOtherProgramsShownWindow(HWND window, LONG& style) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    style = GetWindowLongW(window, GWL_STYLE);
    return processId != GetCurrentProcessId() && (style & WS_VISIBLE) &&
           !(static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)) & kNoRedirectionBitmap);
}

bool HasGridTitle(HWND window) {
    wchar_t title[kTextBufferChars] = {};
    return GetWindowTextW(window, title, kTextBufferChars) > 0 && std::wcsstr(title, kGridTitle);
}

bool HasGridClass(HWND window) {
    wchar_t className[kTextBufferChars] = {};
    return GetClassNameW(window, className, kTextBufferChars) > 0 && std::wcscmp(className, kGridClass) == 0;
}

BOOL CALLBACK FindWindowProc(HWND window, LPARAM context) {
    auto& search = *reinterpret_cast<GridWindowSearch*>(context);
    LONG style = 0;
    if (!IsOtherProgramsShownWindow(window, style))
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

    if (HasGridTitle(window) && HasGridClass(window)) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

// The same answer as going through every window when no point is asked about: only windows of
// The Grid 2's class can match, and asking for them by class, topmost first, takes one request to
// the window manager instead of several for every top-level window (the worker asks ten times a
// second, mostly while The Grid 2 is not running at all).
HWND FindGridWindowByClass() {
    for (HWND window = FindWindowExW(nullptr, nullptr, kGridClass, nullptr); window;
         window = FindWindowExW(nullptr, window, kGridClass, nullptr)) {
        LONG style = 0;
        if (IsOtherProgramsShownWindow(window, style) && HasGridTitle(window))
            return window;
    }
    return nullptr;
}

// A window's device context, released when it goes.
class WindowDc {
public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDc() {
        if (dc_)
            ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;

    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

struct MemoryDcTraits {
    static HDC Invalid() noexcept { return nullptr; }
    static void Close(HDC dc) noexcept { DeleteDC(dc); }
};
using UniqueMemoryDc = UniqueHandle<HDC, MemoryDcTraits>;

// An object selected into a device context for a scope; the one before it comes back.
class ScopedSelection {
public:
    ScopedSelection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~ScopedSelection() {
        if (previous_)
            SelectObject(dc_, previous_);
    }
    ScopedSelection(const ScopedSelection&) = delete;
    ScopedSelection& operator=(const ScopedSelection&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// Rows 0 to rows - 1 of the client area's column x, as the window drew them; empty when the copy
// cannot be made. Without CAPTUREBLT no layered window over The Grid 2 comes into the copy.
std::vector<uint32_t> CaptureColumn(HWND window, int32_t x, int32_t rows) {
    const WindowDc source(window);
    if (!source.Get())
        return {};
    const UniqueMemoryDc memory(CreateCompatibleDC(source.Get()));
    BITMAPINFO info = TopDown32BitFormat(1, rows);
    void* bits = nullptr;
    const UniqueGdiObject bitmap(memory ? CreateDIBSection(memory.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0)
                                        : nullptr);
    if (!bitmap || !bits)
        return {};
    const ScopedSelection selection(memory.Get(), bitmap.Get());
    if (!BitBlt(memory.Get(), 0, 0, 1, rows, source.Get(), x, 0, SRCCOPY)) {
        LogWin32Failure(L"The Grid 2 support", L"BitBlt of the title bar", GetLastError());
        return {};
    }
    GdiFlush();
    const auto* words = static_cast<const uint32_t*>(bits);
    return std::vector<uint32_t>(words, words + rows);
}

}  // namespace

void FindGridWindow(GridWindowSearch& search) {
    search.underPoint = nullptr;
    search.found = nullptr;
    if (!search.point) {
        search.found = FindGridWindowByClass();
        return;
    }
    EnumWindows(&FindWindowProc, reinterpret_cast<LPARAM>(&search));
}

bool IsGridWindowAt(Vector2<int> screenPoint) {
    GridWindowSearch search;
    search.point = screenPoint;
    FindGridWindow(search);
    if (!search.found || search.underPoint != search.found)
        return false;
    const std::optional<Rect<int>> client = GridAreaOf(search.found, false);
    return client && client->Contains(screenPoint);
}

int32_t TitleBarOffsetOf(const uint32_t* column, int32_t height) {
    const int32_t limit = height / 5;  // the column holds the rows below it
    auto dark = [&](int32_t y) {
        const uint32_t p = column[y];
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
        const int32_t rows = height / 5;
        const std::vector<uint32_t> column =
            rows > 0 ? CaptureColumn(window, width / 5, rows) : std::vector<uint32_t>();
        if (rows == 0 || !column.empty())
            area.top += TitleBarOffsetOf(column.data(), height);
    }
    return area;
}
