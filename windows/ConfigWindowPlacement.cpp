// Where the window was left, per profile: written at every hide, brought back (onto a screen) once
// when the native window is made.
#include <cstdio>

#include "core/ConfigStore.h"
#include "core/ScreenInfo.h"
#include "windows/ConfigWindow.h"

bool ConfigWindow::SavePlacement() {
    if (position.x == kUnset && position.y == kUnset)
        return false;
    if (HWND window = hwnd; window && (GetWindowLongW(window, GWL_STYLE) & WS_MINIMIZE))
        return false;
    ConfigStore& store = *ConfigStore::Instance();
    store.SetString(WindowSetupCONFIG, StringW(L"%d;%d;%d;%d", position.x, position.y, size.x, size.y));
    store.Save(false, true);
    return true;
}

bool ConfigWindow::RestorePlacement() {
    ScreenInfo current(true);
    if (position.x != kUnset || position.y != kUnset) {
        const bool sized = size.x != kUnset || size.y != kUnset;
        const int right = sized ? position.x + size.x - 1 : position.x;
        const int bottom = sized ? position.y + size.y - 1 : position.y;
        current = ScreenInfo(POINT{(position.x + 1 + right) / 2, (position.y + 1 + bottom) / 2});
    }
    const StringW text = ConfigStore::Instance()->GetString(WindowSetupCONFIG);
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    if (text.length == 0 || swscanf(text.CStr(), L"%d;%d;%d;%d", &x, &y, &w, &h) != 4)
        return false;
    Rect<int> rect;
    rect.left = x;
    rect.top = y;
    rect.right = x + w - 1;
    rect.bottom = y + h - 1;
    ScreenInfo target(POINT{(rect.left + 1 + rect.right) / 2, (rect.top + 1 + rect.bottom) / 2});
    if (IsShown() && target.screen != current.screen) {
        const int dx = current.bounds.left - target.bounds.left;
        const int dy = current.bounds.top - target.bounds.top;
        rect.left += dx;
        rect.right += dx;
        rect.top += dy;
        rect.bottom += dy;
        target = current;
    }
    // A place stored on a larger screen or at a smaller scale shrinks to fit this one.
    PlaceInsideWorkArea(rect);
    rect = GetRect();
    if (HWND window = hwnd; window && (GetWindowLongW(window, GWL_STYLE) & WS_MINIMIZE)) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        if (GetWindowPlacement(window, &placement)) {
            // The rectangle as placed, right and bottom exclusive as Windows counts them.
            placement.rcNormalPosition = {rect.left, rect.top, rect.right + 1, rect.bottom + 1};
            SetWindowPlacement(window, &placement);
        }
    }
    return true;
}
