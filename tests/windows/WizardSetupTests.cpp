// The wizard's set-up page over a tracker interface that reports chosen point qualities: the result
// row for up to thirteen points, Improve with and without a flagged point, and what the settings
// show (profile label, selected method, lock).
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "WizardSupport.h"

namespace {

using namespace wizardtest;

// Quality records of points 1 to n: 'g' good, 'b' both eyes flagged.
class QualityApi final : public EyeTrackerAPI {
public:
    int32_t initialize() override { return 1; }
    int32_t shutdown() override { return 1; }
    int32_t getCalibrationStatus() override { return Calibrated; }
    // With 0 here no eye counts as tracked, so a test can make points count as bad although none
    // of their flags is set.
    int32_t getTrackingMode() override { return mask; }
    // Point numbers start at 1 while the string starts at 0. A number outside the string returns
    // false and leaves the record untouched, so the string's length decides how many points have a
    // result.
    bool getCalibrationQuality(int32_t number, CalibrationQuality* out) override {
        if (number < 1 || number > static_cast<int32_t>(points.size()))
            return false;
        const int32_t flag = points[number - 1] == 'b' ? 1 : 0;
        out->left.flag = out->right.flag = flag;
        return true;
    }
    // Only notes the request. The status stays Calibrated and the point keeps its letter, so a
    // flagged point is still flagged after it was redone.
    bool recalibratePoint(int32_t number) override {
        recalibrated.push_back(number);
        return true;
    }
    std::string points;
    int32_t mask = TrackBothEyes;
    std::vector<int32_t> recalibrated;
};

class WizardSetup : public testing::Test {
protected:
    void SetUp() override {
        SetCursorPos(1910, 1070);
        canvastest::LoadResourceLibrary();
        ResourceStrings::Instance()->SetLanguage(1);
        // The store is shared by the whole process, so values left by an earlier test are
        // overwritten before the wizard reads them.
        ConfigStore& store = *ConfigStore::Instance();
        store.SetInt(ActiveScreen, 0);
        store.SetString(CurrentUserProfile, L"default");
        store.SetInt(CalibrationMethod, 5);
        store.SetBool(ConfigLocked, 0);
        tracker = EyeTracker::Instance();
        // The tracker takes ownership; api only borrows the object and must not be used once
        // TearDown has replaced it.
        api = tracker->SetApi(std::make_unique<QualityApi>());
        tracker->SetState(EyeTracker::Tracking);
        wizard = WizardWindow::InstanceWith(windows);
        ASSERT_NE(wizard, nullptr);
        wizard->OpenSetup(false);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(wizard->hwnd) != FALSE; }));
    }
    void TearDown() override {
        // The wizard goes first, while the interface it asks through the tracker is still in
        // place.
        delete wizard;
        tracker->SetApi(nullptr);
        tracker->SetState(EyeTracker::None);
    }
    // Runs the body on the wizard's GUI thread and returns when it is done, which is why bodies
    // may capture locals by reference and results can be read straight afterwards.
    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(treetest::GuiCall::On(wizard, body)); }
    // A tick as the tracker manager gives after its state changed.
    void Refresh() {
        OnGui([&] {
            // The tracker is in fact still tracking; forgetting the last state makes the tick see
            // a change and read the qualities again.
            wizard->lastTrackerState = EyeTracker::None;
            wizard->GazeTick();
        });
    }
    std::string Row() {
        std::string row;
        OnGui([&] {
            // The letters differ from those in the points string: here 'y' is a yellow icon, a
            // good point, and 'g' any other visible icon, a bad one. The target opacity is read,
            // so a fade still running does not matter.
            for (UIWindowsImage* icon : wizard->resultIcons)
                row += icon->targetOpacity == 0 ? '-' : (icon->tintColor == Color32i(255, 255, 0, 255) ? 'y' : 'g');
        });
        return row;
    }
    bool ImproveEnabled() {
        bool enabled = false;
        OnGui([&] { enabled = wizard->FindChild<UIWindowsButton>(WizardWindow::kImproveCommand)->IsEnabled(); });
        return enabled;
    }

    CountingWindows windows;
    EyeTracker* tracker = nullptr;
    QualityApi* api = nullptr;
    WizardWindow* wizard = nullptr;
};

TEST_F(WizardSetup, TheResultRowListsGoodPointsFirstInItsNineIcons) {
    struct Case {
        const char* points;
        int32_t mask;
        const char* row;
        bool improve;
    };
    // "gbgbg" has three good and two bad points, giving "yyygg" and four empty icons. Five good
    // and eight bad points fill the nine icons with five yellow and four others; the remaining bad
    // ones have no icon, yet Improve is on.
    const Case cases[] = {
        {"", EyeTrackerAPI::TrackBothEyes, "---------", false},
        {"gbgbg", EyeTrackerAPI::TrackBothEyes, "yyygg----", true},
        {"ggggggggggggg", EyeTrackerAPI::TrackBothEyes, "yyyyyyyyy", false},  // 13 points, 9 icons
        {"gggggbbbbbbbb", EyeTrackerAPI::TrackBothEyes, "yyyyygggg", true},
        {"bbbbbbbbbbbbb", EyeTrackerAPI::TrackBothEyes, "ggggggggg", true},
        {"ggg", 0, "ggg------", true},  // no eye tracked: nothing counts as good
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        // Changed on the GUI thread, where the wizard's tick reads them.
        OnGui([&] {
            api->points = c.points;
            api->mask = c.mask;
        });
        Refresh();
        EXPECT_EQ(Row(), c.row);
        EXPECT_EQ(ImproveEnabled(), c.improve);
    }
    // Outside tracking the row empties and Improve goes off.
    tracker->SetState(EyeTracker::NoDevice);
    // No reset of the last state is needed here, since the tracker's state really changed.
    OnGui([&] { wizard->GazeTick(); });
    EXPECT_EQ(Row(), "---------");
    EXPECT_FALSE(ImproveEnabled());
}

TEST_F(WizardSetup, ImproveRecalibratesTheFirstFlaggedPointAndWithoutOneChangesNothing) {
    // Points 2 and 4 are flagged, so Improve has to start with 2 and go on to 4.
    OnGui([&] { api->points = "gbgb"; });
    Refresh();
    OnGui([&] { wizard->OnCommand(nullptr, WizardWindow::kImproveCommand); });
    OnGui([&] {
        EXPECT_EQ(api->recalibrated, std::vector<int32_t>{2});
        EXPECT_EQ(wizard->redoPoint, 2);
        EXPECT_TRUE(wizard->calibrationPage->IsShown());
    });
    // The tracker has not reported point 2 yet and still calls itself calibrated: the wizard waits
    // for the report instead of moving on to point 4.
    OnGui([&] { wizard->GazeTick(); });
    OnGui([&] { EXPECT_EQ(api->recalibrated, std::vector<int32_t>{2}); });
    tracker->OnCalibrationPoint(2, 300, 300);
    OnGui([&] { wizard->GazeTick(); });
    // Number 0 means no point is active. After point 2 was seen, this ends it, and the next tick
    // asks for 4. As point 2 is still flagged, the list {2, 4} also shows that the search goes on
    // from the redone point instead of starting over.
    tracker->OnCalibrationPoint(0, 0, 0);
    OnGui([&] { wizard->GazeTick(); });
    OnGui([&] { EXPECT_EQ(api->recalibrated, (std::vector<int32_t>{2, 4})); });
    OnGui([&] { wizard->OnChar(27); });  // the interface says calibrated: Esc goes to the window
    tracker->OnCalibrationPoint(0, 0, 0);
    delete wizard;

    // Points that count as bad but carry no flag for a tracked eye: nothing to calibrate again.
    wizard = WizardWindow::InstanceWith(windows);
    wizard->OpenSetup(false);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(wizard->hwnd) != FALSE; }));
    // The list still holds 2 and 4 from the first half and must be empty for the check below.
    OnGui([&] {
        api->recalibrated.clear();
        api->points = "bb";
        api->mask = 0;
    });
    Refresh();
    // Without an enabled button the command below would prove nothing.
    ASSERT_TRUE(ImproveEnabled());
    OnGui([&] { wizard->OnCommand(nullptr, WizardWindow::kImproveCommand); });
    OnGui([&] {
        EXPECT_TRUE(api->recalibrated.empty());
        EXPECT_FALSE(wizard->calibrationPage->IsShown());
        // A page that is fading out may still count as shown, so both are asked.
        EXPECT_TRUE(wizard->setupPage->IsShown() && !wizard->setupPage->IsFadingOut());
        EXPECT_FALSE(wizard->calibrating);
    });
    // Closing works only if the fruitless Improve did not leave the wizard calibrating.
    OnGui([&] { wizard->OnCommand(nullptr, WizardWindow::kCloseCommand); });
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(wizard->hwnd) == FALSE; }));
}

TEST_F(WizardSetup, TheSettingsShowAsProfileLabelSelectedMethodAndLock) {
    struct Case {
        const wchar_t* profile;
        int32_t method;
        bool locked;
        const wchar_t* label;
        int selectedCommand;  // 0: none
    };
    // The buttons 5, 6, 7 and 8 stand for 1, 2, 5 and 9 points. Method 0 has no button, so none is
    // selected, and the default profile gets no label.
    const Case cases[] = {
        {L"default", 5, false, L"", 7},
        {L"Anna", 1, false, L"Profile: Anna", 5},
        {L"Anna", 9, true, L"Profile: Anna", 8},
        {L"Anna", 0, false, L"Profile: Anna", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        ConfigStore& store = *ConfigStore::Instance();
        store.SetString(CurrentUserProfile, c.profile);
        store.SetInt(CalibrationMethod, c.method);
        store.SetBool(ConfigLocked, c.locked ? 1 : 0);
        OnGui([&] {
            wizard->RefreshFromSettings();
            EXPECT_EQ(wizard->profileLabel->GetText().GetText(), StringW(c.label));
            EXPECT_EQ(wizard->profileLabel->targetOpacity > 0, *c.label != 0);
            // Checks the other buttons too, so a selection left from the case before would fail.
            for (int id : WizardWindow::kMethodCommands)
                EXPECT_EQ(wizard->FindChild<UIWindowsButton>(id)->GetStyle(),
                          id == c.selectedCommand ? ButtonStyleSelected : ButtonStyleNormal);
            EXPECT_EQ(wizard->lockIcon->IsShown(), c.locked);
            EXPECT_EQ(wizard->FindChild<UIWindowsButton>(WizardWindow::kCloseCommand)->locked, c.locked);
        });
    }
    // A method button stores its method.
    OnGui([&] { wizard->OnCommand(nullptr, 6); });
    // The last case stored 0, so the 2 can only come from the button.
    EXPECT_EQ(ConfigStore::Instance()->GetInt(CalibrationMethod), 2);
    ConfigStore::Instance()->SetBool(ConfigLocked, 0);
}

}  // namespace
