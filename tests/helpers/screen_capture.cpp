// screen_capture <file.png>: saves the screen as the user sees it, layered windows and the mouse
// pointer included, as a PNG file. tools/run.sh takes its screenshots with it.
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/BitmapFormat.h"

using Microsoft::WRL::ComPtr;

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // BGRA, top row first
};

Picture CaptureScreen() {
    Picture picture;
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    picture.width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    picture.height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (picture.width <= 0 || picture.height <= 0)
        return picture;

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = TopDown32BitFormat(picture.width, picture.height);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, picture.width, picture.height, screen, left, top, SRCCOPY | CAPTUREBLT);
        // The pointer is not part of the screen's pixels: it is drawn in where the system has it, as
        // the arrow when no window has set a shape (over the bare desktop of a virtual display).
        CURSORINFO cursor{};
        cursor.cbSize = sizeof(cursor);
        POINT at{};
        HCURSOR shape = nullptr;
        if (GetCursorInfo(&cursor) && (cursor.flags & CURSOR_SHOWING)) {
            at = cursor.ptScreenPos;
            shape = cursor.hCursor;
        } else {
            GetCursorPos(&at);
        }
        ICONINFO icon{};
        // Another process's cursor cannot always be read: the arrow stands in for it.
        if (!shape || !GetIconInfo(shape, &icon)) {
            shape = LoadCursorW(nullptr, IDC_ARROW);
            if (!shape || !GetIconInfo(shape, &icon))
                shape = nullptr;
        }
        if (shape) {
            DrawIconEx(memory, at.x - left - static_cast<int>(icon.xHotspot),
                       at.y - top - static_cast<int>(icon.yHotspot), shape, 0, 0, 0, nullptr, DI_NORMAL);
            if (icon.hbmMask)
                DeleteObject(icon.hbmMask);
            if (icon.hbmColor)
                DeleteObject(icon.hbmColor);
        }
        GdiFlush();
        const auto* words = static_cast<const uint32_t*>(bits);
        picture.pixels.assign(words, words + static_cast<size_t>(picture.width) * picture.height);
        for (uint32_t& pixel : picture.pixels)
            pixel |= 0xff000000u;  // the screen is opaque; GDI leaves the alpha byte undefined
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return picture;
}

bool SavePng(const Picture& picture, const wchar_t* path) {
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    const UINT stride = static_cast<UINT>(picture.width) * 4;
    return SUCCEEDED(
               CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) &&
           SUCCEEDED(factory->CreateStream(&stream)) &&
           SUCCEEDED(stream->InitializeFromFilename(path, GENERIC_WRITE)) &&
           SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
           SUCCEEDED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) &&
           SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
           SUCCEEDED(frame->SetSize(static_cast<UINT>(picture.width), static_cast<UINT>(picture.height))) &&
           SUCCEEDED(frame->SetPixelFormat(&format)) && IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA) &&
           SUCCEEDED(frame->WritePixels(static_cast<UINT>(picture.height), stride, stride * picture.height,
                                        reinterpret_cast<BYTE*>(const_cast<uint32_t*>(picture.pixels.data())))) &&
           SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        fwprintf(stderr, L"usage: screen_capture <file.png>\n");
        return 2;
    }
    SetProcessDPIAware();
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
        return 1;
    const Picture picture = CaptureScreen();
    const bool saved = !picture.pixels.empty() && SavePng(picture, argv[1]);
    CoUninitialize();
    return saved ? 0 : 1;
}
