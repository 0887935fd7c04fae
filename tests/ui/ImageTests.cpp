// Pictures: loaded from the picture library, from files and from GDI bitmaps, copied, drawn on
// several targets, locked for their pixels and turned into icons.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>

#include "core/BitmapFormat.h"
#include "support/IconPixels.h"
#include "CanvasSupport.h"
#include "core/AppState.h"
#include "core/UniqueHandle.h"
#include "support/TempFolder.h"
#include "ui/Alignment.h"
#include "ui/Image.h"
#include "ui/RenderContext.h"
#include "TreeSupport.h"

using namespace canvastest;

namespace {

constexpr unsigned kLogoIcon = 101;    // an icon group of the library, 96 x 96
constexpr unsigned kBanner = 200;      // PNG bytes as RT_RCDATA, wider than high
constexpr unsigned kMissingId = 4321;  // neither

struct IconTraits {
    static HICON Invalid() noexcept { return nullptr; }
    static void Close(HICON h) noexcept { DestroyIcon(h); }
};
using UniqueIcon = UniqueHandle<HICON, IconTraits>;

// The picture as it comes out on a canvas of its own size.
PixelGrid ImageDrawnAlone(Image& picture) {
    Canvas canvas(picture.width, picture.height);
    canvas.context->DrawImage(Rect<int>(0, 0, picture.width - 1, picture.height - 1), &picture);
    return canvas.Finish();
}

int CountOpaque(const PixelGrid& pixels) {
    int opaque = 0;
    for (const Color32i& c : pixels.pixels)
        opaque += c.a == 255;
    return opaque;
}

void WriteResourceToFile(unsigned id, const std::filesystem::path& path) {
    HMODULE library = AppState().resourceModule;
    HRSRC found = FindResourceW(library, MAKEINTRESOURCEW(id), RT_RCDATA);
    ASSERT_NE(found, nullptr);
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(library, found)));
    std::ofstream(path, std::ios::binary).write(bytes, SizeofResource(library, found));
}

class ImageLoading : public testing::Test {
protected:
    void SetUp() override { LoadResourceLibrary(); }
    void TearDown() override { LoadResourceLibrary(); }
};

TEST_F(ImageLoading, ResourceIdsNameIconsOrRawImageBytes) {
    Image logo;
    ASSERT_TRUE(logo.LoadIcon(kLogoIcon));
    EXPECT_EQ(logo.width, 96);
    EXPECT_EQ(logo.height, 96);
    EXPECT_GT(CountOpaque(ImageDrawnAlone(logo)), 96 * 96 / 10);

    Image banner;
    ASSERT_TRUE(banner.LoadIcon(kBanner));
    EXPECT_GT(banner.width, banner.height);
    EXPECT_GT(CountOpaque(ImageDrawnAlone(banner)), 0);

    const std::unique_ptr<Image> missing = Image::FromIcon(kMissingId);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->width, 0);
    EXPECT_FALSE(missing->LockPixels());
}

TEST_F(ImageLoading, AFailedLoadEmptiesThePictureButKeepsItsSize) {
    Image picture;
    ASSERT_TRUE(picture.LoadIcon(kLogoIcon));
    EXPECT_FALSE(picture.LoadIcon(kMissingId));
    EXPECT_EQ(picture.width, 96);
    EXPECT_FALSE(picture.LockPixels());

    // A sized picture without pixels draws transparent: what is below stays.
    picture.imageFlags = 0;
    Canvas canvas(20, 20);
    canvas.context->Clear(kGreen);
    canvas.context->DrawImage(Rect<int>(0, 0, 19, 19), &picture);
    EXPECT_EQ(canvas.Finish().Bounds([](const Color32i& c) { return c != kGreen; }).right, -1);
}

TEST_F(ImageLoading, WithoutThePictureLibraryNothingLoads) {
    AppState().resourceModule = nullptr;
    Image picture;
    EXPECT_FALSE(picture.LoadIcon(kLogoIcon));
    EXPECT_FALSE(picture.LoadIcon(kBanner));
}

TEST_F(ImageLoading, FilesDecodeToTheSamePixelsAsTheLibrary) {
    TempFolder folder(L"ui-image-file");
    std::filesystem::path path = folder.Path() / L"banner.png";
    WriteResourceToFile(kBanner, path);

    Image fromFile;
    ASSERT_TRUE(fromFile.LoadFile(path.wstring().c_str()));
    Image fromLibrary;
    ASSERT_TRUE(fromLibrary.LoadIcon(kBanner));
    EXPECT_EQ(fromFile.width, fromLibrary.width);
    EXPECT_EQ(fromFile.height, fromLibrary.height);
    EXPECT_EQ(ImageDrawnAlone(fromFile).pixels, ImageDrawnAlone(fromLibrary).pixels);
    // A decoded file is read-only.
    EXPECT_FALSE(fromFile.LockPixels());

    EXPECT_FALSE(fromFile.LoadFile((folder.Path() / L"absent.png").wstring().c_str()));
    EXPECT_EQ(fromFile.width, fromLibrary.width);

    std::ofstream(folder.Path() / L"garbage.png", std::ios::binary) << "not a picture";
    EXPECT_FALSE(fromFile.LoadFile((folder.Path() / L"garbage.png").wstring().c_str()));
}

TEST(ImageCaches, ReplacingThePixelsReachesEveryTargetThatDrewThem) {
    Image picture;
    PaintSolid(picture, 8, 8, kRed);
    picture.imageFlags = 0;
    Canvas first(8, 8);
    Canvas second(8, 8);
    for (Canvas* canvas : {&first, &second}) {
        canvas->context->DrawImage(Rect<int>(0, 0, 7, 7), &picture);
        EXPECT_EQ(canvas->Finish().At(4, 4), kRed);
    }

    PaintSolid(picture, 8, 8, kBlue);  // the same size: only the pixels change
    picture.MarkPixelsChanged();
    for (Canvas* canvas : {&first, &second}) {
        canvas->Reopen();
        canvas->context->DrawImage(Rect<int>(0, 0, 7, 7), &picture);
        EXPECT_EQ(canvas->Finish().At(4, 4), kBlue);
    }

    // Written in place through the pixel lock, with nothing else said.
    ASSERT_TRUE(picture.LockPixels());
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            uint8_t* pixel = picture.pixels + static_cast<size_t>(y) * picture.stride + 4 * static_cast<size_t>(x);
            const uint8_t green[] = {0, 255, 0, 255};  // blue, green, red, alpha
            std::memcpy(pixel, green, sizeof green);
        }
    picture.UnlockPixels();
    for (Canvas* canvas : {&first, &second}) {
        canvas->Reopen();
        canvas->context->DrawImage(Rect<int>(0, 0, 7, 7), &picture);
        EXPECT_EQ(canvas->Finish().At(4, 4), kGreen);
    }

    LoadResourceLibrary();
    ASSERT_TRUE(picture.LoadIcon(kLogoIcon));
    picture.imageFlags = 0;
    for (Canvas* canvas : {&first, &second}) {
        canvas->Reopen();
        canvas->context->Clear(kClear);
        canvas->context->DrawImage(Rect<int>(0, 0, 7, 7), &picture);
        PixelGrid pixels = canvas->Finish();
        EXPECT_NE(pixels.At(4, 4), kBlue) << "an old bitmap of the picture was drawn";
    }
}

TEST(ImageCaches, ContextsAndPicturesMayEndInEitherOrder) {
    auto canvas = std::make_unique<Canvas>(8, 8);
    auto picture = std::make_unique<Image>();
    PaintSolid(*picture, 4, 4, kRed);
    canvas->context->DrawImage(Rect<int>(0, 0, 7, 7), picture.get());
    // The context still holds a bitmap of the picture; a new picture, often at the same address,
    // must not be drawn with it.
    picture.reset();
    picture = std::make_unique<Image>();
    PaintSolid(*picture, 4, 4, kBlue);
    canvas->context->DrawImage(Rect<int>(0, 0, 7, 7), picture.get());
    EXPECT_EQ(canvas->Finish().At(4, 4), kBlue);

    canvas.reset();  // the picture outlives the context that drew it
    PaintSolid(*picture, 4, 4, kGreen);
    picture->MarkPixelsChanged();
    EXPECT_EQ(ImageDrawnAlone(*picture).At(2, 2), kGreen);
}

// A context keeps one entry per image it drew: a change of the pixels replaces the entry, and
// entries of pictures its draws stopped showing (a destroyed one's too) go after a while.
TEST(ImageCaches, EntriesAreReplacedWhenThePixelsChangeAndGoWhenNoLongerDrawn) {
    Canvas canvas(8, 8);
    Image kept;
    PaintSolid(kept, 4, 4, kRed);
    auto gone = std::make_unique<Image>();
    PaintSolid(*gone, 4, 4, kBlue);
    canvas.context->DrawImage(Rect<int>(0, 0, 7, 7), &kept);
    canvas.context->DrawImageMask(Rect<int>(0, 0, 7, 7), kGreen, gone.get());
    canvas.Finish();
    EXPECT_EQ(canvas.context->CachedImageCount(), 2u);
    gone.reset();

    for (uint64_t draw = 1; draw <= RenderContext::kDrawsKept + 1; ++draw) {
        SCOPED_TRACE(draw);
        PaintSolid(kept, 4, 4, draw % 2 ? kGreen : kBlue);
        kept.MarkPixelsChanged();
        canvas.Reopen();
        canvas.context->DrawImage(Rect<int>(0, 0, 7, 7), &kept);
        EXPECT_EQ(canvas.Finish().At(4, 4), draw % 2 ? kGreen : kBlue);
        // The destroyed picture's entry lasts as long as unused entries do; the changed one's is reused.
        EXPECT_EQ(canvas.context->CachedImageCount(), draw < RenderContext::kDrawsKept ? 2u : 1u);
    }

    canvas.Reopen();
    canvas.context->ReleaseResources();  // a lost target takes every entry
    EXPECT_EQ(canvas.context->CachedImageCount(), 0u);
}

TEST(ImagePixels, AGdiBitmapIsCopiedAndCanBeLocked) {
    BITMAPINFO format = TopDown32BitFormat(3, 2);
    void* bits = nullptr;
    UniqueGdiObject source(CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    ASSERT_TRUE(source);
    auto* words = static_cast<uint32_t*>(bits);
    for (int i = 0; i < 6; ++i)
        words[i] = 0xFF000000u | (i * 40u) << 16;  // opaque, red rising
    Image picture(static_cast<HBITMAP>(source.Get()));
    source.Reset();  // the image keeps a copy

    ASSERT_EQ(picture.width, 3);
    ASSERT_EQ(picture.height, 2);
    PixelGrid pixels(picture);
    ASSERT_EQ(pixels.width, 3);
    EXPECT_EQ(pixels.At(0, 0), Color32i(0, 0, 0, 255));
    EXPECT_EQ(pixels.At(2, 1), Color32i(200, 0, 0, 255));

    ASSERT_TRUE(picture.LockPixels());
    EXPECT_GE(picture.stride, 12u);
    EXPECT_GE(picture.dataSize, picture.stride + 12u);
    picture.pixels[2] = 7;  // red of the first pixel, written in place
    picture.UnlockPixels();
    EXPECT_EQ(picture.pixels, nullptr);
    EXPECT_EQ(PixelGrid(picture).At(0, 0).r, 7);
}

TEST(ImagePixels, ACopyOwnsItsPixels) {
    Image original;
    PaintSolid(original, 6, 6, kRed);
    original.imageFlags = kAlignLeft | kAlignTop | 0x10;
    Image copy(original);
    EXPECT_EQ(copy.imageFlags, kAlignLeft | kAlignTop);
    PaintSolid(original, 6, 6, kBlue);
    ASSERT_EQ(copy.width, 6);
    EXPECT_EQ(PixelGrid(copy).At(3, 3), kRed);
    EXPECT_EQ(PixelGrid(original).At(3, 3), kBlue);

    Image empty;
    Image emptyCopy(empty);
    EXPECT_EQ(emptyCopy.width, 0);
    EXPECT_FALSE(emptyCopy.LockPixels());
}

TEST(ImagePixels, AnIconCarriesThePicturesPixels) {
    Image picture;
    picture.SetSize({16, 16});
    RenderContext* context = picture.GetDrawContext();
    context->Clear(kClear);
    context->FillRect(Rect<int>(1, 1, 14, 14), kRed);
    ASSERT_TRUE(context->EndDraw());

    UniqueIcon icon(picture.CreateIcon());
    ASSERT_TRUE(icon);
    const auto bits = ReadIconBitmap(icon.Get());
    ASSERT_TRUE(bits);
    EXPECT_EQ(bits->At(5, 5), 0xFFFF0000u);  // opaque red as BGRA bytes
    EXPECT_EQ(bits->At(0, 0) >> 24, 0u);     // the border is transparent

    Image empty;
    EXPECT_EQ(empty.CreateIcon(), nullptr);
}

// Under Wine a Direct2D factory's window targets and picture targets share one Direct3D device,
// which draws nothing once a window drawn through it is gone: pictures drawn after that (the tray
// icon's colour) came back empty.
TEST(ImagePixels, APictureDrawnAfterADrawnWindowWasDestroyedHasItsPixels) {
    {
        treetest::TestRoot window(700, 500, 60, 40);
        window.backgroundColor = kRed;
        window.Show(ShowDefaultMode);
        ASSERT_TRUE(treetest::GuiCall::On(&window, [&] { window.Render(); }));
    }
    Image picture;
    picture.SetSize({16, 16});
    RenderContext* context = picture.GetDrawContext();
    context->Clear(kClear);
    context->FillRect(Rect<int>(1, 1, 14, 14), kRed);
    context->FillPolygon({{1, 1}, {8, 1}, {1, 8}}, kRed);
    ASSERT_TRUE(context->EndDraw());
    UniqueIcon icon(picture.CreateIcon());
    ASSERT_TRUE(icon);
    const auto bits = ReadIconBitmap(icon.Get());
    ASSERT_TRUE(bits);
    EXPECT_EQ(bits->At(8, 8), 0xFFFF0000u);
    EXPECT_EQ(bits->At(2, 2), 0xFFFF0000u);
}

}  // namespace
