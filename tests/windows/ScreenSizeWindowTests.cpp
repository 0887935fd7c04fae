// The screen-size question as start-up meets it: no monitor under Wine tells its physical size, so
// the real window asks; a real click answers it, the answer is converted, stored per monitor id and
// saved, and the same monitor is not asked again. Refusing, closing and the tracker's size check.
// The window is shown in the middle of the screen, so these tests run on the two-monitor display,
// where no other test program looks.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cwchar>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "core/ConfigStore.h"
#include "core/ResourceStrings.h"
#include "core/ScreenInfo.h"
#include "program/ProgramRun.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"
#include "ui/CanvasSupport.h"
#include "ui/TreeSupport.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsMessageBox.h"
#include "ui/UIWindowsSlider.h"
#include "windows/ScreenSizeWindow.h"

using namespace treetest;

namespace {

// Integer settings only; the two monitor ids are strings and are cleared separately in
// ForgetMeasurements(). The Geometry pair is what the size-limit test below fills in.
constexpr EID kMeasurements[] = {MeasuredScreenWidth_Primary,   MeasuredScreenHeight_Primary,
                                 MeasuredScreenWidth_Secondary, MeasuredScreenHeight_Secondary,
                                 GeometryScreenWidth,           GeometryScreenHeight};

ConfigStore& Store() {
    return *ConfigStore::Instance();
}

// Empties the store in memory only. A stored width of 0 counts as no answer, so after this a
// monitor without a hardware size is asked about again.
void ForgetMeasurements() {
    for (EID id : kMeasurements)
        Store().SetInt(id, 0);
    Store().SetString(MeasuredScreenId_Primary, L"");
    Store().SetString(MeasuredScreenId_Secondary, L"");
}

// Takes screen coordinates. The two input events carry no position, so the click lands wherever
// the cursor is, and SetCursorPos has to come first. Press and release go in one SendInput call,
// so no other input can slip between them.
void ScreenSizeClickAt(const Rect<int>& r) {
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    INPUT clicks[2] = {};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, clicks, sizeof(INPUT));
}

// A tracker that supports screens up to 24 inches.
class LimitedApi : public EyeTrackerAPI {
public:
    int32_t initialize() override { return 1; }
    int32_t shutdown() override { return 1; }
    // In inches; the same 24 appears as the limit in the notice text checked further down.
    int32_t getMaxScreenDiagonal() override { return 24; }
};

// Only the primary screen's settings are filled in, always with height 298. The last case
// therefore has a matching monitor id but must still fail, because screen 1 looks in its own
// settings. A size from the hardware counts as known even with another id and no width stored.
TEST(ScreenSizeMeasurement, AStoredAnswerCountsOnlyForItsMonitorIdAndScreen) {
    struct Case {
        const char* name;
        uint32_t screen;
        const wchar_t* storedId;
        int32_t width;
        bool fromHardware;
        bool known;
        int32_t widthMm;
    };
    const Case cases[] = {
        {"the primary screen's answer", 0, L"MON1", 531, false, true, 531},
        {"another monitor", 0, L"MON2", 531, false, false, 7},
        {"no width stored", 0, L"MON1", 0, false, false, 7},
        {"the hardware's size stays", 0, L"MON2", 0, true, true, 7},
        {"a secondary screen has an answer of its own", 1, L"MON1", 531, false, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetMeasurements();
        Store().SetString(MeasuredScreenId_Primary, c.storedId);
        Store().SetInt(MeasuredScreenWidth_Primary, c.width);
        Store().SetInt(MeasuredScreenHeight_Primary, 298);
        // Built from the real monitor, then overwritten field by field, so the outcome does not
        // depend on the display the test runs on.
        ScreenInfo info(true);
        info.screen = c.screen;
        info.monitorId = L"MON1";
        info.sizeFromHardware = c.fromHardware;
        // 7 mm is a marker no stored answer uses: a width still at 7 afterwards shows that nothing
        // was copied from the store.
        info.widthMm = info.heightMm = 7;
        EXPECT_EQ(ApplyMeasuredScreenSize(info), c.known);
        EXPECT_EQ(info.widthMm, c.widthMm);
    }
    ForgetMeasurements();
}

// Runs the real window against the real store. The question blocks its caller until it is
// answered, so tests ask it on a second thread, wait for Asking(), act as the user, and then
// collect the result. The window's elements are read and changed through GuiCall.
class ScreenSizeQuestion : public testing::Test {
protected:
    void SetUp() override {
        SetCursorPos(10, 10);
        canvastest::LoadResourceLibrary();
        ResourceStrings::Instance()->SetLanguage(1);
        // An answer left in the store would let EnsureScreenSize() return without showing the
        // window.
        ForgetMeasurements();
        window = ScreenSizeWindow::Instance();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        delete window;
        ForgetMeasurements();
        // An accepted answer has already been written to the registry, so clearing memory is not
        // enough; saving the emptied store keeps it from reaching a later run.
        Store().Save(true, false);
        // Takes away the API that the size-limit test installs, so its 24 inch limit does not
        // outlast that test.
        if (EyeTracker* tracker = EyeTracker::Existing())
            tracker->SetApi(nullptr);
        SetCursorPos(10, 10);
    }

public:
    // Public, like the members below, because the refusal table calls them through a
    // ScreenSizeQuestion reference, which protected access would not allow. A failed ASSERT here
    // leaves only this helper; the calling test carries on.
    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(window, body)); }
    // True only once the fade has ended and Windows itself reports the window visible, so a click
    // that follows meets a window at rest. If the GUI call does not run, settled stays false and
    // the caller keeps polling.
    bool Asking() {
        bool settled = false;
        GuiCall::On(window, [&] { settled = window->IsShown() && window->fadeTimer == 0; });
        return settled && IsWindowVisible(window->hwnd);
    }
    // A button of the window itself (the slider has buttons with the same command ids).
    Rect<int> ButtonRect(int commandId) {
        Rect<int> r;
        OnGui([&] {
            for (UIWindows* child : window->Children())
                if (auto* button = dynamic_cast<UIWindowsButton*>(child); button && button->commandId == commandId)
                    r = button->GetScreenRect();
        });
        return r;
    }
    // The question for info, asked on a thread of its own as start-up's main thread would.
    std::future<bool> Ask(ScreenInfo& info) {
        // info is captured by reference and filled in by the other thread, so it must outlive the
        // future. The tests declare info first: the future is then destroyed before it, and its
        // destructor waits for the thread.
        return std::async(std::launch::async, [&info] { return ScreenSizeWindow::EnsureScreenSize(info); });
    }
    // With ms at 0 this only polls, which is how a test checks that the caller is still blocked.
    static bool Returned(std::future<bool>& answer, int ms = 5000) {
        return answer.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
    }

    ScreenSizeWindow* window = nullptr;
};

TEST_F(ScreenSizeQuestion, AnAnswerIsConvertedStoredAndSavedAndTheMonitorIsNotAskedAgain) {
    ScreenInfo info(true);
    ASSERT_FALSE(info.sizeFromHardware) << "Wine tells no monitor's size";
    // The bounds are inclusive: right is the last pixel column, hence the + 1.
    ASSERT_EQ(info.bounds.right - info.bounds.left + 1, 1920);
    std::future<bool> answer = Ask(info);
    ASSERT_TRUE(WaitUntil([&] { return Asking(); }));
    EXPECT_FALSE(Returned(answer, 0));

    RECT r{};
    GetWindowRect(window->hwnd, &r);
    EXPECT_EQ(r.left, 560);  // centred on the primary monitor, 800 x 320
    EXPECT_EQ(r.top, 380);
    EXPECT_EQ(r.right - r.left, 800);
    EXPECT_EQ(r.bottom - r.top, 320);
    StringW valueText;
    OnGui([&] {
        EXPECT_EQ(window->Question()->GetText().GetText(), LocalizedText(1174).GetText());
        window->DiagonalSlider()->SetValue(240);  // 24.0 inches
        valueText = window->DiagonalSlider()->ValueText();
    });
    EXPECT_EQ(valueText, StringW(L"24.0 ") + LocalizedText(1175).GetText());

    ScreenSizeClickAt(ButtonRect(ScreenSizeWindow::kAcceptCommand));
    ASSERT_TRUE(Returned(answer));
    EXPECT_TRUE(answer.get());
    // 24.0 inches are 609.6 mm. On 1920 x 1080 the diagonal is about 2202.9 pixels, so the width
    // is 609.6 * 1920 / 2202.9 = 531.3 and the height 298.9; both are cut to whole millimetres,
    // not rounded.
    EXPECT_EQ(info.widthMm, 531);
    EXPECT_EQ(info.heightMm, 298);
    EXPECT_EQ(Store().GetString(MeasuredScreenId_Primary), info.monitorId);
    // Read from the registry instead of the store, which proves the answer was saved and not just
    // set in memory.
    EXPECT_EQ(TestRegistryKey::GetDword(programtest::kProductKey, L"MeasuredScreenWidth_Primary"), 531u);
    EXPECT_EQ(TestRegistryKey::GetDword(programtest::kProductKey, L"MeasuredScreenHeight_Primary"), 298u);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(window->hwnd); }));

    // A fresh ScreenInfo has no size from the hardware, so 531 x 298 can only come from the store.
    // The call is made on the test's own thread because it is expected to return without waiting
    // for anyone.
    ScreenInfo again(true);
    EXPECT_TRUE(ScreenSizeWindow::EnsureScreenSize(again)) << "answered before: no question";
    EXPECT_EQ(again.widthMm, 531);
    EXPECT_EQ(again.heightMm, 298);
    EXPECT_FALSE(IsWindowVisible(window->hwnd));
}

TEST_F(ScreenSizeQuestion, CancellingOrClosingRefusesAndStoresNothing) {
    struct Case {
        const char* name;
        std::function<void(ScreenSizeQuestion&)> refuse;
    };
    const Case cases[] = {
        {"cancel button",
         [](ScreenSizeQuestion& t) { ScreenSizeClickAt(t.ButtonRect(ScreenSizeWindow::kRefuseCommand)); }},
        {"closed", [](ScreenSizeQuestion& t) { PostMessageW(t.window->hwnd, WM_CLOSE, 0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenInfo info(true);
        std::future<bool> answer = Ask(info);
        ASSERT_TRUE(WaitUntil([&] { return Asking(); }));
        c.refuse(*this);
        ASSERT_TRUE(Returned(answer));
        EXPECT_FALSE(answer.get());
        EXPECT_EQ(Store().GetInt(MeasuredScreenWidth_Primary), 0);
        // Polled, since the answer can arrive before the window has gone. The second round then
        // also shows that a refused question can be asked again.
        EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(window->hwnd); }));
    }
}

// Hiding the window while nobody waited used to leave the answer event signalled: the next question
// then returned at once, unanswered, and start-up ended as if the user had refused.
TEST_F(ScreenSizeQuestion, AnEarlierHideDoesNotAnswerTheNextQuestion) {
    window->Show(ShowDefaultMode);
    window->Hide();
    ScreenInfo info(true);
    std::future<bool> answer = Ask(info);
    ASSERT_TRUE(WaitUntil([&] { return Asking(); }));
    EXPECT_FALSE(Returned(answer, 300)) << "the question waits for the user";
    ScreenSizeClickAt(ButtonRect(ScreenSizeWindow::kAcceptCommand));
    ASSERT_TRUE(Returned(answer));
    EXPECT_TRUE(answer.get());
    // 19.0 inches are 482.6 mm, and 482.6 * 1920 / 2202.9 = 420.6, cut to 420.
    EXPECT_EQ(info.widthMm, 420) << "19.0 inches at first";
}

TEST_F(ScreenSizeQuestion, AScreenLargerThanTheTrackerSupportsIsReported) {
    EyeTracker::Instance()->SetApi(std::make_unique<LimitedApi>());
    struct Case {
        const char* name;
        int32_t widthMm;
        int32_t heightMm;
        bool reported;
    };
    // The diagonal comes from the stored millimetres: 531 x 298 gives 608.9 mm, or 23.97 inches,
    // just inside the limit of 24; 598 x 336 gives 685.9 mm, or 27.0 inches.
    const Case cases[] = {
        {"23.97 inches", 531, 298, false},
        {"27 inches", 598, 336, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store().SetInt(GeometryScreenWidth, c.widthMm);
        Store().SetInt(GeometryScreenHeight, c.heightMm);
        // On its own thread because the check does not return while its notice is open; within the
        // limit it returns by itself.
        std::future<void> check = std::async(std::launch::async, [this] { window->CheckScreenDiagonals(true); });
        if (!c.reported) {
            EXPECT_EQ(check.wait_for(std::chrono::seconds(5)), std::future_status::ready);
            EXPECT_FALSE(window->tooLarge.load());
            continue;
        }
        ASSERT_TRUE(WaitUntil([&] { return Asking(); }));
        StringW notice;
        Rect<int> okRect;
        // The message box appears some time after the window, so its parts are collected by
        // polling until both the text and a button with a real area have been found.
        ASSERT_TRUE(WaitUntil([&] {
            GuiCall::On(window, [&] {
                auto* box = dynamic_cast<UIWindowsMessageBox*>(window->modalElement);
                if (!box || box->fadeTimer != 0)
                    return;
                for (UIWindows* child : box->Children()) {
                    // Buttons are ruled out explicitly, and the length test passes over short
                    // labels, which leaves the notice itself.
                    if (auto* text = dynamic_cast<UIWindowsStatic*>(child);
                        text && !dynamic_cast<UIWindowsButton*>(child) && wcslen(text->GetText().GetText().CStr()) > 20)
                        notice = text->GetText().GetText();
                    if (auto* button = dynamic_cast<UIWindowsButton*>(child); button && button->IsShown())
                        okRect = button->GetScreenRect();
                }
            });
            return wcslen(notice.CStr()) > 0 && okRect.right > okRect.left;
        }));
        EXPECT_EQ(notice, StringW(L"This screen size (27.0\") is too large for this device.\nThe limit is 24\""));
        EXPECT_NE(check.wait_for(std::chrono::milliseconds(0)), std::future_status::ready) << "start-up waits";
        ScreenSizeClickAt(okRect);
        EXPECT_EQ(check.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        // Closing the notice counts as accepting, so an oversized screen is reported but not
        // refused.
        EXPECT_EQ(window->answer.load(), ScreenSizeWindow::Accepted);
    }
}

class ScreenSizeOnTwoMonitors : public ScreenSizeQuestion {};

// Both monitors of the display are the same model (one monitor id): each keeps its own answer.
TEST_F(ScreenSizeOnTwoMonitors, TheSecondaryScreenIsAskedOnItsOwnMonitorAndKeptApart) {
    ASSERT_GE(GetSystemMetrics(SM_CMONITORS), 2) << "needs the two-monitor display";
    // The primary screen is answered under the id both monitors share. A lookup by id alone would
    // find 531 here and never ask about the secondary screen.
    Store().SetString(MeasuredScreenId_Primary, ScreenInfo(true).monitorId);
    Store().SetInt(MeasuredScreenWidth_Primary, 531);
    Store().SetInt(MeasuredScreenHeight_Primary, 298);

    ScreenInfo info(false);
    ASSERT_TRUE(info.valid);
    ASSERT_EQ(info.monitorId, ScreenInfo(true).monitorId);
    std::future<bool> answer = Ask(info);
    ASSERT_TRUE(WaitUntil([&] { return Asking(); }));
    RECT r{};
    GetWindowRect(window->hwnd, &r);
    // 1920 + (1280 - 800) / 2 = 2160, and (1024 - 320) / 2 = 352.
    EXPECT_EQ(r.left, 2160);  // centred on the 1280 x 1024 monitor at x 1920
    EXPECT_EQ(r.top, 352);
    OnGui([&] { window->DiagonalSlider()->SetValue(240); });
    ScreenSizeClickAt(ButtonRect(ScreenSizeWindow::kAcceptCommand));
    ASSERT_TRUE(Returned(answer));
    EXPECT_TRUE(answer.get());
    // The same 24.0 inches on a 1280 x 1024 shape: the diagonal is about 1639.2 pixels, giving
    // 476.0 and 380.8 mm, cut to 476 and 380.
    EXPECT_EQ(info.widthMm, 476);
    EXPECT_EQ(info.heightMm, 380);
    EXPECT_EQ(Store().GetInt(MeasuredScreenWidth_Secondary), 476);
    EXPECT_EQ(Store().GetInt(MeasuredScreenHeight_Secondary), 380);
    EXPECT_EQ(Store().GetInt(MeasuredScreenWidth_Primary), 531) << "the primary screen's answer stays";
}

}  // namespace
