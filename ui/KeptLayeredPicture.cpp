#include "ui/KeptLayeredPicture.h"

#include "core/BitmapFormat.h"

void KeptLayeredPicture::Keep(HDC source, const Vector2<int>& size) {
    if (!source || size.x < 1 || size.y < 1) {
        Drop();
        return;
    }
    if (!dc_ || size_ != size) {
        Drop();
        const BITMAPINFO format = TopDown32BitFormat(size.x, size.y);
        void* bits = nullptr;
        bitmap_.Reset(CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
        dc_.Reset(CreateCompatibleDC(nullptr));
        if (!bitmap_ || !dc_) {
            Drop();
            return;
        }
        SelectObject(dc_.Get(), bitmap_.Get());
        size_ = size;
    }
    if (!BitBlt(dc_.Get(), 0, 0, size.x, size.y, source, 0, 0, SRCCOPY))
        Drop();
}

bool KeptLayeredPicture::Show(HWND window, const Vector2<int>& topLeft, const Vector2<int>& size,
                              uint8_t opacity) const {
    if (!window || !dc_ || size_ != size)
        return false;
    POINT position{topLeft.x, topLeft.y};
    SIZE extent{size.x, size.y};
    POINT source{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, opacity, AC_SRC_ALPHA};
    return UpdateLayeredWindow(window, nullptr, &position, &extent, dc_.Get(), &source, 0, &blend, ULW_ALPHA) != FALSE;
}

void KeptLayeredPicture::Drop() {
    dc_.Reset();  // before its bitmap, which it still holds
    bitmap_.Reset();
    size_ = {};
}
