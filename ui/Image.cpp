/*
 * Loads pictures through WIC, keeps one bitmap source per image and turns it into Direct2D
 * bitmaps, icons or a surface to draw on. Loads and size changes pass through ReplaceBitmap, which
 * ends a pixel lock, moves the generation on and tells the draw context to release its resources.
 * The kept source is either a writable WIC bitmap or a read-only converter over a decoder;
 * LockPixels accepts the first alone, and GetDrawingSurface turns the second into the first by
 * copying. Width and height outlive the bitmap, so an emptied image keeps its last size.
 */
#include "ui/Image.h"

#include <atomic>
#include <utility>
#include <vector>

#include "core/AppState.h"
#include "core/BitmapFormat.h"
#include "core/UniqueHandle.h"
#include "ui/GraphicsFactories.h"
#include "ui/RenderContext.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr uint32_t kBytesPerPixel = 4;

// Every decoded picture is kept in the drawing format, premultiplied BGRA.
ComPtr<IWICBitmapSource> ConvertForDrawing(IWICImagingFactory* factory, IWICBitmapSource* source) {
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(&converter)))
        return nullptr;
    if (FAILED(converter->Initialize(source, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeMedianCut)))
        return nullptr;
    return converter;
}

ComPtr<IWICBitmapSource> DecodeFirstFrame(IWICImagingFactory* factory, IWICBitmapDecoder* decoder) {
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, &frame)))
        return nullptr;
    return ConvertForDrawing(factory, frame.Get());
}

// Raw image-file bytes of a resource; the memory belongs to the loaded library.
ComPtr<IWICBitmapSource> DecodeResource(IWICImagingFactory* factory, HMODULE library, unsigned resourceId) {
    // LoadSharedIcon looks for an icon group, while this looks for the single RT_ICON entry of
    // that number and then for raw data. The stream wraps the resource bytes without copying them
    // and the converter pulls pixels on demand, so the library must stay loaded as long as the
    // picture is in use.
    HRSRC found = FindResourceW(library, MAKEINTRESOURCEW(resourceId), RT_ICON);
    if (found == nullptr)
        found = FindResourceW(library, MAKEINTRESOURCEW(resourceId), RT_RCDATA);
    if (found == nullptr)
        return nullptr;
    HGLOBAL loaded = LoadResource(library, found);
    void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    DWORD size = SizeofResource(library, found);
    if (bytes == nullptr || size == 0)
        return nullptr;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(static_cast<BYTE*>(bytes), size)) ||
        FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnLoad, &decoder)))
        return nullptr;
    return DecodeFirstFrame(factory, decoder.Get());
}

// The bitmap is returned as WIC made it, without ConvertForDrawing; CreateD2DBitmap and
// CreateTintedD2DBitmap convert it when they need premultiplied pixels. Sizes of 0 without
// LR_DEFAULTSIZE ask for the resource's own size.
ComPtr<IWICBitmapSource> LoadSharedIcon(IWICImagingFactory* factory, HMODULE library, unsigned resourceId) {
    // Shared icons belong to the system's cache and are not destroyed.
    auto icon =
        static_cast<HICON>(LoadImageW(library, MAKEINTRESOURCEW(resourceId & 0xFFFF), IMAGE_ICON, 0, 0, LR_SHARED));
    if (icon == nullptr)
        return nullptr;
    ComPtr<IWICBitmap> bitmap;
    if (FAILED(factory->CreateBitmapFromHICON(icon, &bitmap)))
        return nullptr;
    return bitmap;
}

}  // namespace

Image::Image() = default;

Image::Image(HBITMAP source) {
    IWICImagingFactory* factory = GetImagingFactory();
    ComPtr<IWICBitmap> copy;
    if (factory != nullptr &&
        SUCCEEDED(factory->CreateBitmapFromHBITMAP(source, nullptr, WICBitmapUsePremultipliedAlpha, &copy))) {
        bitmap = copy;
        ReadSize();
    }
}

// WICBitmapCacheOnLoad copies the pixels now, so later drawing into either image does not reach
// the other. The mask carries over the alignment bits and no other flag.
Image::Image(const Image& other) : imageFlags(static_cast<uint8_t>(other.imageFlags & kAlignMask)) {
    IWICImagingFactory* factory = GetImagingFactory();
    ComPtr<IWICBitmap> copy;
    if (other.bitmap && factory != nullptr &&
        SUCCEEDED(factory->CreateBitmapFromSource(other.bitmap.Get(), WICBitmapCacheOnLoad, &copy))) {
        bitmap = copy;
        ReadSize();
    }
}

Image::~Image() {
    // The context draws into our pixels: it goes first.
    drawContext.reset();
    UnlockPixels();
    bitmap.Reset();
}

// Relaxed order is enough, since the ids need only differ and order no other memory. Counting
// starts at 1, which leaves 0 free of any image.
uint64_t Image::NextId() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

std::unique_ptr<Image> Image::FromIcon(unsigned resourceId) {
    auto image = std::make_unique<Image>();
    image->LoadIcon(resourceId);
    return image;
}

bool Image::LoadIcon(unsigned resourceId) {
    // The old picture goes before anything can fail, so a failed load never leaves it on show.
    ReplaceBitmap(nullptr);
    // Without the library there is nothing to load; a null module would mean the program's own file.
    HMODULE library = AppState().resourceModule;
    IWICImagingFactory* factory = GetImagingFactory();
    if (library == nullptr || factory == nullptr)
        return false;
    ComPtr<IWICBitmapSource> picture = LoadSharedIcon(factory, library, resourceId);
    if (!picture)
        picture = DecodeResource(factory, library, resourceId);
    if (!picture)
        return false;
    ReplaceBitmap(picture);
    return true;
}

bool Image::LoadFile(const StringW& path) {
    ReplaceBitmap(nullptr);
    IWICImagingFactory* factory = GetImagingFactory();
    if (factory == nullptr)
        return false;
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromFilename(path.CStr(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad,
                                                  &decoder)))
        return false;
    ComPtr<IWICBitmapSource> picture = DecodeFirstFrame(factory, decoder.Get());
    if (!picture)
        return false;
    ReplaceBitmap(picture);
    return true;
}

// An equal size returns early and keeps the pixels: SetSize of 16 x 16 on a 16 x 16 picture
// changes nothing, while 32 x 16 drops it. The new size is stored first because ReplaceBitmap with
// null does not read one.
void Image::SetSize(const Vector2<int>& size) {
    if (size.x == width && size.y == height)
        return;
    width = size.x;
    height = size.y;
    ReplaceBitmap(nullptr);
    if (drawContext)
        drawContext->Resize(size);
}

ComPtr<ID2D1Bitmap> Image::CreateD2DBitmap(ID2D1RenderTarget* target) {
    IWICImagingFactory* factory = GetImagingFactory();
    if (factory == nullptr || target == nullptr)
        return nullptr;
    if (!bitmap) {
        // A sized image without a picture draws as transparent pixels.
        ComPtr<IWICBitmap> blank;
        if (FAILED(factory->CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &blank)))
            return nullptr;
        // The blank bitmap is kept, so the next call reuses it and GetDrawingSurface can hand it
        // out for drawing without a copy.
        bitmap = blank;
    }
    ComPtr<IWICBitmapSource> converted = ConvertForDrawing(factory, bitmap.Get());
    ComPtr<ID2D1Bitmap> result;
    if (!converted || FAILED(target->CreateBitmapFromWicBitmap(converted.Get(), nullptr, &result)))
        return nullptr;
    return result;
}

ComPtr<ID2D1Bitmap> Image::CreateTintedD2DBitmap(ID2D1RenderTarget* target, const Color32i& tint) {
    IWICImagingFactory* factory = GetImagingFactory();
    // Unlike CreateD2DBitmap, this makes no blank picture. The size check must come before the
    // casts to unsigned below, where a negative size would become a huge one.
    if (factory == nullptr || target == nullptr || !bitmap || width <= 0 || height <= 0)
        return nullptr;
    ComPtr<IWICBitmapSource> converted = ConvertForDrawing(factory, bitmap.Get());
    const uint32_t rowBytes = static_cast<uint32_t>(width) * kBytesPerPixel;
    std::vector<uint8_t> silhouette(static_cast<size_t>(rowBytes) * static_cast<uint32_t>(height));
    WICRect whole{0, 0, width, height};
    if (!converted ||
        FAILED(converted->CopyPixels(&whole, rowBytes, static_cast<UINT>(silhouette.size()), silhouette.data())))
        return nullptr;
    // Multiplies two values of 0 to 255 as fractions of 255, rounded to nearest. Picture alpha 128
    // under tint alpha 128 gives (16384 + 127) / 255 = 64; a tint red of 255 then becomes (16320 +
    // 127) / 255 = 64, so no colour exceeds its alpha, as premultiplied pixels require.
    auto scale = [](uint32_t value, uint32_t by) { return static_cast<uint8_t>((value * by + 127) / 255); };
    for (size_t at = 0; at < silhouette.size(); at += kBytesPerPixel) {
        // The picture's own colours are overwritten and only its alpha counts. The colours are
        // scaled by the combined alpha, not by the tint's, so it has to be computed first.
        uint8_t alpha = scale(silhouette[at + 3], tint.a);
        silhouette[at] = scale(tint.b, alpha);
        silhouette[at + 1] = scale(tint.g, alpha);
        silhouette[at + 2] = scale(tint.r, alpha);
        silhouette[at + 3] = alpha;
    }
    D2D1_BITMAP_PROPERTIES format{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96.0f, 96.0f};
    ComPtr<ID2D1Bitmap> result;
    if (FAILED(target->CreateBitmap(D2D1_SIZE_U{static_cast<UINT32>(width), static_cast<UINT32>(height)},
                                    silhouette.data(), rowBytes, &format, &result)))
        return nullptr;
    return result;
}

HICON Image::CreateIcon() {
    UniqueGdiObject mask(CreateBitmap(width, height, 1, 1, nullptr));
    BITMAPINFO format = TopDown32BitFormat(width, height);
    // CopyPixels below takes this as its buffer size: 32 x 32 pixels make 4096 bytes, in rows of
    // 128.
    format.bmiHeader.biSizeImage = static_cast<DWORD>(width) * height * kBytesPerPixel;
    void* colourBits = nullptr;
    UniqueGdiObject colour(CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &colourBits, nullptr, 0));
    if (!mask || !colour || colourBits == nullptr)
        return nullptr;
    if (bitmap) {
        WICRect whole{0, 0, width, height};
        // An image that cannot give its pixels still makes an icon: a transparent one.
        bitmap->CopyPixels(&whole, static_cast<UINT>(width) * kBytesPerPixel, format.bmiHeader.biSizeImage,
                           static_cast<BYTE*>(colourBits));
    }
    ICONINFO info{TRUE, 0, 0, static_cast<HBITMAP>(mask.Get()), static_cast<HBITMAP>(colour.Get())};
    // CreateIconIndirect copies both bitmaps, so the mask and colour handles can be deleted on
    // return while the icon lives on.
    return CreateIconIndirect(&info);
}

RenderContext* Image::GetDrawContext() {
    if (!drawContext) {
        drawContext = std::make_unique<RenderContext>();
        // The context is given this image's address; as the image owns the context and resets it
        // first in the destructor, the address stays valid for it.
        drawContext->SetTargetImage(this);
    }
    return drawContext.get();
}

bool Image::LockPixels() {
    // A second call gives up the first lock, and pointers taken from it end there. It also sets
    // pixels to null, so after any failure below pixels is null, though stride and dataSize may
    // still hold older values.
    UnlockPixels();
    ComPtr<IWICBitmap> lockable;
    // The query for IWICBitmap fails for a converter, which is how decoded pictures are refused.
    // After GetDrawingSurface has replaced one by its copy, the same image can be locked.
    if (!bitmap || FAILED(bitmap.As(&lockable)))
        return false;
    WICRect whole{0, 0, width, height};
    UINT size = 0;
    BYTE* data = nullptr;
    UINT rowStride = 0;
    if (FAILED(lockable->Lock(&whole, WICBitmapLockRead | WICBitmapLockWrite, &pixelLock)) || !pixelLock)
        return false;
    if (FAILED(pixelLock->GetStride(&rowStride)) || FAILED(pixelLock->GetDataPointer(&size, &data))) {
        pixelLock.Reset();
        return false;
    }
    stride = rowStride;
    dataSize = size;
    pixels = data;
    // Written in place from here on: what the contexts converted before is stale.
    MarkPixelsChanged();
    return true;
}

void Image::UnlockPixels() {
    pixelLock.Reset();
    pixels = nullptr;
}

IWICImagingFactory* Image::GetImagingFactory() {
    return SharedImagingFactory();
}

// The lock ends before the bitmap it belongs to is swapped. A null source empties the image but
// leaves width and height alone.
void Image::ReplaceBitmap(ComPtr<IWICBitmapSource> source) {
    UnlockPixels();
    MarkPixelsChanged();
    bitmap = std::move(source);
    if (bitmap)
        ReadSize();
    if (drawContext)
        drawContext->ReleaseResources();
}

ComPtr<IWICBitmap> Image::GetDrawingSurface() {
    ComPtr<IWICBitmap> surface;
    // An already writable bitmap is returned as it is and the generation stays put, so whoever
    // draws into it must call MarkPixelsChanged afterwards.
    if (bitmap && SUCCEEDED(bitmap.As(&surface)))
        return surface;
    IWICImagingFactory* factory = GetImagingFactory();
    if (factory == nullptr)
        return nullptr;
    // A decoded picture is read-only: drawing goes into a copy of its pixels.
    HRESULT made =
        bitmap ? factory->CreateBitmapFromSource(bitmap.Get(), WICBitmapCacheOnLoad, &surface)
               : factory->CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &surface);
    if (FAILED(made))
        return nullptr;
    UnlockPixels();
    // The copy is drawn into next.
    MarkPixelsChanged();
    // Assigned directly, since ReplaceBitmap would also make the draw context release its
    // resources. The copy has the size of its source, so width and height still hold. On a failure
    // above, the old picture is untouched.
    bitmap = surface;
    return surface;
}

// Needs a bitmap, which its callers check first. If WIC cannot tell the size, the previous one
// stays.
void Image::ReadSize() {
    UINT w = 0;
    UINT h = 0;
    if (SUCCEEDED(bitmap->GetSize(&w, &h))) {
        width = static_cast<int32_t>(w);
        height = static_cast<int32_t>(h);
    }
}
