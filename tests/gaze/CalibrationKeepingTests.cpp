// The calibration keeping of the gaze tick: which calibration the tracker is asked to load or save
// for the tracker's state and calibration status, and the overlay's visibility while it calibrates.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "OverlayTestSupport.h"

using overlaytest::OverlayFixture;
using Calls = std::vector<std::string>;

namespace {

// What the tracker shows at one gaze tick. In the cases below status 1 stands for uncalibrated, 2
// for a fresh calibration and 3 for a provisional one.
struct Step {
    int32_t state;
    int32_t status;
};

// Only the calibration calls, in order.
Calls CalibrationCalls(const Calls& calls) {
    Calls kept;
    // rfind from position 0 matches only at the start of the string, so a call that merely
    // contains one of these words further on is dropped.
    for (const std::string& call : calls)
        if (call.rfind("load", 0) == 0 || call.rfind("save", 0) == 0 || call.rfind("calibrate", 0) == 0)
            kept.push_back(call);
    return kept;
}

TEST(CalibrationKeeping, FollowsTheTrackersStateAndStatus) {
    constexpr int32_t kConnecting = EyeTracker::Connecting1;
    constexpr int32_t kTracking = EyeTracker::Tracking;
    // The steps share one fixture, so what an earlier tick loaded or saved bears on the later
    // ones; expected lists the calls of all steps together.
    struct Case {
        const char* name;
        std::function<void(OverlayFixture&)> arrange;
        std::vector<Step> steps;
        Calls expected;
    };
    const Case cases[] = {
        {"the first connect attempt loads the profile's calibration, tracking adds nothing",
         [](OverlayFixture&) {}, {{kConnecting, 0}, {kTracking, 0}}, {"load Tessivo_default"}},
        {"a reconnect with a stored name loads nothing, tracking loads once as a fallback",
         [](OverlayFixture& f) { f.api->saveCalibration(StringW(L"Tessivo_earlier")); },
         {{kConnecting, 0}, {kTracking, 0}, {kTracking, 0}},
         {"load Tessivo_default"}},
        {"uncalibrated loads, and calibrates when there is nothing to load",
         [](OverlayFixture& f) { f.api->loadSucceeds = false; },
         {{kTracking, 1}},
         {"load Tessivo_default", "calibrate 0", "load Tessivo_default"}},
        {"a fresh calibration is saved when none was loaded or saved",
         [](OverlayFixture& f) {
             // A loaded calibration would keep the fresh one from being saved, as the next case
             // shows, so loading is ruled out both ways.
             f.api->loadSucceeds = false;
             f.store.SetBool(StartupCalibration, 1);  // no fallback load in between
         },
         {{kTracking, 2}},
         {"save Tessivo_default"}},
        {"a fresh calibration is not saved over a loaded one", [](OverlayFixture&) {},
         {{kConnecting, 0}, {kTracking, 2}}, {"load Tessivo_default"}},
        {"the provisional calibration of a user start with the method below 1 stays",
         [](OverlayFixture& f) { f.Set(CalibrationMethod, 0); },
         {{kTracking, 3}},
         {"load Tessivo_default"}},  // the fallback
        {"the provisional calibration of a user start with a real method is replaced",
         [](OverlayFixture& f) { f.Set(CalibrationMethod, 1); },
         {{kTracking, 3}},
         {"load Tessivo_default"}},
        {"a start on demand always replaces the provisional calibration",
         [](OverlayFixture& f) {
             f.store.SetBool(StartedByUser, 0);
             f.Set(CalibrationMethod, 0);
             // The failing load tells replacement from fallback: the first load replaces the
             // provisional calibration, the second is the fallback. Had the first succeeded, the
             // single call would look the same as in the case where the provisional calibration
             // stays.
             f.api->loadSucceeds = false;
         },
         {{kTracking, 3}},
         {"load Tessivo_default", "load Tessivo_default"}},
        {"a pending start-up calibration loads nothing by itself",
         [](OverlayFixture& f) {
             f.store.SetBool(StartupCalibration, 1);
             // With method 1 a provisional calibration would be replaced, so the empty list is
             // owed to the pending start-up calibration; the repeated step shows that a later tick
             // does not load either.
             f.Set(CalibrationMethod, 1);
         },
         {{kConnecting, 0}, {kTracking, 3}, {kTracking, 3}},
         {}},
        {"a pending start-up calibration still loads after uncalibrated",
         [](OverlayFixture& f) {
             // The flag holds back only the fallback: the same step without it, in the
             // uncalibrated case above, ends with a second load after "calibrate 0".
             f.store.SetBool(StartupCalibration, 1);
             f.api->loadSucceeds = false;
         },
         {{kTracking, 1}},
         {"load Tessivo_default", "calibrate 0"}},
        {"a change outside tracking waits for tracking", [](OverlayFixture& f) { f.api->loadSucceeds = false; },
         {{kConnecting, 1}, {EyeTracker::Connecting2, 1}, {kTracking, 1}},
         {"load Tessivo_default", "load Tessivo_default", "calibrate 0", "load Tessivo_default"}},
        {"the name follows the current profile",
         [](OverlayFixture& f) { f.store.SetString(CurrentUserProfile, L"Work"); },
         {{kConnecting, 0}},
         {"load Tessivo_Work"}},
        {"an empty profile name", [](OverlayFixture& f) { f.store.SetString(CurrentUserProfile, L""); },
         {{kConnecting, 0}}, {"load Tessivo_"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayFixture f;
        c.arrange(f);
        // Arranging can itself leave calls behind, such as the save under an earlier name in the
        // second case, which would pass the filter.
        f.api->calls.clear();
        for (const Step& step : c.steps) {
            // State and status are both in place before the tick, which so sees them change
            // together.
            f.tracker.SetState(step.state);
            f.api->status = step.status;
            f.Overlay().GazeTick();
        }
        // Compares the whole list in order, so a surplus or repeated call fails as well as a
        // missing one; the remaining cases still run.
        EXPECT_EQ(CalibrationCalls(f.api->calls), c.expected);
    }
}

}  // namespace
