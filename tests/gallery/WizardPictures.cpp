// The set-up and calibration wizard, shrunk from the whole monitor to the picture's window: its
// set-up page with the tracker ready (also on a 1920 x 1080 screen at 150 %), without a tracker,
// and with the result of a calibration (five good points and two to improve, a named profile and
// the lock), and its calibration page with the target halfway to its point.
#include <functional>
#include <memory>
#include <string>

#include "Gallery.h"
#include "core/ConfigStore.h"
#include "gaze/ProgramWindows.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"
#include "ui/DpiScale.h"
#include "ui/TreeSupport.h"
#include "ui/UIWindowsCalibration.h"
#include "windows/WizardWindow.h"

namespace {

constexpr Vector2<int> kWizardSize{960, 540};

// Quality records of points 1 to n: 'g' good, 'b' flagged on both eyes.
class GalleryQualityApi final : public EyeTrackerAPI {
public:
    explicit GalleryQualityApi(std::string points) : points_(std::move(points)) {}
    int32_t initialize() override { return 1; }
    int32_t shutdown() override { return 1; }
    int32_t getCalibrationStatus() override { return Calibrated; }
    bool getCalibrationQuality(int32_t number, CalibrationQuality* out) override {
        if (number < 1 || number > static_cast<int32_t>(points_.size()))
            return false;
        out->left.flag = out->right.flag = points_[number - 1] == 'b' ? 1 : 0;
        return true;
    }

private:
    std::string points_;
};

struct WizardScene {
    EyeTracker::EState state;
    const char* qualities;  // null: no tracker interface
    const wchar_t* profile;
    bool locked;
};

// Shows the wizard over the picture's window; null (and a failure) when it cannot.
WizardWindow* ShowWizard(gallery::Stage& stage, const WizardScene& scene) {
    ConfigStore& store = *ConfigStore::Instance();
    store.SetInt(ActiveScreen, 0);
    store.SetString(CurrentUserProfile, scene.profile);
    store.SetInt(CalibrationMethod, 5);
    store.SetBool(ConfigLocked, scene.locked ? 1 : 0);
    EyeTracker* tracker = EyeTracker::Instance();
    if (scene.qualities)
        tracker->SetApi(std::make_unique<GalleryQualityApi>(scene.qualities));
    tracker->SetState(scene.state);
    stage.AtEnd([tracker] {
        tracker->SetApi(nullptr);
        tracker->SetState(EyeTracker::None);
        ConfigStore::Instance()->SetBool(ConfigLocked, 0);
        ConfigStore::Instance()->SetString(CurrentUserProfile, L"default");
    });

    static ProgramWindows noOtherWindows;  // the picture shows this window alone
    WizardWindow* wizard = WizardWindow::InstanceWith(noOtherWindows);
    if (!wizard) {
        stage.Fail("no wizard");
        return nullptr;
    }
    stage.AtEnd([wizard] { delete wizard; });
    stage.Show();
    wizard->Show(ShowFullMonitor);
    const Vector2<int> origin = stage.ScreenOrigin();
    treetest::GuiCall::On(wizard, [&] {
        wizard->SetRect(origin, kWizardSize * ScreenDpiScale(), false);
        wizard->lastTrackerState = EyeTracker::None;
        wizard->GazeTick();
    });
    return wizard;
}

std::function<void(gallery::Stage&)> ComposeSetupPage(WizardScene scene) {
    return [scene](gallery::Stage& stage) { ShowWizard(stage, scene); };
}

void ComposeCalibrationPage(gallery::Stage& stage) {
    stage.FreezeClock(Time::Now());
    WizardWindow* wizard = ShowWizard(stage, {EyeTracker::Tracking, nullptr, L"default", false});
    if (!wizard)
        return;
    ConfigStore::Instance()->SetInt(CalibrationPointColor, 0xFF8000);
    stage.AtEnd([] { ConfigStore::Instance()->SetInt(CalibrationPointColor, 0xFFA000); });
    treetest::GuiCall::On(wizard, [&] {
        wizard->PrepareCalibrationDisplay();
        // From its start a fifth from the top toward the lower right.
        wizard->calibrationDisplay->MoveTo({kWizardSize.x * 4 / 5, kWizardSize.y * 4 / 5},
                                           UIWindowsCalibration::TransitionSmooth, 1000);
    });
    stage.AdvanceClock(500);
    bool travelling = false;
    treetest::GuiCall::On(wizard, [&] { travelling = wizard->calibrationDisplay->IsTravelling(); });
    if (!travelling)
        stage.Fail("the target is not on its way");
}

// The set-up page with the tracker ready, the wizard as large as on a 1920 x 1080 screen at 150 %.
gallery::Picture SetupAt150Percent(const char* name) {
    const Vector2<double> factor = gallery::FullHdAt150Percent();
    return {name, kWizardSize * factor,
            gallery::AtScreenScale(factor, ComposeSetupPage({EyeTracker::Tracking, nullptr, L"default", false}))};
}

const gallery::Registration wizardPictures{
    {"wizard-setup-tracker-ready", kWizardSize, ComposeSetupPage({EyeTracker::Tracking, nullptr, L"default", false})},
    {"wizard-setup-no-tracker", kWizardSize, ComposeSetupPage({EyeTracker::NoDevice, nullptr, L"default", false})},
    {"wizard-setup-result-row", kWizardSize, ComposeSetupPage({EyeTracker::Tracking, "ggbggbg", L"Anna", true})},
    SetupAt150Percent("wizard-setup-at-150-percent"),
    {"wizard-calibration-point-travelling", kWizardSize, ComposeCalibrationPage},
};

}  // namespace
