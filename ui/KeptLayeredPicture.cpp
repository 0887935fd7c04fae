/*
 * Keep copies a window's drawn pixels into a software picture, and Show passes that copy to
 * UpdateLayeredWindow with a new opacity.
 */
#include "ui/KeptLayeredPicture.h"

void KeptLayeredPicture::Keep(HDC source, const Vector2<int>& size) {
    // Any failing step drops the copy, so Show returns false instead of showing an outdated
    // picture.
    if (!source || !copy_.Begin(size) || !BitBlt(copy_.DC(), 0, 0, size.x, size.y, source, 0, 0, SRCCOPY))
        Drop();
}

bool KeptLayeredPicture::Show(HWND window, const Vector2<int>& topLeft, const Vector2<int>& size,
                              uint8_t opacity) const {
    if (!window || !copy_.DC() || copy_.Extent() != size)
        return false;
    POINT position{topLeft.x, topLeft.y};
    SIZE extent{size.x, size.y};
    POINT source{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, opacity, AC_SRC_ALPHA};
    return UpdateLayeredWindow(window, nullptr, &position, &extent, copy_.DC(), &source, 0, &blend, ULW_ALPHA) != FALSE;
}

void KeptLayeredPicture::Drop() {
    copy_.Release();
}
