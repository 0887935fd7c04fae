// A picture for the toolkit: a WIC bitmap source in premultiplied BGRA, loaded from the resource
// library, a file or a GDI bitmap, or drawn into through a RenderContext of its own. A failed load
// leaves the image empty: it then draws nothing, or transparent pixels when it has been given a size.
//
// Contexts that draw the picture keep a Direct2D bitmap of it under the image's `Id` (unique in the
// process, never reused) with the `Generation` it was made from; every change of the pixels moves
// the generation on, and a context makes a stale bitmap again at its next draw. The image knows no
// context that caches it and no context keeps a pointer to it (ui/RenderContext.h drops what its
// draws stopped using), so either may end first.
//
// No lock inside: the owner (an element, under its element lock) serialises every use.
#pragma once

#include <windows.h>
#include <d2d1.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <memory>

#include "core/Color.h"
#include "core/StringW.h"
#include "core/Vector.h"
#include "ui/Alignment.h"

class RenderContext;

class Image {
public:
    // Empty, no size, centred both ways.
    Image();
    // A WIC copy of the bitmap's pixels; the caller keeps and deletes its HBITMAP.
    explicit Image(HBITMAP bitmap);
    // A full pixel copy with the same alignment and an id of its own; contexts and pixel locks are
    // not shared.
    Image(const Image& other);
    Image& operator=(const Image&) = delete;
    ~Image();

    // A new image (owned by the caller) with LoadIcon(resourceId) done, empty when that failed.
    static std::unique_ptr<Image> FromIcon(unsigned resourceId);
    // A picture of the resource library: an icon resource, or image-file bytes (PNG or any format
    // WIC decodes) stored as an icon entry or as raw data.
    bool LoadIcon(unsigned resourceId);
    bool LoadFile(const StringW& path);
    // Sets the size as a drawing surface: the pixels are dropped and a context drawing into the
    // image starts over at the new size on its next draw.
    void SetSize(const Vector2<int>& size);
    // After the pixels were changed in place (drawn into through the draw context, written between
    // LockPixels and UnlockPixels): every context converts them again at its next draw.
    void MarkPixelsChanged() { ++generation_; }
    uint64_t Id() const { return id_; }
    uint32_t Generation() const { return generation_; }
    // A new icon of the pixels; the caller destroys it. Null when it cannot be made.
    HICON CreateIcon();
    // The context that draws into this image, made on first use (its first draw is then open).
    RenderContext* GetDrawContext();
    // Direct access to the pixels of a WIC bitmap (not of a decoded file, which is read-only):
    // pixel (x, y) starts at pixels + y * stride + 4 * x, bytes blue, green, red, alpha.
    bool LockPixels();
    void UnlockPixels();

    // The process-wide WIC factory; null when it cannot be created.
    static IWICImagingFactory* GetImagingFactory();

    // A Direct2D bitmap of the picture for target; null when none can be made.
    Microsoft::WRL::ComPtr<ID2D1Bitmap> CreateD2DBitmap(ID2D1RenderTarget* target);
    // The picture's alpha as coverage of one colour, premultiplied: a silhouette that draws as an
    // ordinary bitmap (Wine's Direct2D draws no opacity masks). Null when it cannot be made.
    Microsoft::WRL::ComPtr<ID2D1Bitmap> CreateTintedD2DBitmap(ID2D1RenderTarget* target, const Color32i& tint);
    // The pixels as a WIC bitmap that a render target can draw into, made when missing (a decoded
    // picture is copied first, since it is read-only).
    Microsoft::WRL::ComPtr<IWICBitmap> GetDrawingSurface();

    int32_t width = 0;
    int32_t height = 0;
    // Alignment bits (ui/Alignment.h) in bits 0-3.
    uint8_t imageFlags = kAlignCentre;

    // Valid between LockPixels and UnlockPixels.
    uint32_t stride = 0;
    uint32_t dataSize = 0;
    uint8_t* pixels = nullptr;

private:
    static uint64_t NextId();
    // Every replacement of the pixels goes through here: the generation moves on, and a context
    // drawing into the image lets go of the old pixels.
    void ReplaceBitmap(Microsoft::WRL::ComPtr<IWICBitmapSource> source);
    void ReadSize();

    const uint64_t id_ = NextId();
    uint32_t generation_ = 0;
    Microsoft::WRL::ComPtr<IWICBitmapSource> bitmap;
    std::unique_ptr<RenderContext> drawContext;
    Microsoft::WRL::ComPtr<IWICBitmapLock> pixelLock;
};
