// Building blocks for the toolkit's drawing tests: an Image used as a drawing surface (a canvas)
// whose pixels the test reads back, and the picture library loaded as the program loads it.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/AppState.h"
#include "core/Color.h"
#include "core/ModuleFiles.h"
#include "core/Rect.h"
#include "ui/Image.h"
#include "ui/RenderContext.h"

namespace canvastest {

inline constexpr Color32i kClear{0, 0, 0, 0};
inline constexpr Color32i kRed{255, 0, 0, 255};
inline constexpr Color32i kGreen{0, 255, 0, 255};
inline constexpr Color32i kBlue{0, 0, 255, 255};
inline constexpr Color32i kWhite{255, 255, 255, 255};
inline constexpr Color32i kBlack{0, 0, 0, 255};

// "Resources.dll" beside the tests, kept loaded as the program keeps it.
inline void LoadResourceLibrary() {
    static HMODULE library = LoadLibraryBesideProgram(L"Resources.dll");
    AppState().resourceModule = library;
    ASSERT_NE(library, nullptr) << "Resources.dll is not beside the tests";
}

// Premultiplied RGBA pixels of an image, read through its pixel lock.
class PixelGrid {
public:
    PixelGrid() = default;
    explicit PixelGrid(Image& image) {
        if (!image.LockPixels())
            return;
        width = image.width;
        height = image.height;
        pixels.resize(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = image.pixels + static_cast<size_t>(y) * image.stride;
            for (int x = 0; x < width; ++x)
                pixels[static_cast<size_t>(y) * width + x] = {row[4 * x + 2], row[4 * x + 1], row[4 * x],
                                                              row[4 * x + 3]};
        }
        image.UnlockPixels();
    }

    Color32i At(int x, int y) const { return pixels.at(static_cast<size_t>(y) * width + x); }
    bool Inked(int x, int y) const { return At(x, y).a >= 128; }

    // The smallest rectangle holding every pixel that passes; left > right when none does.
    Rect<int> Bounds(const std::function<bool(const Color32i&)>& passes) const {
        Rect<int> box;
        box.left = width;
        box.top = height;
        box.right = -1;
        box.bottom = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (passes(At(x, y))) {
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x);
                    box.top = std::min(box.top, y);
                    box.bottom = std::max(box.bottom, y);
                }
        return box;
    }

    int width = 0;
    int height = 0;
    std::vector<Color32i> pixels;
};

// An image of the given size with its draw already open and cleared to transparent.
class Canvas {
public:
    Canvas(int width, int height) {
        image.SetSize({width, height});
        context = image.GetDrawContext();
        context->Clear(kClear);
    }

    // Closes the draw and reads the pixels back.
    PixelGrid Finish() {
        EXPECT_TRUE(context->EndDraw());
        return PixelGrid(image);
    }
    void Reopen() { context->BeginDraw(); }

    Image image;
    RenderContext* context = nullptr;
};

// A solid picture of the given size and colour, drawn through its own context.
inline void PaintSolid(Image& image, int width, int height, const Color32i& color) {
    image.SetSize({width, height});
    RenderContext* context = image.GetDrawContext();
    context->BeginDraw();
    context->Clear(color);
    EXPECT_TRUE(context->EndDraw());
}

}  // namespace canvastest
