// The processor-drawn picture of the dwell overlay: its circle must look like the one the drawing
// device draws for the same icon, in premultiplied pixels a layered window takes as they are.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>

#include "CanvasSupport.h"
#include "ui/SoftwarePicture.h"

using namespace canvastest;

namespace {

Color32i Unpacked(uint32_t bgra) {
    return {static_cast<uint8_t>(bgra >> 16), static_cast<uint8_t>(bgra >> 8), static_cast<uint8_t>(bgra),
            static_cast<uint8_t>(bgra >> 24)};
}

struct CircleCase {
    const char* name;
    Vector2<int> extent;
    Vector2<int> centre;
    double diameter;
    uint8_t opacity;
};

TEST(SoftwarePicture, ACircleLooksAsTheDrawingDeviceDrawsIt) {
    // clang-format off
    const CircleCase cases[] = {
        {"full icon", {40, 40}, {20, 20}, 40, 255},
        {"shrunk, off the middle", {40, 40}, {17, 23}, 13, 255},
        {"faded", {30, 30}, {15, 15}, 24, 160},
        {"reaching past the edge", {20, 20}, {4, 10}, 20, 255},
        {"one pixel", {8, 8}, {4, 4}, 1, 255},
    };
    // clang-format on
    for (const CircleCase& c : cases) {
        SCOPED_TRACE(c.name);
        SoftwarePicture picture;
        ASSERT_TRUE(picture.Begin(c.extent));
        picture.FillCircle(c.centre, c.diameter, kRed, c.opacity);

        Canvas canvas(c.extent.x, c.extent.y);
        canvas.context->opacity = c.opacity;
        canvas.context->FillEllipse(c.centre, {c.diameter, c.diameter}, kRed, 0.0);
        const PixelGrid device = canvas.Finish();

        int disagreeing = 0;
        int inkedBySoftware = 0;
        int inkedByDevice = 0;
        for (int y = 0; y < c.extent.y; ++y)
            for (int x = 0; x < c.extent.x; ++x) {
                const Color32i soft = Unpacked(picture.PixelAt(x, y));
                const Color32i drawn = device.At(x, y);
                // Premultiplied red: red and alpha alike, nothing else.
                EXPECT_EQ(soft.r, soft.a);
                EXPECT_EQ(soft.g, 0);
                EXPECT_EQ(soft.b, 0);
                // Inside and outside agree; the edge is smoothed here, and the device may not
                // smooth it (Wine's does not).
                if ((soft.a == c.opacity && drawn.a == 0) || (soft.a == 0 && drawn.a != 0))
                    ++disagreeing;
                inkedBySoftware += soft.a >= 128;
                inkedByDevice += drawn.a >= 128;
            }
        EXPECT_EQ(disagreeing, 0);
        EXPECT_LE(std::abs(inkedBySoftware - inkedByDevice), 2 + inkedByDevice / 20);
        const Color32i middle = Unpacked(picture.PixelAt(c.centre.x, c.centre.y));
        if (c.diameter >= 4) {
            EXPECT_EQ(middle, Color32i(c.opacity, 0, 0, c.opacity));
        }
    }
}

TEST(SoftwarePicture, EveryFrameStartsTransparentAndKeepsItsBitmapWhileTheSizeStays) {
    SoftwarePicture picture;
    EXPECT_FALSE(picture.Begin({0, 5}));
    EXPECT_EQ(picture.DC(), nullptr);

    ASSERT_TRUE(picture.Begin({10, 10}));
    picture.FillCircle({5, 5}, 10, kRed, 255);
    const HDC first = picture.DC();
    const HGDIOBJ bitmap = GetCurrentObject(first, OBJ_BITMAP);
    ASSERT_TRUE(picture.Begin({10, 10}));
    EXPECT_EQ(picture.PixelAt(5, 5), 0u);
    EXPECT_EQ(GetCurrentObject(picture.DC(), OBJ_BITMAP), bitmap);

    ASSERT_TRUE(picture.Begin({12, 6}));
    EXPECT_EQ(picture.Extent(), (Vector2<int>{12, 6}));
    picture.FillCircle({6, 3}, 6, kRed, 255);
    EXPECT_EQ(picture.PixelAt(6, 3), 0xFFFF0000u);
    EXPECT_EQ(picture.PixelAt(0, 0), 0u);
}

}  // namespace
