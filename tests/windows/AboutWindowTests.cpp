// The about window as the tray menu and the mode bar show it: its contents in the current language,
// centred on the active monitor at its minimum size, hidden by its close button and by Esc and
// shown again without being rebuilt, and brought back to the centre by a settings change. It is a
// topmost window in the middle of the screen, so these tests run alone.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/ConfigStore.h"
#include "core/ResourceStrings.h"
#include "core/ScreenInfo.h"
#include "ui/CanvasSupport.h"
#include "ui/TreeSupport.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsImage.h"
#include "windows/AboutWindow.h"

using namespace treetest;

namespace {

// Right and bottom are exclusive here, as Windows gives them, unlike the inclusive edges of Rect.
RECT WindowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// Each test gets a window of its own, already visible: SetUp makes and shows it, TearDown deletes
// it, and the next Instance call then builds a new one.
class AboutWindowShown : public testing::Test {
protected:
    void SetUp() override {
        // Parks the pointer away from the middle of the screen, where the window opens, so that it
        // does not hover over the window.
        SetCursorPos(1910, 1070);
        canvastest::LoadResourceLibrary();
        ResourceStrings::Instance()->SetLanguage(1);
        ConfigStore::Instance()->SetInt(ActiveScreen, 0);
        about = AboutWindow::Instance();
        ASSERT_NE(about, nullptr);
        about->Show(ShowDefaultMode);
        // The window may become visible only after Show has returned, so the tests start from
        // here.
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(about->hwnd); }));
    }
    // Runs even when an assertion stopped SetUp; about may then still be null, which delete
    // accepts.
    void TearDown() override { delete about; }

    // Waits for body, so body may capture locals by reference. A failed assertion leaves only this
    // helper: the calling test goes on with whatever its variables held.
    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(about, body)); }
    bool CentredOnThePrimaryMonitor() {
        // r is exclusive and m inclusive, hence the + 1 for m alone: bounds of 0 to 1919 give 960,
        // as does a window from 760 to 1160. One pixel of slack covers odd sizes.
        const RECT r = WindowRect(about->hwnd);
        const Rect<int> m = ScreenInfo(0).bounds;
        return std::abs((r.left + r.right) / 2 - (m.left + m.right + 1) / 2) <= 1 &&
               std::abs((r.top + r.bottom) / 2 - (m.top + m.bottom + 1) / 2) <= 1;
    }
    // Copies the pointers on the GUI thread. Comparing two such lists tells whether the same
    // objects are still there in the same order.
    std::vector<UIWindows*> Children() {
        std::vector<UIWindows*> children;
        OnGui([&] {
            auto owned = about->Children();
            children.assign(owned.begin(), owned.end());
        });
        return children;
    }

    AboutWindow* about = nullptr;
};

TEST_F(AboutWindowShown, ShowsBannerNameVersionInformationAndCloseButtonCentredOnTheActiveMonitor) {
    WCHAR text[64] = {};
    GetClassNameW(about->hwnd, text, 64);
    EXPECT_STREQ(text, L"AboutWindow");
    GetWindowTextW(about->hwnd, text, 64);
    EXPECT_EQ(StringW(text), LocalizedText(1005).GetText());
    EXPECT_TRUE(GetWindowLongW(about->hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);

    std::vector<StringW> lines;
    int bannerHeight = 0;
    UIWindowsButton* close = nullptr;
    Rect<int> closeRect;
    Vector2<int> client;
    // Reads the tree in one GUI-thread call and leaves the checks for afterwards. bannerHeight
    // stays 0 when no image holds a picture, and a button is tried before plain text so it never
    // counts as a line.
    OnGui([&] {
        for (UIWindows* child : about->Children()) {
            if (auto* banner = dynamic_cast<UIWindowsImage*>(child); banner && banner->ownedImage)
                bannerHeight = banner->ownedImage->height;
            else if (auto* button = dynamic_cast<UIWindowsButton*>(child)) {
                close = button;
                closeRect = button->GetRect();
            } else if (auto* line = dynamic_cast<UIWindowsStatic*>(child))
                lines.push_back(line->GetText().GetText());
        }
        client = about->GetClientSize();
    });
    EXPECT_GT(bannerHeight, 0) << "the banner picture did not load";
    const std::vector<StringW> expected = {LocalizedText(1001).GetText() + L" 1.9.4.0", LocalizedText(1160).GetText(),
                                           LocalizedText(1161).GetText(), LocalizedText(1162).GetText(),
                                           LocalizedText(1163).SetArg(0, StringW(L"2017")).GetText()};
    EXPECT_EQ(lines, expected);
    // The comparison above would also pass if both texts had kept the placeholder; these two
    // checks catch that.
    const std::wstring copyright = lines.back().CStr();
    EXPECT_NE(copyright.find(L"2017"), std::wstring::npos);
    EXPECT_EQ(copyright.find(L"$0$"), std::wstring::npos);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetText().GetText(), LocalizedText(1006).GetText());
    // Bottom right, 5 px in (inside the 1-px frame), 40 % of the width.
    EXPECT_EQ(closeRect.right, client.x - 5);
    EXPECT_EQ(closeRect.bottom, client.y - 5);
    // The + 1 is there because right is the last column inside; 40 % is seldom a whole number,
    // hence the margin.
    EXPECT_NEAR(closeRect.right - closeRect.left + 1, client.x * 0.4, 1.0);

    // Beyond the banner the expected height comes to 130 + 78 + 10 + 2 = 220 pixels.
    const RECT r = WindowRect(about->hwnd);
    // Room for the five lines and, below them, the button with its margins.
    EXPECT_EQ(r.bottom - r.top, bannerHeight + 5 * 26 + 78 + 2 * 5 + 2);
    EXPECT_GT(closeRect.top, bannerHeight + 5 * 26) << "the button covers a line";
    EXPECT_TRUE(CentredOnThePrimaryMonitor());

    // What a person sees: the banner's colours at the top, dark text in the middle of each line
    // (the version line is the first below the banner), and the button's face.
    auto anyPixel = [](int y, int left, int right, const std::function<bool(const Color32i&)>& is) {
        // Repeats the scan until a pixel matches, because a window can count as visible before its
        // picture has reached the screen.
        return WaitUntil([&] {
            for (int x = left; x < right; x += 2)
                if (is(ScreenPixel(x, y)))
                    return true;
            return false;
        });
    };
    // One channel below 200 is enough here, while dark needs all three below 100: pure red passes
    // the first and not the second.
    const auto notWhite = [](const Color32i& c) { return c.r < 200 || c.g < 200 || c.b < 200; };
    const auto dark = [](const Color32i& c) { return c.r < 100 && c.g < 100 && c.b < 100; };
    EXPECT_TRUE(anyPixel(r.top + 1 + bannerHeight / 2, r.left + 2, r.right - 2, notWhite));
    // 1 skips the frame, and 13 is half of a 26-pixel line.
    EXPECT_TRUE(anyPixel(r.top + 1 + bannerHeight + 13, r.left + 2, r.right - 2, dark));
    Rect<int> face;
    OnGui([&] { face = close->GetScreenRect(); });
    const int faceY = (face.top + face.bottom) / 2;
    EXPECT_TRUE(anyPixel(faceY, face.left + 5, face.left + 25, notWhite));
}

TEST_F(AboutWindowShown, TheCloseButtonAndEscHideItAndItComesBackUnchanged) {
    const std::vector<UIWindows*> before = Children();
    UIWindowsButton* close = nullptr;
    OnGui([&] { close = about->FindChild<UIWindowsButton>(AboutWindow::kCloseCommand); });
    ASSERT_NE(close, nullptr);

    Rect<int> button;
    OnGui([&] { button = close->GetScreenRect(); });
    // Mouse input from SendInput goes to whatever lies under the pointer, so the click waits until
    // this window is the one found there.
    ASSERT_TRUE(WaitUntil([&] {
        return WindowFromPoint({(button.left + button.right) / 2, (button.top + button.bottom) / 2}) ==
               about->hwnd.load();
    }));
    SetCursorPos((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    INPUT clicks[2] = {};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ASSERT_EQ(SendInput(2, clicks, sizeof(INPUT)), 2u);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(about->hwnd); }));
    SetCursorPos(1910, 1070);

    about->Show(ShowDefaultMode);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(about->hwnd); }));
    EXPECT_EQ(Children(), before);
    // Posted straight to the window, so the test does not depend on keyboard focus.
    PostMessageW(about->hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(about->hwnd); }));

    about->Show(ShowDefaultMode);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(about->hwnd); }));
    EXPECT_EQ(Children(), before);
    EXPECT_EQ(AboutWindow::Instance(), about);
}

TEST_F(AboutWindowShown, ASettingsChangeBringsItBackToTheCentreOfTheActiveMonitor) {
    SetWindowPos(about->hwnd, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The window starts centred, so without this wait the last check could pass before the move
    // had happened.
    ASSERT_TRUE(WaitUntil([&] { return WindowRect(about->hwnd).left == 10; }));
    ConfigStore::Instance()->SetInt(ActiveScreen, 2);  // any monitor
    EXPECT_TRUE(WaitUntil([&] { return CentredOnThePrimaryMonitor(); }));
    ConfigStore::Instance()->SetInt(ActiveScreen, 0);
}

// Uses no fixture, because the test deletes the window itself and checks what is left.
TEST(AboutWindowInstance, GoesWithItsWindowAndSettingsChangesThenReachNothing) {
    ConfigStore& store = *ConfigStore::Instance();
    AboutWindow* about = AboutWindow::Instance();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(AboutWindow::Instance(), about) << "a second window";
    EXPECT_EQ(AboutWindow::Existing(), about);
    EXPECT_NE(about->hwnd, nullptr);
    delete about;
    // Asks Existing, since Instance would make a new window.
    EXPECT_EQ(AboutWindow::Existing(), nullptr) << "the instance outlived its window";
    // Its subscription went with it: a change now reaches nothing.
    EXPECT_FALSE(store.changeListeners.Remove(about));
    // With the window gone, a listener left behind would be called on a deleted object here.
    store.SetInt(ActiveScreen, 1);
    store.SetInt(ActiveScreen, 0);

    // A new window, made and following the settings as the first did.
    AboutWindow* again = AboutWindow::Instance();
    // Not compared with about: the new object may get the old address.
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->hwnd, nullptr);
    again->Show(ShowDefaultMode);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(again->hwnd); }));
    SetWindowPos(again->hwnd, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(WaitUntil([&] { return WindowRect(again->hwnd).left == 10; }));
    store.SetInt(ActiveScreen, 2);  // any monitor: the primary one here
    // Leaving 10 is enough to show that the change was heard; the exact centre is checked in the
    // test above.
    EXPECT_TRUE(WaitUntil([&] { return WindowRect(again->hwnd).left != 10; })) << "the new window hears no change";
    store.SetInt(ActiveScreen, 0);
    delete again;
}

}  // namespace
