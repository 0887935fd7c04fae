// A small picture drawn by the processor into a bitmap of its own, for a layered window whose
// content is one simple shape (the dwell icon's circle). A drawing device would spend a texture,
// its command thread and a read-back on every frame of a few thousand pixels; here a frame is a
// loop over them. Pixels are premultiplied BGRA, as UpdateLayeredWindow takes them. One thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/Color.h"
#include "core/UniqueHandle.h"
#include "core/Vector.h"
#include "ui/RenderContext.h"

class SoftwarePicture {
public:
    SoftwarePicture() = default;
    ~SoftwarePicture();
    SoftwarePicture(const SoftwarePicture&) = delete;
    SoftwarePicture& operator=(const SoftwarePicture&) = delete;

    // A fully transparent picture of extent (kept when it already has that size); false when the
    // bitmap could not be made.
    bool Begin(const Vector2<int>& extent);
    // A filled circle whose centre lies at a pixel corner in picture coordinates; its edge is
    // smoothed by the share of each pixel it covers. colour's alpha is scaled by opacity.
    void FillCircle(const Vector2<int>& centre, double diameter, const Color32i& colour, uint8_t opacity);

    // The picture, selected into a memory device context; null before a successful Begin.
    HDC DC() const { return dc_.Get(); }
    Vector2<int> Extent() const { return extent_; }
    // The pixel at (x, y) as BGRA, premultiplied.
    uint32_t PixelAt(int x, int y) const;
    // Gives the bitmap back; the next Begin makes a new one.
    void Release();

private:
    UniqueMemoryDC dc_;
    UniqueGdiObject bitmap_;
    HGDIOBJ previous_ = nullptr;  // what the memory DC held before the bitmap
    uint32_t* pixels_ = nullptr;  // owned by bitmap_
    Vector2<int> extent_{0, 0};
};
