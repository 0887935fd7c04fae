#include "ui/RenderContext.h"

#include <d2d1helper.h>

#include "core/BitmapFormat.h"
#include "ui/DpiScale.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageFit.h"

using Microsoft::WRL::ComPtr;

namespace {

// An inclusive pixel rectangle covers its last row and column.
constexpr float kInclusiveEdge = 0.9999f;
// Targets draw in pixels; the toolkit scales by the DPI factor itself.
constexpr float kTargetDpi = 96.0f;

D2D1_RECT_F ToD2D(const Rect<int>& r) {
    return D2D1::RectF(static_cast<float>(r.left), static_cast<float>(r.top), r.right + kInclusiveEdge,
                       r.bottom + kInclusiveEdge);
}

D2D1_RECT_F ToD2D(const Rect<double>& r) {
    return D2D1::RectF(static_cast<float>(r.left), static_cast<float>(r.top),
                       static_cast<float>(r.right + kInclusiveEdge), static_cast<float>(r.bottom + kInclusiveEdge));
}

D2D1_POINT_2F ToD2D(const Vector2<int>& p) {
    return D2D1::Point2F(static_cast<float>(p.x), static_cast<float>(p.y));
}

D2D1_COLOR_F ToD2D(const Color32i& c) {
    return D2D1::ColorF(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

D2D1_ELLIPSE EllipseOf(const Vector2<int>& centre, const Vector2<double>& size) {
    return D2D1::Ellipse(ToD2D(centre), static_cast<float>(size.x * 0.5), static_cast<float>(size.y * 0.5));
}

}  // namespace

RenderContext::~RenderContext() {
    ReleaseResources();
}

void RenderContext::ReleaseResources() {
    TargetLocks guard(lock_);
    if (drawing_)
        EndDraw();
    bitmapCache_.clear();
    brush_.Reset();
    interop_.Reset();
    pictureDC_.Reset();  // before its bitmap, which it still holds
    picture_.Reset();
    pictureCapacity_ = {};
    texture_.Reset();
    surface_.Reset();
    windowTarget_.Reset();
    target_.Reset();
}

void RenderContext::Resize(const Vector2<int>& size) {
    TargetLocks guard(lock_);
    if (size.x == width_ && size.y == height_)
        return;
    width_ = size.x;
    height_ = size.y;
    if (targetImage == nullptr && !surface_) {
        if (windowTarget_)
            windowTarget_->Resize(D2D1::SizeU(static_cast<UINT32>(width_), static_cast<UINT32>(height_)));
    } else {
        ReleaseResources();
    }
}

void RenderContext::CreateWindowTarget(HWND hwnd) {
    TargetLocks guard(lock_);
    if (DrawingEnded())
        return;  // a target that would never be drawn into
    ReleaseResources();
    ID2D1Factory* factory = SharedD2DFactory();
    if (factory == nullptr)
        return;
    auto properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(DXGI_FORMAT_UNKNOWN, D2D1_ALPHA_MODE_PREMULTIPLIED),
        kTargetDpi, kTargetDpi);
    auto windowProperties =
        D2D1::HwndRenderTargetProperties(hwnd, D2D1::SizeU(static_cast<UINT32>(width_), static_cast<UINT32>(height_)));
    ComPtr<ID2D1HwndRenderTarget> window;
    HRESULT result = factory->CreateHwndRenderTarget(properties, windowProperties, &window);
    if (FAILED(result)) {
        targetFailure_.Report(L"CreateHwndRenderTarget", result);
        return;
    }
    windowTarget_ = window;
    target_ = window;
    OpenNewTarget();
}

void RenderContext::CreateLayeredTarget() {
    TargetLocks guard(lock_);
    if (DrawingEnded())
        return;  // a target that would never be drawn into
    ReleaseResources();
    if (MakeTextureTarget({width_, height_}, SharedD2DFactory()))
        OpenNewTarget();
}

// A GDI-compatible texture on the shared device with a DXGI surface target over it: the target
// layered windows and pictures draw into, read back through the interop DC.
bool RenderContext::MakeTextureTarget(const Vector2<int>& size, ID2D1Factory* factory) {
    ComPtr<ID3D10Device1> device = SharedD3DDevice();
    if (!device || factory == nullptr)
        return false;
    D3D10_TEXTURE2D_DESC description{};
    description.Width = static_cast<UINT>(size.x);
    description.Height = static_cast<UINT>(size.y);
    description.MipLevels = 1;
    description.ArraySize = 1;
    description.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    description.SampleDesc = {1, 0};
    description.Usage = D3D10_USAGE_DEFAULT;
    description.BindFlags = D3D10_BIND_RENDER_TARGET;
    description.MiscFlags = D3D10_RESOURCE_MISC_GDI_COMPATIBLE;
    HRESULT result = device->CreateTexture2D(&description, nullptr, &texture_);
    if (FAILED(result)) {
        // A removed device never recovers: the next attempt starts from a new one.
        if (FAILED(device->GetDeviceRemovedReason()))
            DropSharedD3DDevice(device.Get());
        targetFailure_.Report(L"CreateTexture2D", result);
        return false;
    }
    if (FAILED(texture_.As(&surface_))) {
        ReleaseResources();
        return false;
    }
    auto properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
        kTargetDpi, kTargetDpi, D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE);
    result = factory->CreateDxgiSurfaceRenderTarget(surface_.Get(), properties, &target_);
    if (FAILED(result) || FAILED(target_.As(&interop_))) {
        targetFailure_.Report(L"CreateDxgiSurfaceRenderTarget", result);
        ReleaseResources();
        return false;
    }
    return true;
}

// The picture is drawn into a texture that is kept and grown in steps, so a picture that changes
// its size a little (a shrinking circle, a marker near an edge) makes no new one. A DC target bound
// to the DIB section would be simpler, but under Wine it makes a texture at every bind: a small
// animated picture then costs several milliseconds a frame.
void RenderContext::BeginPicture(const Vector2<int>& size) {
    constexpr int kGrowthStep = 64;
    TargetLocks guard(lock_);
    if (DrawingEnded())
        return;  // a target that would never be drawn into
    if (drawing_)
        EndDraw();
    if (size.x < 1 || size.y < 1)
        return;
    if (!picture_ || size.x > pictureCapacity_.x || size.y > pictureCapacity_.y) {
        ReleaseResources();
        const Vector2<int> capacity{(size.x + kGrowthStep - 1) / kGrowthStep * kGrowthStep,
                                    (size.y + kGrowthStep - 1) / kGrowthStep * kGrowthStep};
        const BITMAPINFO format = TopDown32BitFormat(capacity.x, capacity.y);
        void* bits = nullptr;
        picture_.Reset(CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
        pictureDC_.Reset(CreateCompatibleDC(nullptr));
        if (!picture_ || !pictureDC_) {
            targetFailure_.Report(L"CreateDIBSection for a picture", HRESULT_FROM_WIN32(GetLastError()));
            ReleaseResources();
            return;
        }
        SelectObject(pictureDC_.Get(), picture_.Get());
        // Pictures keep to the factory without window targets: the one with them draws nothing
        // once one of its windows was destroyed.
        if (!MakeTextureTarget(capacity, SharedPictureD2DFactory())) {
            ReleaseResources();
            return;
        }
        pictureCapacity_ = capacity;
        OpenNewTarget();
    } else {
        OpenDraw();
    }
    width_ = size.x;
    height_ = size.y;
    if (!drawing_)
        return;  // drawing has ended for good
    target_->PushAxisAlignedClip(D2D1::RectF(0, 0, static_cast<float>(size.x), static_cast<float>(size.y)),
                                 D2D1_ANTIALIAS_MODE_ALIASED);
    pictureClipped_ = true;
}

void RenderContext::SetTargetImage(Image* image) {
    if (DrawingEnded())
        return;  // not even a turn at the draw lock
    TargetLocks guard(lock_);
    if (DrawingEnded())
        return;  // a target that would never be drawn into
    ReleaseResources();
    targetImage = image;
    if (image == nullptr)
        return;
    width_ = image->width;
    height_ = image->height;
    ComPtr<IWICBitmap> pixels = image->GetDrawingSurface();
    ID2D1Factory* factory = SharedPictureD2DFactory();
    if (!pixels || factory == nullptr)
        return;
    auto properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
        kTargetDpi, kTargetDpi);
    HRESULT result = factory->CreateWicBitmapRenderTarget(pixels.Get(), properties, &target_);
    if (FAILED(result)) {
        targetFailure_.Report(L"CreateWicBitmapRenderTarget", result);
        return;
    }
    OpenNewTarget();
}

void RenderContext::OpenNewTarget() {
    targetFailure_.Clear();
    target_->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE);
    brush_.Attach(CreateBrush(Color32i{0, 0, 0, 255}));
    OpenDraw();
}

void RenderContext::OpenDraw() {
    // Also for a thread that waited for the draw lock while drawing ended.
    if (DrawingEnded())
        return;
    target_->BeginDraw();
    target_->SetTransform(D2D1::Matrix3x2F::Identity());
    drawing_ = true;
    drawLock_.emplace(lock_);
}

void RenderContext::BeginDraw() {
    if (DrawingEnded())
        return;  // not even a turn at the draw lock
    // Taken before looking at the state, so a second thread waits here until the draw closes.
    TargetLocks guard(lock_);
    if (drawing_)
        return;
    if (target_)
        OpenDraw();
    else if (targetImage != nullptr)
        SetTargetImage(targetImage);
}

bool RenderContext::EndDraw() {
    TargetLocks guard(lock_);
    if (!drawing_)
        return true;
    if (pictureClipped_) {
        target_->PopAxisAlignedClip();
        pictureClipped_ = false;
        CopyPictureOut();
    }
    if (interopDC_ != nullptr) {
        RECT nothingDrawn{};
        interop_->ReleaseDC(&nothingDrawn);
        interopDC_ = nullptr;
    }
    HRESULT result = target_->EndDraw();
    drawing_ = false;
    ++drawsClosed_;
    DropUnusedBitmaps();
    drawLock_.reset();
    if (SUCCEEDED(result))
        return true;
    // Includes D2DERR_RECREATE_TARGET: everything is made again on the next draw.
    targetFailure_.Report(L"EndDraw", result);
    ReleaseResources();
    return false;
}

bool RenderContext::TakeInteropDC() {
    if (interopDC_ != nullptr)
        return true;
    HRESULT result = interop_->GetDC(D2D1_DC_INITIALIZE_MODE_COPY, &interopDC_);
    if (SUCCEEDED(result))
        return true;
    interopDC_ = nullptr;
    targetFailure_.Report(L"Taking the drawn surface's DC", result);
    return false;
}

// The drawn part of the picture's texture into its DIB section, where PictureDC offers it.
void RenderContext::CopyPictureOut() {
    if (!TakeInteropDC())
        return;
    if (!BitBlt(pictureDC_.Get(), 0, 0, width_, height_, interopDC_, 0, 0, SRCCOPY))
        targetFailure_.Report(L"Copying a picture out", HRESULT_FROM_WIN32(GetLastError()));
}

bool RenderContext::UpdateLayered(HWND hwnd, const Rect<int>& screenRect) {
    if (!CanDraw() || !interop_ || !TakeInteropDC())
        return false;
    POINT position{screenRect.left, screenRect.top};
    SIZE size{screenRect.right - screenRect.left + 1, screenRect.bottom - screenRect.top + 1};
    POINT source{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, opacity, AC_SRC_ALPHA};
    if (UpdateLayeredWindow(hwnd, nullptr, &position, &size, interopDC_, &source, 0, &blend, ULW_ALPHA))
        return true;
    DWORD error = GetLastError();
    targetFailure_.Report(L"UpdateLayeredWindow", HRESULT_FROM_WIN32(error));
    return false;
}

void RenderContext::Clear(const Color32i& color) {
    if (CanDraw())
        target_->Clear(ToD2D(color));
}

ID2D1SolidColorBrush* RenderContext::BrushFor(const Color32i& color) {
    // Made again if it could not be made with the target.
    if (!brush_)
        brush_.Attach(CreateBrush(Color32i{0, 0, 0, 255}));
    if (brush_)
        brush_->SetColor(ToD2D(ScaleAlpha(color, opacity)));
    return brush_.Get();
}

ID2D1SolidColorBrush* RenderContext::CreateBrush(const Color32i& color) {
    ID2D1SolidColorBrush* brush = nullptr;
    D2D1_COLOR_F value = ToD2D(color);
    if (target_ && FAILED(target_->CreateSolidColorBrush(&value, nullptr, &brush)))
        brush = nullptr;
    return brush;
}

Color32i RenderContext::ScaleAlpha(const Color32i& color, uint8_t opacity) {
    if (opacity == 255)
        return color;
    return {color.r, color.g, color.b, static_cast<uint8_t>(color.a * opacity / 255)};
}

void RenderContext::FillRect(const Rect<int>& rect, const Color32i& color) {
    if (!CanDraw())
        return;
    if (ID2D1SolidColorBrush* brush = BrushFor(color))
        target_->FillRectangle(ToD2D(rect), brush);
}

void RenderContext::StrokeRect(const Rect<int>& rect, const Color32i& color, double width) {
    if (!CanDraw())
        return;
    if (ID2D1SolidColorBrush* brush = BrushFor(color))
        target_->DrawRectangle(ToD2D(rect), brush, static_cast<float>(width));
}

void RenderContext::DrawLine(const Vector2<int>& from, const Vector2<int>& to, const Color32i& color, double width) {
    if (!CanDraw())
        return;
    if (ID2D1SolidColorBrush* brush = BrushFor(color))
        target_->DrawLine(ToD2D(from), ToD2D(to), brush, static_cast<float>(width));
}

void RenderContext::StrokeEllipse(const Vector2<int>& centre, const Vector2<double>& size, const Color32i& color,
                                  double width) {
    if (!CanDraw())
        return;
    if (ID2D1SolidColorBrush* brush = BrushFor(color))
        target_->DrawEllipse(EllipseOf(centre, size), brush, static_cast<float>(width));
}

void RenderContext::FillEllipse(const Vector2<int>& centre, const Vector2<double>& size, const Color32i& color,
                                double angle) {
    if (!CanDraw())
        return;
    ID2D1SolidColorBrush* brush = BrushFor(color);
    if (!brush)
        return;
    target_->SetTransform(D2D1::Matrix3x2F::Rotation(static_cast<float>(angle), ToD2D(centre)));
    target_->FillEllipse(EllipseOf(centre, size), brush);
    target_->SetTransform(D2D1::Matrix3x2F::Identity());
}

void RenderContext::FillPolygon(const std::vector<Vector2<int>>& points, const Color32i& color) {
    if (!CanDraw() || points.empty())
        return;
    // The geometry must come from the target's own factory (windows and pictures have one each).
    ComPtr<ID2D1Factory> factory;
    target_->GetFactory(&factory);
    if (!factory)
        return;
    if (polygon_) {
        ComPtr<ID2D1Factory> madeBy;
        polygon_->GetFactory(&madeBy);
        if (madeBy != factory)
            polygon_.Reset();
    }
    // A path geometry is closed for good once made, so only a polygon with the same points
    // (a marker drawn frame after frame) can use it again.
    if (!polygon_ || points != polygonPoints_) {
        polygon_.Reset();
        polygonPoints_.clear();
        ComPtr<ID2D1PathGeometry> path;
        ComPtr<ID2D1GeometrySink> sink;
        if (FAILED(factory->CreatePathGeometry(&path)) || FAILED(path->Open(&sink)))
            return;
        sink->BeginFigure(ToD2D(points.front()), D2D1_FIGURE_BEGIN_FILLED);
        for (size_t i = 1; i < points.size(); ++i)
            sink->AddLine(ToD2D(points[i]));
        sink->AddLine(ToD2D(points.front()));
        sink->EndFigure(D2D1_FIGURE_END_CLOSED);
        if (FAILED(sink->Close()))
            return;
        polygon_ = path;
        polygonPoints_ = points;
    }
    if (ID2D1SolidColorBrush* brush = BrushFor(color))
        target_->FillGeometry(polygon_.Get(), brush);
}

void RenderContext::DrawText(const Rect<int>& rect, Font& font, const StringW& text) {
    if (!CanDraw())
        return;
    IDWriteTextFormat* format = font.GetTextFormat();
    ID2D1SolidColorBrush* brush = BrushFor(font.color);
    if (format == nullptr || !brush)
        return;
    D2D1_RECT_F area = ToD2D(rect);
    target_->DrawText(text.CStr(), text.length, format, &area, brush, D2D1_DRAW_TEXT_OPTIONS_NONE,
                      DWRITE_MEASURING_MODE_NATURAL);
}

RenderContext::CachedBitmaps& RenderContext::CacheEntryFor(const Image& image) {
    CachedBitmaps& entry = bitmapCache_[image.Id()];
    if (entry.generation != image.Generation()) {
        entry = CachedBitmaps();
        entry.generation = image.Generation();
    }
    entry.lastDraw = drawsClosed_;
    return entry;
}

void RenderContext::DropUnusedBitmaps() {
    std::erase_if(bitmapCache_, [&](const auto& cached) { return drawsClosed_ - cached.second.lastDraw > kDrawsKept; });
}

ID2D1Bitmap* RenderContext::BitmapFor(Image* image) {
    CachedBitmaps& entry = CacheEntryFor(*image);
    if (!entry.picture)
        entry.picture = image->CreateD2DBitmap(target_.Get());
    return entry.picture.Get();
}

ID2D1Bitmap* RenderContext::SilhouetteFor(Image* image, const Color32i& color) {
    CachedBitmaps& entry = CacheEntryFor(*image);
    if (!entry.silhouette || entry.silhouetteColor != color) {
        entry.silhouette = image->CreateTintedD2DBitmap(target_.Get(), color);
        entry.silhouetteColor = color;
    }
    return entry.silhouette.Get();
}

std::optional<Rect<double>> RenderContext::FittedImageRect(const Rect<int>& rect, Image* image) {
    if (image == nullptr || rect.right < rect.left || rect.bottom < rect.top)
        return std::nullopt;
    Vector2<double> scale = GetDpiScale();
    return FitImage(rect, image->width * scale.x, image->height * scale.y, image->imageFlags);
}

void RenderContext::DrawImage(const Rect<int>& rect, Image* image) {
    if (std::optional<Rect<double>> placed = FittedImageRect(rect, image))
        DrawBitmapRect(*placed, image);
}

void RenderContext::DrawBitmapRect(const Rect<double>& rect, Image* image) {
    if (!CanDraw() || image == nullptr)
        return;
    if (ID2D1Bitmap* bitmap = BitmapFor(image))
        target_->DrawBitmap(bitmap, ToD2D(rect), opacity / 255.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
}

void RenderContext::DrawImageMask(const Rect<int>& rect, const Color32i& color, Image* image) {
    if (!CanDraw())
        return;
    std::optional<Rect<double>> placed = FittedImageRect(rect, image);
    if (!placed)
        return;
    if (ID2D1Bitmap* silhouette = SilhouetteFor(image, color))
        target_->DrawBitmap(silhouette, ToD2D(*placed), opacity / 255.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR,
                            nullptr);
}

Vector2<double> RenderContext::GetDpiScale() {
    return ScreenDpiScale();
}

Rect<int> RenderContext::GetImageRect(const Rect<int>& rect, Image* image) {
    if (image == nullptr)
        return rect;
    // The exact factor, as DrawImage uses it: a factor rounded to a whole number left pictures at
    // their 96-DPI size at 125 % and made room for twice their size at 150 %.
    const Vector2<double> scale = GetDpiScale();
    return FitImageWhole(rect, RoundToInt(image->width * scale.x), RoundToInt(image->height * scale.y),
                         image->imageFlags);
}
