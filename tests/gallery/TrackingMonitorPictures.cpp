// The tracking monitor as the tracker sees the user: eyes centred, off to a side, too high, too
// near, too far, one eye lost, both lost with the hint, and the empty square without tracking.
#include <memory>

#include "Gallery.h"
#include "tracking/EyeTracker.h"
#include "ui/MonitorSupport.h"
#include "ui/UIWindowsTrackingMonitor.h"

using monitortest::EyeReport;
using monitortest::kMissing;

namespace {

constexpr int kTrackingMonitorSize = 300;
constexpr int kMargin = 10;

enum class Loss { None, RightEye, BothEyes, Tracking };

// The monitor in a window of its own, fed by the tracker manager until it shows what the tracker
// reports. A loss is played on the toolkit's clock: the eyes go missing and time moves on.
void ComposeMonitor(gallery::Stage& stage, const EyeReport& eyes, Loss loss, int size = kTrackingMonitorSize,
                    int bottomPercent = 0) {
    EyeTracker* tracker = EyeTracker::Instance();
    tracker->ClearBuffers();
    tracker->SetApi(std::make_unique<monitortest::PlainApi>());
    tracker->SetState(EyeTracker::Tracking);
    stage.AtEnd([tracker] {
        tracker->SetApi(nullptr);
        tracker->SetState(EyeTracker::None);
        tracker->ClearBuffers();
    });
    auto* monitor = stage.Place(std::make_unique<UIWindowsTrackingMonitor>(), kMargin, kMargin, size, size);
    monitor->bottomPercent = bottomPercent;
    // Made now, after the manager: the window subscribes to its ticks.
    stage.Show();
    stage.FreezeClock(Time::Now());
    monitortest::ReportEyes(*tracker, eyes, monitortest::kColourPasses, [&] { stage.OnGui([] {}); });
    switch (loss) {
    case Loss::None: break;
    case Loss::RightEye:
        monitortest::ReportEyes(*tracker, {eyes.left, kMissing, eyes.leftRating}, 1);
        stage.AdvanceClock(300);
        monitortest::ReportEyes(*tracker, {eyes.left, kMissing, eyes.leftRating}, 1);
        break;
    case Loss::BothEyes:
        monitortest::ReportEyes(*tracker, {kMissing, kMissing}, 1);
        stage.AdvanceClock(1500);
        monitortest::ReportEyes(*tracker, {kMissing, kMissing}, 1);
        break;
    case Loss::Tracking:
        tracker->SetState(EyeTracker::ConnectionLost);
        monitortest::ReportEyes(*tracker, eyes, 1);
        break;
    }
    // Marshalled calls run in order: the ticks of the passes have run once this one has.
    stage.OnGui([] {});
}

const EyeReport kCentred{{-0.3, 0.0, 0.0}, {0.3, 0.0, 0.0}};

gallery::Picture Monitor(const char* name, const EyeReport& eyes, Loss loss = Loss::None) {
    return {name,
            {kTrackingMonitorSize + 2 * kMargin, kTrackingMonitorSize + 2 * kMargin},
            [eyes, loss](gallery::Stage& stage) { ComposeMonitor(stage, eyes, loss); }};
}

const gallery::Registration trackingMonitorPictures{
    Monitor("trackingmonitor-centred", kCentred),
    Monitor("trackingmonitor-left", {{-0.5, 0.0, 0.0}, {-0.1, 0.0, 0.0}, {0.5, 0.0, 0.0}, {0.5, 0.0, 0.0}}),
    Monitor("trackingmonitor-right", {{0.1, 0.0, 0.0}, {0.5, 0.0, 0.0}, {-0.5, 0.0, 0.0}, {-0.5, 0.0, 0.0}}),
    Monitor("trackingmonitor-high", {{-0.3, 0.4, 0.0}, {0.3, 0.4, 0.0}, {0.0, 0.5, 0.0}, {0.0, 0.5, 0.0}}),
    Monitor("trackingmonitor-near", {{-0.3, 0.0, -1.0}, {0.3, 0.0, -1.0}, {0.0, 0.0, -0.5}, {0.0, 0.0, -0.5}}),
    Monitor("trackingmonitor-far", {{-0.3, 0.0, 1.0}, {0.3, 0.0, 1.0}, {0.0, 0.0, 0.5}, {0.0, 0.0, 0.5}}),
    Monitor("trackingmonitor-right-eye-lost", kCentred, Loss::RightEye),
    Monitor("trackingmonitor-lost", kCentred, Loss::BothEyes),
    Monitor("trackingmonitor-not-tracking", kCentred, Loss::Tracking),
    // The wizard's page-sized guide keeps the bottom 15 % for the hint.
    {"trackingmonitor-lost-page",
     {620, 620},
     [](gallery::Stage& stage) { ComposeMonitor(stage, kCentred, Loss::BothEyes, 600, 15); }},
};

}  // namespace
