// The primitives, drawn for real by Direct2D into an image and read back pixel by pixel.
#include <gtest/gtest.h>

#include <windows.h>
#include <d2d1.h>
#include <wrl/client.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "CanvasSupport.h"
#include "ui/Alignment.h"
#include "ui/Image.h"
#include "ui/RenderContext.h"

using namespace canvastest;

namespace {

TEST(RenderContextDrawing, RectanglesIncludeTheirRightColumnAndBottomRow) {
    Canvas canvas(20, 20);
    canvas.context->FillRect(Rect<int>(2, 3, 5, 7), kRed);
    PixelGrid pixels = canvas.Finish();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            bool inside = x >= 2 && x <= 5 && y >= 3 && y <= 7;
            ASSERT_EQ(pixels.At(x, y), inside ? kRed : kClear) << x << "," << y;
        }
}

TEST(RenderContextDrawing, AColourWithAlphaZeroDrawsNothing) {
    Canvas canvas(10, 10);
    canvas.context->FillRect(Rect<int>(0, 0, 9, 9), kRed);
    canvas.context->FillRect(Rect<int>(0, 0, 9, 9), Color32i(0, 255, 0, 0));
    canvas.context->StrokeRect(Rect<int>(1, 1, 8, 8), Color32i(0, 0, 255, 0), 2.0);
    EXPECT_EQ(canvas.Finish().Bounds([](const Color32i& c) { return c != kRed; }).right, -1);
}

TEST(RenderContextDrawing, ContextOpacityMultipliesColoursAndPictures) {
    Image picture;
    PaintSolid(picture, 4, 4, kWhite);
    Canvas canvas(20, 10);
    canvas.context->opacity = 128;
    canvas.context->FillRect(Rect<int>(0, 0, 9, 9), kWhite);
    canvas.context->DrawImage(Rect<int>(10, 0, 19, 9), &picture);
    PixelGrid pixels = canvas.Finish();
    // Premultiplied: half-transparent white is grey at half alpha.
    for (int x : {5, 15}) {
        SCOPED_TRACE(x);
        Color32i c = pixels.At(x, 5);
        EXPECT_NEAR(c.a, 128, 2);
        EXPECT_NEAR(c.r, 128, 2);
    }
}

struct DrawingShapeCase {
    const char* name;
    std::function<void(RenderContext&)> draw;
    std::vector<Vector2<int>> inked;
    std::vector<Vector2<int>> clear;
};

TEST(RenderContextDrawing, ShapesCoverWhatTheirParametersDescribe) {
    const DrawingShapeCase cases[] = {
        {"line",
         [](RenderContext& c) {
             c.DrawLine({0, 10}, {30, 10}, kBlue, 4.0);
         },
         {{15, 10}, {15, 11}},
         {{15, 14}, {35, 10}}},
        {"outlined rectangle",
         [](RenderContext& c) { c.StrokeRect(Rect<int>(5, 5, 34, 34), kBlue, 2.0); },
         {{5, 20}, {20, 5}},
         {{20, 20}, {2, 2}}},
        {"outlined ellipse",
         [](RenderContext& c) {
             c.StrokeEllipse({20, 20}, {30.0, 30.0}, kBlue, 3.0);
         },
         {{20, 5}, {35, 20}},
         {{20, 20}, {2, 2}}},
        {"filled ellipse",
         [](RenderContext& c) {
             c.FillEllipse({20, 20}, {30.0, 8.0}, kBlue, 0.0);
         },
         {{20, 20}, {32, 20}},
         {{20, 32}, {20, 27}}},
        {"filled ellipse turned upright",
         [](RenderContext& c) {
             c.FillEllipse({20, 20}, {30.0, 8.0}, kBlue, 90.0);
         },
         {{20, 20}, {20, 32}},
         {{32, 20}, {27, 20}}},
        {"polygon",
         [](RenderContext& c) {
             c.FillPolygon({{0, 0}, {39, 0}, {0, 39}}, kBlue);
         },
         {{5, 5}, {30, 3}},
         {{30, 30}, {39, 39}}},
    };
    for (const DrawingShapeCase& shape : cases) {
        SCOPED_TRACE(shape.name);
        Canvas canvas(40, 40);
        shape.draw(*canvas.context);
        PixelGrid pixels = canvas.Finish();
        for (const Vector2<int>& p : shape.inked)
            EXPECT_EQ(pixels.At(p.x, p.y), kBlue) << p.x << "," << p.y;
        for (const Vector2<int>& p : shape.clear)
            EXPECT_EQ(pixels.At(p.x, p.y), kClear) << p.x << "," << p.y;
    }
}

struct PlacementCase {
    const char* name;
    uint8_t align;
    std::vector<Vector2<int>> inked;
    std::vector<Vector2<int>> clear;
};

// A 32 x 32 picture in the 100 x 20 rectangle at the top left of the canvas.
TEST(RenderContextDrawing, PicturesAreDrawnFittedAndAligned) {
    const PlacementCase cases[] = {
        {"centred", kAlignCentre, {{41, 10}, {58, 10}, {50, 0}, {50, 19}}, {{37, 10}, {62, 10}, {50, 21}}},
        {"stretched", 0, {{0, 0}, {99, 19}, {50, 10}}, {{100, 10}, {50, 20}}},
        {"left and top", kAlignLeft | kAlignTop, {{0, 0}, {19, 19}}, {{21, 10}, {50, 10}}},
        {"right and bottom", kAlignRight | kAlignBottom, {{80, 10}, {99, 18}}, {{77, 10}, {50, 10}}},
    };
    Image picture;
    PaintSolid(picture, 32, 32, kRed);
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        picture.imageFlags = c.align;
        Canvas canvas(120, 30);
        canvas.context->DrawImage(Rect<int>(0, 0, 99, 19), &picture);
        PixelGrid pixels = canvas.Finish();
        for (const Vector2<int>& p : c.inked)
            EXPECT_EQ(pixels.At(p.x, p.y), kRed) << p.x << "," << p.y;
        for (const Vector2<int>& p : c.clear)
            EXPECT_EQ(pixels.At(p.x, p.y), kClear) << p.x << "," << p.y;
    }
}

TEST(RenderContextDrawing, AMaskPaintsTheColourWhereThePictureIsOpaque) {
    Image mask;
    mask.SetSize({20, 20});
    RenderContext* maskContext = mask.GetDrawContext();
    maskContext->Clear(kClear);
    maskContext->FillRect(Rect<int>(0, 0, 9, 19), kRed);  // the left half
    ASSERT_TRUE(maskContext->EndDraw());
    mask.imageFlags = 0;

    Canvas canvas(60, 20);
    canvas.context->DrawImageMask(Rect<int>(0, 0, 19, 19), kBlue, &mask);
    // The same picture again in another colour, and in the first one at half opacity.
    canvas.context->DrawImageMask(Rect<int>(20, 0, 39, 19), kGreen, &mask);
    canvas.context->opacity = 128;
    canvas.context->DrawImageMask(Rect<int>(40, 0, 59, 19), kBlue, &mask);
    canvas.context->opacity = 255;
    canvas.context->FillRect(Rect<int>(0, 0, 0, 0), kRed);  // the primitives after it still draw
    PixelGrid pixels = canvas.Finish();
    EXPECT_EQ(pixels.At(0, 0), kRed);
    EXPECT_EQ(pixels.At(4, 5), kBlue);
    EXPECT_EQ(pixels.At(15, 5), kClear);
    EXPECT_EQ(pixels.At(24, 5), kGreen) << "a new colour for the same picture";
    EXPECT_EQ(pixels.At(35, 5), kClear);
    // Premultiplied: half of the blue at half alpha.
    const Color32i faded = pixels.At(44, 5);
    EXPECT_NEAR(faded.a, 128, 2);
    EXPECT_NEAR(faded.b, 128, 2);
    EXPECT_EQ(faded.r + faded.g, 0);
    EXPECT_EQ(pixels.At(55, 5), kClear);
}

TEST(RenderContextDrawing, ASecondThreadWaitsUntilTheOpenDrawCloses) {
    Canvas canvas(10, 10);  // open on this thread
    std::atomic<bool> drew{false};
    std::thread other([&] {
        canvas.context->BeginDraw();
        canvas.context->FillRect(Rect<int>(0, 0, 9, 9), kGreen);
        drew = true;
        canvas.context->EndDraw();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(drew) << "the other thread drew into an open draw";
    canvas.context->FillRect(Rect<int>(0, 0, 9, 9), kRed);
    EXPECT_TRUE(canvas.context->EndDraw());
    other.join();
    EXPECT_TRUE(drew);
    EXPECT_EQ(PixelGrid(canvas.image).At(5, 5), kGreen);
}

TEST(RenderContextDrawing, AFailedEndDrawReleasesTheTargetAndTheNextDrawStartsOver) {
    Canvas canvas(10, 10);
    ID2D1RenderTarget* broken = canvas.context->GetRenderTarget();
    ASSERT_NE(broken, nullptr);
    Microsoft::WRL::ComPtr<ID2D1Bitmap> mask;
    D2D1_BITMAP_PROPERTIES format{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96.0f, 96.0f};
    ASSERT_EQ(broken->CreateBitmap(D2D1_SIZE_U{1, 1}, nullptr, 4, &format, &mask), S_OK);
    // An opacity mask outside aliased mode puts the target in error: EndDraw reports it.
    broken->FillOpacityMask(mask.Get(), nullptr, D2D1_OPACITY_MASK_CONTENT_GRAPHICS, nullptr, nullptr);
    EXPECT_FALSE(canvas.context->EndDraw());
    EXPECT_FALSE(canvas.context->HasTarget());
    EXPECT_FALSE(canvas.context->IsDrawing());

    canvas.context->BeginDraw();
    ASSERT_TRUE(canvas.context->HasTarget());
    canvas.context->FillRect(Rect<int>(0, 0, 9, 9), kRed);
    EXPECT_EQ(canvas.Finish().At(5, 5), kRed);
}

}  // namespace
