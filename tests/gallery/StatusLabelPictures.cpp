// The tracker status label in the mode bar's dark status box, in the tracker's states: a state that
// needs the user, a passing state, and tracking, where the label has faded out.
#include <functional>
#include <memory>

#include "Gallery.h"
#include "tracking/EyeTracker.h"
#include "windows/EyeTrackingStatusStatic.h"

namespace {

constexpr Vector2<int> kSize{420, 150};

std::function<void(gallery::Stage&)> ComposeStatusLabel(EyeTracker::EState state, const wchar_t* caption) {
    return [state, caption](gallery::Stage& stage) {
        EyeTracker* tracker = EyeTracker::Instance();
        tracker->SetState(state);
        stage.AtEnd([tracker] { tracker->SetState(EyeTracker::None); });
        auto box = std::make_unique<UIWindows>();
        box->backgroundColor = {29, 29, 29, 255};
        stage.Place(std::move(box), 10, 10, 400, 100);
        auto label = std::make_unique<EyeTrackingStatusStatic>();
        label->alwaysShow = false;
        label->slideDistance = 0;
        label->captionFont.SetColor({255, 255, 255, 255});
        label->captionFont.SetSize(16.0);
        label->captionFont.SetAlignment(kAlignCentre);
        stage.Place(std::move(label), 10, 10, 400, 60);
        stage.Caption(caption, 10, 115, 400, 30);
    };
}

const gallery::Registration statusLabelPictures{
    {"status-label-no-tracker", kSize, ComposeStatusLabel(EyeTracker::NoDevice, L"no eye tracker found")},
    {"status-label-connecting", kSize, ComposeStatusLabel(EyeTracker::Connecting1, L"connecting")},
    {"status-label-tracking", kSize, ComposeStatusLabel(EyeTracker::Tracking, L"tracking: the label is hidden")},
};

}  // namespace
