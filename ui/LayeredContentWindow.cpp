/*
 * Shows a ready-drawn picture in a layered popup of its own that belongs to an owner window and
 * lets the mouse through. Show makes the window on first use, gives it the picture and only then
 * makes it visible; Hide keeps it for the next Show, and Destroy ends it. Two free helpers blank a
 * layered window and find a place in the window order.
 */
#include "ui/LayeredContentWindow.h"

#include "core/BitmapFormat.h"
#include "core/Log.h"
#include "core/ModuleFiles.h"
#include "core/UniqueHandle.h"
#include "ui/RenderContext.h"

namespace {

constexpr wchar_t kContentClass[] = L"TessivoLayeredContent";

// Never takes the mouse or the focus: the content is shown, not used.
LRESULT CALLBACK ContentWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCHITTEST)
        return HTTRANSPARENT;
    if (msg == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    return DefWindowProcW(window, msg, wParam, lParam);
}

bool RegisterContentClass() {
    HINSTANCE module = GetOwnModuleHandle();
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExW(module, kContentClass, &existing))
        return true;
    WNDCLASSEXW registered{};
    registered.cbSize = sizeof(registered);
    registered.lpfnWndProc = &ContentWindowProc;
    registered.hInstance = module;
    registered.lpszClassName = kContentClass;
    // Another thread may register the class between the check above and this call; that counts as
    // success.
    return RegisterClassExW(&registered) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// DestroyWindow works only on the thread that created the window, and a window may already have
// gone with its owner.
bool MadeHere(HWND window) {
    return IsWindow(window) && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

}  // namespace

bool LayeredContentWindow::Show(HWND owner, DWORD exStyle, HDC picture, const Rect<int>& screenRect, uint8_t opacity) {
    if (window_ && !IsWindow(window_))
        window_ = nullptr;  // went with its owner
    if (!window_) {
        if (!RegisterContentClass()) {
            LogWin32Failure(L"Layered content", L"RegisterClassExW", GetLastError());
            return false;
        }
        // Only these two bits are taken from exStyle. They and the owner matter at creation alone:
        // a later Show with other values keeps the existing window as it is.
        const DWORD style =
            (exStyle & (WS_EX_TRANSPARENT | WS_EX_TOPMOST)) | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
        window_ = CreateWindowExW(style, kContentClass, L"", WS_POPUP, screenRect.left, screenRect.top,
                                  screenRect.right - screenRect.left + 1, screenRect.bottom - screenRect.top + 1, owner,
                                  nullptr, GetOwnModuleHandle(), nullptr);
        // The new window is created hidden, so a flag left over from a lost predecessor would keep
        // ShowWindow below from being called.
        shown_ = false;
        if (!window_) {
            LogWin32Failure(L"Layered content", L"CreateWindowExW", GetLastError());
            return false;
        }
    }
    POINT position{screenRect.left, screenRect.top};
    // The edges are inclusive: left 100 and right 299 make a width of 200.
    SIZE size{screenRect.right - screenRect.left + 1, screenRect.bottom - screenRect.top + 1};
    POINT source{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, opacity, AC_SRC_ALPHA};
    if (!UpdateLayeredWindow(window_, nullptr, &position, &size, picture, &source, 0, &blend, ULW_ALPHA)) {
        updateFailure_.Report(L"UpdateLayeredWindow of layered content", HRESULT_FROM_WIN32(GetLastError()));
        return false;
    }
    // Lets the next failure be logged again after a success.
    updateFailure_.Clear();
    if (!shown_) {
        // SW_SHOWNA shows the window without activating it, so the focus stays where it was.
        ShowWindow(window_, SW_SHOWNA);
        shown_ = true;
    }
    return true;
}

void LayeredContentWindow::Hide() {
    if (shown_ && IsWindow(window_))
        ShowWindow(window_, SW_HIDE);
    shown_ = false;
}

void LayeredContentWindow::Destroy() {
    if (MadeHere(window_))
        DestroyWindow(window_);
    window_ = nullptr;
    shown_ = false;
}

bool ShowNothing(HWND window, const Rect<int>& screenRect) {
    const SIZE size{screenRect.right - screenRect.left + 1, screenRect.bottom - screenRect.top + 1};
    // With inclusive edges, left 10 and right 9 mean a width of 0, for which there is no bitmap to
    // make.
    if (size.cx < 1 || size.cy < 1)
        return false;
    const BITMAPINFO format = TopDown32BitFormat(size.cx, size.cy);
    void* bits = nullptr;
    // A new DIB section starts zeroed, and zero alpha draws as fully transparent, so nothing has
    // to be painted into it.
    UniqueGdiObject transparent(CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    UniqueMemoryDC dc(CreateCompatibleDC(nullptr));
    if (!transparent || !dc)
        return false;
    const HGDIOBJ previous = SelectObject(dc.Get(), transparent.Get());
    POINT position{screenRect.left, screenRect.top};
    POINT source{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    SIZE whole = size;
    const bool shown = UpdateLayeredWindow(window, nullptr, &position, &whole, dc.Get(), &source, 0, &blend, ULW_ALPHA);
    // The DC gets its former bitmap back before the handles are released, as a bitmap still
    // selected into a DC cannot be deleted.
    SelectObject(dc.Get(), previous);
    return shown;
}

// Walks up the window order past windows directly owned by the given one and stops at the first
// that is not. With A above O2, O1 and the window, where it owns both O's, the result is A; null
// means nothing else lies above.
HWND WindowAboveOwnWindows(HWND window) {
    HWND above = GetWindow(window, GW_HWNDPREV);
    while (above && GetWindow(above, GW_OWNER) == window)
        above = GetWindow(above, GW_HWNDPREV);
    return above;
}
