// The check box in each state, unchecked and checked, and with a dwell of the gaze in progress.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Gallery.h"
#include "tracking/EyeTracker.h"
#include "ui/ControlSupport.h"
#include "ui/TreeSupport.h"
#include "ui/UIWindowsCheckbox.h"
#include "ui/UIWindowsDwellOverlay.h"

namespace {

constexpr int kBoxWidth = 300;
constexpr int kBoxHeight = 60;
constexpr int kColumn = 330;
constexpr int kRow = 95;

struct CheckboxState {
    const wchar_t* name;
    std::function<void(UIWindowsCheckbox&)> apply;
};

std::unique_ptr<UIWindowsCheckbox> NewCheckbox(bool checked) {
    auto box = std::make_unique<UIWindowsCheckbox>();
    box->commandId = 1;
    box->SetText(LocalizedText(L"Click sound"));
    box->SetChecked(checked);
    return box;
}

void ComposeStates(gallery::Stage& stage) {
    const CheckboxState states[] = {
        {L"normal", [](UIWindowsCheckbox&) {}},
        {L"highlighted", [](UIWindowsCheckbox& b) { b.highlightLevel = 255; }},
        {L"pressed", [](UIWindowsCheckbox& b) { b.pressed = true; }},
        {L"disabled", [](UIWindowsCheckbox& b) { b.SetEnabled(false); }},
    };
    std::vector<std::pair<UIWindowsCheckbox*, const CheckboxState*>> placed;
    int y = 15;
    for (const CheckboxState& state : states) {
        for (bool checked : {false, true}) {
            const int x = checked ? 15 + kColumn : 15;
            placed.emplace_back(stage.Place(NewCheckbox(checked), x, y, kBoxWidth, kBoxHeight), &state);
            const std::wstring caption = std::wstring(state.name) + (checked ? L", checked" : L", unchecked");
            stage.Caption(caption.c_str(), x, y + kBoxHeight + 2, kBoxWidth, 22);
        }
        y += kRow;
    }
    // After the window's first gaze tick, which fades out a highlight that nothing holds.
    stage.Show();
    stage.OnGui([&] {
        for (auto& [box, state] : placed)
            state->apply(*box);
    });
}

// The gaze rests on the right end of the box: the dwell icon counts down at the three-quarter
// point, stopped halfway on the toolkit's clock, and the gaze lights the box up.
void ComposeDwell(gallery::Stage& stage) {
    const Vector2<int> origin = stage.ScreenOrigin();
    auto rig = std::make_shared<controltest::GazeRig>(EyeTracker::kActivateByDwell, Vector2<int>{0, 0});
    rig->tracker->dwellStartDelayMs = 100;
    rig->tracker->dwellDurationMs = 1000;
    stage.AtEnd([rig] {
        if (UIWindowsDwellOverlay* overlay = UIWindowsDwellOverlay::Existing())
            overlay->Hide(nullptr);
    });
    stage.Root().gazeActivationEnabled = true;
    UIWindowsCheckbox* box = stage.Place(NewCheckbox(false), 30, 30, kBoxWidth, kBoxHeight);
    stage.Caption(L"dwell in progress", 30, 30 + kBoxHeight + 2, kBoxWidth, 22);
    stage.Show();
    stage.FreezeClock(Time::Now());
    // The icon as the gaze overlay sets it up: a circle of 60 px that shrinks over the dwell.
    UIWindowsDwellOverlay* overlay = UIWindowsDwellOverlay::Instance();
    treetest::GuiCall::On(overlay, [&] {
        UIWindowsDwellIcon* icon = overlay->icon;
        icon->SetStyle(DwellStyleCircle);
        icon->step = 0;
        icon->delay = rig->tracker->dwellStartDelayMs;
        icon->duration = rig->tracker->dwellDurationMs;
        icon->SetDiameter(60);
    });

    const Vector2<int> gaze{origin.x + 30 + 250, origin.y + 30 + 30};
    rig->Look(gaze, 200);
    rig->Pass();
    stage.OnGui([&] { stage.Root().GazeTick(); });
    bool dwelling = false;
    stage.OnGui([&] { dwelling = box->IsDwelling(); });
    if (!dwelling || !WaitUntil([&] { return UIWindowsDwellOverlay::Instance()->IsOwner(box); }))
        stage.Fail("no dwell started on the check box");
    stage.AdvanceClock(100 + 500);
    // The overlay is a window of its own: the picture waits until it shows the countdown.
    const bool counting = WaitUntil([&] {
        bool drawn = false;
        treetest::GuiCall::On(overlay, [&] {
            drawn = overlay->IsShown() && overlay->icon->IsShown() && overlay->icon->CurrentCircleDiameter() > 0;
        });
        return drawn;
    });
    if (!counting)
        stage.Fail("the dwell icon does not count down");
}

const gallery::Registration checkboxPictures{
    {"checkbox-states", {2 * kColumn + 15, 4 * kRow + 15}, ComposeStates},
    {"checkbox-dwell", {kBoxWidth + 60, kBoxHeight + 90}, ComposeDwell},
};

}  // namespace
