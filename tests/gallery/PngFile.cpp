/*
 * Packs the grabbed pixels into one buffer of padded rows, then has WIC encode it as a PNG through
 * a chain of calls that ends at the first failure, so the caller learns that a step failed but not
 * which.
 */
#include "PngFile.h"

#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <vector>

#include "ui/Image.h"

using Microsoft::WRL::ComPtr;

namespace gallery {

bool SavePng(const screentest::ScreenGrab& grab, const std::wstring& path) {
    IWICImagingFactory* factory = Image::GetImagingFactory();
    if (!factory)
        return false;
    const UINT width = static_cast<UINT>(grab.Width());
    const UINT height = static_cast<UINT>(grab.Height());
    // Rounds each row up to a multiple of four bytes: a width of 5 needs 15 bytes and gets 16, a
    // width of 4 keeps its 12.
    const UINT stride = (width * 3 + 3) & ~3u;
    std::vector<uint8_t> rows(static_cast<size_t>(stride) * height);
    for (UINT y = 0; y < height; ++y) {
        uint8_t* row = rows.data() + static_cast<size_t>(y) * stride;
        for (UINT x = 0; x < width; ++x) {
            const Color32i c = grab.At(static_cast<int>(x), static_cast<int>(y));
            row[3 * x] = c.b;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.r;
        }
    }

    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> options;
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    // SetPixelFormat may replace the format asked for with another; the GUID check then stops the
    // chain, since the rows hold blue, green, red bytes. The frame has to be committed before its
    // encoder.
    bool written = SUCCEEDED(factory->CreateStream(&stream)) &&
                   SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
                   SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
                   SUCCEEDED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) &&
                   SUCCEEDED(encoder->CreateNewFrame(&frame, &options)) &&
                   SUCCEEDED(frame->Initialize(options.Get())) && SUCCEEDED(frame->SetSize(width, height)) &&
                   SUCCEEDED(frame->SetPixelFormat(&format)) && IsEqualGUID(format, GUID_WICPixelFormat24bppBGR) &&
                   SUCCEEDED(frame->WritePixels(height, stride, static_cast<UINT>(rows.size()), rows.data())) &&
                   SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
    return written;
}

}  // namespace gallery
