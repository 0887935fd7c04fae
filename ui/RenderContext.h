// The toolkit draws only through RenderContext: one Direct2D target with a small set of
// primitives. A context draws into one of four targets:
//   - a window (CreateWindowTarget): an HWND render target;
//   - a layered window (CreateLayeredTarget): a Direct3D 10.1 texture behind a DXGI surface
//     target, pushed to the screen with UpdateLayered inside the draw;
//   - a picture (BeginPicture): a texture like the layered one, kept and grown when a larger one
//     is asked for, copied at EndDraw into a DIB section whose pixels PictureDC then offers for a
//     layered update: what a large, mostly empty layered window shows of itself
//     (ui/LayeredContentWindow.h);
//   - an Image (SetTargetImage): a WIC bitmap target over the image's own pixels.
// Creating a target opens a draw; BeginDraw/EndDraw open and close the later ones. One brush per
// target is recoloured for every primitive, and the last polygon's geometry is kept for the next
// one with the same points, since overlays draw many times a second; Direct2D bitmaps of images
// are cached per context.
//
// The bitmap cache is keyed by image id and holds no pointer to an image: an entry made from an
// older generation of the image's pixels is made again when next drawn, and an entry no draw has
// used for kDrawsKept closed draws goes (a destroyed image's, a hidden element's), so the cache
// stays as large as what the context's recent draws showed. A lost target takes every entry.
//
// Threads and locks. The thread that opens a draw holds two locks until EndDraw: the process-wide
// draw lock (SharedDrawLock, ui/GraphicsFactories.h), because under Wine all targets share Direct3D
// devices that only one Direct2D draw may use at a time, and then the context's own lock, so a
// second thread waits for its turn. Making, resizing and releasing a target take the same two.
// Once shut-down has ended drawing (EndDrawingForGood), no entry opens a draw or makes a target.
// Lock order, never reversed:
//   a root's element lock (its render pass) -> the draw lock -> a context's lock
//     -> the element locks of the tree being drawn -> (the draw lock again, recursively, for a
//        picture drawn into on the way).
// A thread with an open draw never waits for another thread: no marshalled SendCall, Show, Hide
// or SendMessage to another GUI thread, since that thread may be waiting for the draw lock to
// paint. UpdateLayered's UpdateLayeredWindow acts on the drawing thread's own window only.
//
// Rectangles are inclusive: a rectangle covers its right column and bottom row. Every colour's
// alpha, and every picture, is multiplied by `opacity` / 255. Targets work at 96 DPI: the toolkit
// applies the DPI factor of GetDpiScale itself, to layout values, font sizes and pictures.
#pragma once

#include <d2d1.h>
#include <d3d10_1.h>
#include <dxgi.h>
#include <wrl/client.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/Color.h"
#include "core/CriticalSection.h"
#include "core/Rect.h"
#include "core/StringW.h"
#include "core/UniqueHandle.h"
#include "core/Vector.h"
#include "ui/GraphicsFactories.h"

class Font;
class Image;

struct MemoryDCTraits {
    static HDC Invalid() noexcept { return nullptr; }
    static void Close(HDC h) noexcept { DeleteDC(h); }
};
using UniqueMemoryDC = UniqueHandle<HDC, MemoryDCTraits>;  // CreateCompatibleDC

class RenderContext {
public:
    RenderContext() = default;
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    // Closes an open draw and drops the target and every cached bitmap; the next draw rebuilds them.
    void ReleaseResources();
    // A window target follows at once; a layered or image target is rebuilt at the new size.
    void Resize(const Vector2<int>& size);
    // Each of these replaces the current target and, when the new one could be made, opens a draw.
    void CreateWindowTarget(HWND hwnd);
    void CreateLayeredTarget();
    void SetTargetImage(Image* image);
    // Opens a draw over a picture of size at the top-left corner of the DIB section (not cleared).
    void BeginPicture(const Vector2<int>& size);
    // After the picture's draw was closed: a memory DC holding its pixels at (0, 0); null without one.
    HDC PictureDC() const { return pictureDC_.Get(); }
    // Opens a draw; waits while another thread draws. An image context without a target makes it.
    void BeginDraw();
    // Closes the draw; false when Direct2D reports a failure, after which the target is released
    // so that the next draw starts over with a new one (a lost device included).
    bool EndDraw();
    // Layered targets only, inside a draw: shows the picture drawn so far as the window's content
    // at screenRect, faded as a whole by `opacity`.
    bool UpdateLayered(HWND hwnd, const Rect<int>& screenRect);
    // Layered targets only, inside a draw after UpdateLayered: the DC of the picture it showed;
    // null otherwise.
    HDC LayeredPictureDC() const { return CanDraw() ? interopDC_ : nullptr; }

    bool HasTarget() const { return target_ != nullptr; }
    bool IsDrawing() const { return drawing_; }
    Vector2<int> GetSize() const { return {width_, height_}; }
    // For drawing that the primitives do not offer; null without a target.
    ID2D1RenderTarget* GetRenderTarget() const { return target_.Get(); }

    // Sets every pixel to the colour, alpha included (no blending, no opacity).
    void Clear(const Color32i& color);
    void FillRect(const Rect<int>& rect, const Color32i& color);
    void StrokeRect(const Rect<int>& rect, const Color32i& color, double width);
    void DrawLine(const Vector2<int>& from, const Vector2<int>& to, const Color32i& color, double width);
    void StrokeEllipse(const Vector2<int>& centre, const Vector2<double>& size, const Color32i& color, double width);
    // Rotated by angle degrees about its centre.
    void FillEllipse(const Vector2<int>& centre, const Vector2<double>& size, const Color32i& color, double angle);
    void FillPolygon(const std::vector<Vector2<int>>& points, const Color32i& color);
    void DrawText(const Rect<int>& rect, Font& font, const StringW& text);
    // Fitted and aligned by the image's alignment bits (ui/ImageFit.h).
    void DrawImage(const Rect<int>& rect, Image* image);
    void DrawBitmapRect(const Rect<double>& rect, Image* image);
    // The image's alpha as a mask over the colour, fitted as DrawImage fits the picture.
    // Drawn as a bitmap tinted once per colour, not as an opacity mask, which Wine leaves blank.
    void DrawImageMask(const Rect<int>& rect, const Color32i& color, Image* image);

    // The caller releases the brush; null when it cannot be made.
    ID2D1SolidColorBrush* CreateBrush(const Color32i& color);
    static Color32i ScaleAlpha(const Color32i& color, uint8_t opacity);
    static Vector2<double> GetDpiScale();
    // Where DrawImage puts the picture, in whole pixels: its size times the DPI factors, rounded.
    static Rect<int> GetImageRect(const Rect<int>& rect, Image* image);

    // Closed draws an unused cached bitmap outlives.
    static constexpr uint64_t kDrawsKept = 32;
    // The images that have bitmaps cached for this target.
    size_t CachedImageCount() const { return bitmapCache_.size(); }

    // Lowered per element while a tree draws; the constant alpha of a layered window's update.
    uint8_t opacity = 255;

private:
    // Direct2D bitmaps of one picture made for this target, one reference each, from the image's
    // generation kept here. A silhouette is kept in the last colour it was drawn in.
    struct CachedBitmaps {
        uint32_t generation = 0;
        uint64_t lastDraw = 0;  // drawsClosed_ when it was last drawn
        Microsoft::WRL::ComPtr<ID2D1Bitmap> picture;
        Microsoft::WRL::ComPtr<ID2D1Bitmap> silhouette;
        Color32i silhouetteColor;
    };
    std::unordered_map<uint64_t, CachedBitmaps> bitmapCache_;  // by image id
    uint64_t drawsClosed_ = 0;
    Image* targetImage = nullptr;  // the image that owns this context, for SetTargetImage

    // The texture, its surface, target and interop of a layered target or a picture.
    bool MakeTextureTarget(const Vector2<int>& size, ID2D1Factory* factory);
    bool TakeInteropDC();
    void CopyPictureOut();
    // After a target was made: the common start of its first draw.
    void OpenNewTarget();
    void OpenDraw();
    bool CanDraw() const { return target_ && drawing_; }
    // The target's brush set to the colour with `opacity` applied; null when it cannot be made.
    ID2D1SolidColorBrush* BrushFor(const Color32i& color);
    // The image's cache entry, emptied when the image's pixels changed since it was made.
    CachedBitmaps& CacheEntryFor(const Image& image);
    // Entries the last kDrawsKept draws did not use go.
    void DropUnusedBitmaps();
    ID2D1Bitmap* BitmapFor(Image* image);
    ID2D1Bitmap* SilhouetteFor(Image* image, const Color32i& color);
    // The rectangle DrawImage and DrawImageMask draw into; empty when there is nothing to draw.
    std::optional<Rect<double>> FittedImageRect(const Rect<int>& rect, Image* image);

    Microsoft::WRL::ComPtr<ID2D1RenderTarget> target_;
    Microsoft::WRL::ComPtr<ID2D1HwndRenderTarget> windowTarget_;  // the same target, window kind only
    Microsoft::WRL::ComPtr<ID3D10Texture2D> texture_;
    Microsoft::WRL::ComPtr<IDXGISurface> surface_;
    Microsoft::WRL::ComPtr<ID2D1GdiInteropRenderTarget> interop_;
    HDC interopDC_ = nullptr;
    // The picture: its DIB section and the memory DC that holds it; drawn through the texture.
    UniqueMemoryDC pictureDC_;
    UniqueGdiObject picture_;
    Vector2<int> pictureCapacity_;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> brush_;  // made with the target, dropped with it
    // A factory resource, valid for any target of its factory: kept across targets.
    Microsoft::WRL::ComPtr<ID2D1PathGeometry> polygon_;
    std::vector<Vector2<int>> polygonPoints_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool drawing_ = false;
    bool pictureClipped_ = false;  // a picture's draw is open, clipped to the size asked for

    // Every entry that touches the target holds these: the process-wide draw lock first, then the
    // context's own; they are left in the opposite order.
    struct TargetLocks {
        explicit TargetLocks(CriticalSection& own) : context(own) {}
        ScopedLock shared{SharedDrawLock()};
        ScopedLock context;
    };

    CriticalSection lock_;
    std::optional<TargetLocks> drawLock_;  // held from opening a draw to closing it
    GraphicsFailureLog targetFailure_;
};
