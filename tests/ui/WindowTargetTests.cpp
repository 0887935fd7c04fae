// Window and layered-window targets, drawn for real and read back from the screen.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <functional>
#include <thread>

#include "CanvasSupport.h"
#include "core/UniqueHandle.h"
#include "ui/RenderContext.h"

using namespace canvastest;

namespace {

constexpr wchar_t kWindowClass[] = L"TessivoRenderTestWindow";

void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

Color32i TargetScreenPixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    COLORREF pixel = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return {GetRValue(pixel), GetGValue(pixel), GetBValue(pixel), 255};
}

// The screen pixel once it passes, or the last one seen when it never does within two seconds:
// what a window shows reaches the X server a little after the call that drew it. A window drawn
// before the X server has mapped it loses that picture, and a real window draws again at the
// paint that follows; redraw, when given, does that here before every look after the first.
Color32i ScreenPixelWhen(int x, int y, const std::function<bool(const Color32i&)>& passes,
                         const std::function<void()>& redraw = {}) {
    Color32i seen;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (attempt > 0 && redraw)
            redraw();
        PumpMessages();
        seen = TargetScreenPixel(x, y);
        if (passes(seen))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return seen;
}

bool SameColour(const Color32i& a, const Color32i& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// A topmost popup of its own at a fixed place of the screen.
class TestWindow {
public:
    TestWindow(const Rect<int>& screenRect, DWORD extendedStyle) : rect(screenRect) {
        WNDCLASSEXW windowClass{sizeof windowClass};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kWindowClass;
        RegisterClassExW(&windowClass);  // fails harmlessly when a test before registered it
        window.Reset(CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | extendedStyle, kWindowClass, L"render test",
                                     WS_POPUP, rect.left, rect.top, Width(), Height(), nullptr, nullptr,
                                     GetModuleHandleW(nullptr), nullptr));
        if (window)
            ShowWindow(window.Get(), SW_SHOWNOACTIVATE);
        PumpMessages();
    }

    HWND Handle() const { return window.Get(); }
    int Width() const { return rect.right - rect.left + 1; }
    int Height() const { return rect.bottom - rect.top + 1; }

    Rect<int> rect;
    UniqueWindow window;
};

TEST(WindowTarget, DrawsIntoTheWindowAndFollowsItsSize) {
    TestWindow test(Rect<int>(200, 150, 263, 197), 0);  // 64 x 48
    ASSERT_TRUE(test.window);
    RenderContext context;
    context.Resize({test.Width(), test.Height()});
    context.CreateWindowTarget(test.Handle());
    ASSERT_TRUE(context.HasTarget());
    ASSERT_TRUE(context.IsDrawing());
    // Making the target opened the first draw.
    const auto drawHalves = [&context] {
        if (!context.IsDrawing())
            context.BeginDraw();
        context.Clear(kWhite);
        context.FillRect(Rect<int>(0, 0, 31, 47), kRed);
        return context.EndDraw();
    };
    ASSERT_TRUE(drawHalves());
    EXPECT_TRUE(SameColour(ScreenPixelWhen(
                               210, 170, [](auto& c) { return SameColour(c, kRed); }, drawHalves),
                           kRed));
    EXPECT_TRUE(SameColour(ScreenPixelWhen(
                               250, 170, [](auto& c) { return SameColour(c, kWhite); }, drawHalves),
                           kWhite));

    // Larger: the same target draws over the new area.
    SetWindowPos(test.Handle(), nullptr, 0, 0, 128, 48, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    context.Resize({128, 48});
    EXPECT_TRUE(context.HasTarget());
    const auto drawBlue = [&context] {
        context.BeginDraw();
        context.Clear(kBlue);
        return context.EndDraw();
    };
    ASSERT_TRUE(drawBlue());
    EXPECT_TRUE(SameColour(ScreenPixelWhen(
                               320, 170, [](auto& c) { return SameColour(c, kBlue); }, drawBlue),
                           kBlue));
}

class LayeredTarget : public testing::Test {
protected:
    // 80 x 40 at (400, 300): the left half opaque red, the right half fully transparent.
    void DrawHalves(uint8_t windowOpacity) {
        context.Resize({test.Width(), test.Height()});
        if (context.HasTarget())
            context.BeginDraw();
        else
            context.CreateLayeredTarget();
        ASSERT_TRUE(context.IsDrawing());
        context.Clear(kClear);
        context.opacity = 255;
        context.FillRect(Rect<int>(0, 0, 39, 39), kRed);
        context.opacity = windowOpacity;
        EXPECT_TRUE(context.UpdateLayered(test.Handle(), test.rect));
        EXPECT_TRUE(context.EndDraw());
    }

    Color32i below = TargetScreenPixel(460, 320);
    TestWindow test{Rect<int>(400, 300, 479, 339), WS_EX_LAYERED};
    RenderContext context;
};

TEST_F(LayeredTarget, OpaquePixelsShowAndTransparentOnesLetTheScreenThrough) {
    ASSERT_TRUE(test.window);
    DrawHalves(255);
    EXPECT_TRUE(SameColour(ScreenPixelWhen(410, 320, [](auto& c) { return SameColour(c, kRed); }), kRed));
    EXPECT_TRUE(SameColour(TargetScreenPixel(460, 320), below));
}

TEST_F(LayeredTarget, TheWindowFadesAsAWholeByTheContextOpacity) {
    ASSERT_TRUE(test.window);
    DrawHalves(255);
    ScreenPixelWhen(410, 320, [](auto& c) { return SameColour(c, kRed); });
    DrawHalves(128);
    // Without a compositor a half-transparent layered pixel shows premultiplied over black.
    Color32i faded = ScreenPixelWhen(410, 320, [](auto& c) { return c.r < 200; });
    EXPECT_NEAR(faded.r, 128, 8);
    EXPECT_EQ(faded.g, 0);
    EXPECT_TRUE(SameColour(TargetScreenPixel(460, 320), below));
}

TEST_F(LayeredTarget, ANewSizeRebuildsTheTargetOnTheNextDraw) {
    ASSERT_TRUE(test.window);
    DrawHalves(255);
    ASSERT_TRUE(context.HasTarget());
    context.Resize({100, 40});
    EXPECT_FALSE(context.HasTarget());
    EXPECT_EQ(context.GetSize(), Vector2<int>(100, 40));
    context.CreateLayeredTarget();
    EXPECT_TRUE(context.HasTarget());
    EXPECT_TRUE(context.EndDraw());
    // Outside a draw there is nothing to push.
    EXPECT_FALSE(context.UpdateLayered(test.Handle(), test.rect));
}

}  // namespace
