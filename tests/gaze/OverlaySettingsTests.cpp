// What the gaze overlay hands on from the settings: the tracker manager's timings, smoothing and
// activation bits, the dwell icon, the tracker's tracking mode, geometry and power saving, and the
// tracked screen after a display change.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "OverlayTestSupport.h"
#include "gaze/PowerSourceRecorder.h"

using overlaytest::OverlayFixture;
using Calls = std::vector<std::string>;

namespace {

TEST(OverlaySettings, ReachTheTrackerManagerAndTheDwellIcon) {
    struct Case {
        const char* name;
        std::function<void(OverlayFixture&)> arrange;
        std::function<void(OverlayFixture&)> check;
    };
    // The setting is a percentage and the tracker takes a fraction: 50 becomes 0.5, while 80 would
    // be 0.8 and is held at 0.75, and -20 is raised to 0.
    const Case cases[] = {
        {"smoothing 80 is capped at 0.75", [](OverlayFixture& f) { f.Set(MouseMoveSmoothing, 80); },
         [](OverlayFixture& f) { EXPECT_DOUBLE_EQ(f.tracker.smoothing.load(), 0.75); }},
        {"smoothing 50", [](OverlayFixture& f) { f.Set(MouseMoveSmoothing, 50); },
         [](OverlayFixture& f) { EXPECT_DOUBLE_EQ(f.tracker.smoothing.load(), 0.5); }},
        {"negative smoothing is none", [](OverlayFixture& f) { f.Set(MouseMoveSmoothing, -20); },
         [](OverlayFixture& f) { EXPECT_DOUBLE_EQ(f.tracker.smoothing.load(), 0.0); }},
        {"a blink window of a second from the start delay", [](OverlayFixture& f) { f.Set(MouseBlinkStartDelay, 300); },
         [](OverlayFixture& f) {
             // The setting gives only the lower end; the upper end is 1000 ms later, so 300 gives
             // 300 to 1300.
             EXPECT_EQ(f.tracker.blinkMinMs, 300u);
             EXPECT_EQ(f.tracker.blinkMaxMs, 1300u);
         }},
        {"dwell timings and the idle delay",
         [](OverlayFixture& f) {
             f.Set(MouseDwellStartDelay, 250);
             f.Set(MouseDwellDuration, 1200);
             f.Set(MouseIdleDelay, 1500);
         },
         [](OverlayFixture& f) {
             EXPECT_EQ(f.tracker.dwellStartDelayMs, 250u);
             EXPECT_EQ(f.tracker.dwellDurationMs, 1200u);
             EXPECT_EQ(f.tracker.idleDelayMs, 1500u);
             EXPECT_EQ(f.dwell.settings.startDelayMs, 250u);
             EXPECT_EQ(f.dwell.settings.durationMs, 1200u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps one case's settings from reaching the next.
        OverlayFixture f;
        c.arrange(f);
        // The settings must be stored before this call. Building the overlay applies them, and the
        // fixture then replaces the overlay's change listener, so a later Set wouldn't reach the
        // tracker manager without ApplySettings.
        f.Overlay();
        c.check(f);
    }
}

TEST(OverlaySettings, TheActivationMethodSetsItsBitKeepsTheHoldAndSizesTheIcon) {
    struct Case {
        int32_t method;
        uint8_t bits;
        int32_t diameter;
    };
    const Case cases[] = {{0, EyeTracker::kActivateByDwell, 50},
                          {1, EyeTracker::kActivateByBlink, 60},
                          {2, EyeTracker::kActivateBySwitch, 70},
                          {3, 0, 70}};  // no method: the icon keeps its size
    // One fixture serves all the cases here, so each method also has to clear the bit that the
    // method before it set.
    OverlayFixture f;
    f.Set(MouseDwellSize, 50);
    f.Set(MouseBlinkSize, 60);
    f.Set(MouseSwitchSize, 70);
    f.tracker.idleDelayMs = 60000;
    // The hold begins before the overlay exists, so its bit has to survive the first build as well
    // as each ApplySettings that follows.
    f.tracker.StartUserMouseHold();
    int32_t diameter = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        f.Set(ActivationMethod, c.method);
        f.Overlay().ApplySettings();
        // A negative diameter counts as no size given, and the last real one stands. That is why
        // method 3 expects 70, the size left by method 2.
        if (f.dwell.settings.diameter >= 0)
            diameter = f.dwell.settings.diameter;
        // The whole flag value is compared, so a leftover activation bit fails as surely as a lost
        // hold. For method 3 the hold bit alone must remain.
        EXPECT_EQ(f.tracker.activationFlags.load(), c.bits | EyeTracker::kUserMouseHold);
        EXPECT_EQ(diameter, c.diameter);
    }
}

TEST(OverlaySettings, ReachTheTracker) {
    struct Case {
        const char* name;
        std::function<void(OverlayFixture&)> arrange;
        Calls expected;
    };
    // The setting and the tracker number the modes differently: 0 and the unknown 7 both arrive as
    // 3, while 1 and 2 arrive unchanged. The first two cases also fix the order of the calls:
    // mode, then geometry, then power saving.
    const Case cases[] = {
        {"both eyes and the default geometry",
         [](OverlayFixture& f) {
             f.Set(TrackingMode, 0);
             f.store.SetBool(DefaultGeometry, 1);
             f.store.SetBool(DevicePowerSave, 1);
         },
         {"tracking mode 3", "reset geometry", "low power on"}},
        {"the left eye and a geometry of the user's",
         [](OverlayFixture& f) {
             f.Set(TrackingMode, 1);
             f.store.SetBool(DefaultGeometry, 0);
             f.Set(GeometryDistHeight, 120);
             f.Set(GeometryDistDepth, 40);
             f.Set(GeometryInclAngle, 25);
             f.store.SetBool(DevicePowerSave, 0);
         },
         {"tracking mode 1", "geometry 120 40 25", "low power off"}},
        {"the right eye", [](OverlayFixture& f) { f.Set(TrackingMode, 2); }, {"tracking mode 2"}},
        {"an unknown mode tracks both eyes", [](OverlayFixture& f) { f.Set(TrackingMode, 7); }, {"tracking mode 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayFixture f;
        c.arrange(f);
        f.Overlay();
        Calls calls = f.api->calls;
        // Only the opening calls are compared, as many as the case lists, so the last two cases
        // check the mode alone. A log that is too short isn't padded and therefore fails the
        // comparison.
        calls.resize(std::min(calls.size(), c.expected.size()));
        EXPECT_EQ(calls, c.expected);
    }
}

// Stands for the usage recorder, which the program hands over as a factory.
class PowerLog final : public PowerSourceRecorder {
public:
    void RecordOnBattery() override { events.push_back("battery"); }
    void RecordOnAcPower() override { events.push_back("mains"); }

    std::vector<std::string> events;
};

// A global, so the factory can hand out its address and the test can still read the events itself.
// Whoever receives the pointer must not delete it.
PowerLog powerLog;
int powerLogsMade = 0;

PowerSourceRecorder* MakePowerLog() {
    ++powerLogsMade;
    return &powerLog;
}

TEST(OverlaySettings, EveryPowerCheckReportsThePowerSourceToTheUsageRecorder) {
    SYSTEM_POWER_STATUS power{};
    ASSERT_TRUE(GetSystemPowerStatus(&power));
    // The expectation follows the machine the test runs on. On mains, building the overlay logs
    // {"mains"} and the later status change makes it {"mains", "mains"}; with an unknown source
    // both lists stay empty.
    const Calls once = power.ACLineStatus == 0   ? Calls{"battery"}
                       : power.ACLineStatus == 1 ? Calls{"mains"}
                                                 : Calls{};  // unknown: nothing recorded
    // The factory has to be in place before the overlay is built, since the first power check
    // happens during construction.
    PowerSourceRecorder::SetFactory(&MakePowerLog);
    {
        OverlayFixture f;
        f.Overlay();  // the constructor applies the settings, the power state among them
        // Building the overlay asks the factory for a recorder exactly once.
        EXPECT_EQ(powerLogsMade, 1);
        EXPECT_EQ(powerLog.events, once);
        LRESULT result = 0;
        EXPECT_FALSE(f.Overlay().OnPowerBroadcast(PBT_APMRESUMEAUTOMATIC, 0, &result));
        EXPECT_EQ(powerLog.events, once) << "only a change of the power status is a power check";
        EXPECT_FALSE(f.Overlay().OnPowerBroadcast(PBT_APMPOWERSTATUSCHANGE, 0, &result));
        Calls twice = once;
        // Events pile up in the log, so a second check is expected as the first list repeated.
        twice.insert(twice.end(), once.begin(), once.end());
        EXPECT_EQ(powerLog.events, twice);
    }
    // The inner scope has already destroyed the overlay, so the factory is withdrawn only after
    // its user is gone.
    PowerSourceRecorder::SetFactory(nullptr);
}

TEST(OverlaySettings, ADisplayChangeHandsTheTrackerTheUsersScreenSizeOrMeasuresAgain) {
    struct Case {
        const char* name;
        int32_t activeScreen;
        int32_t width, height, secondaryWidth, secondaryHeight;
        const char* expected;
    };
    // Screen 0 reads the primary pair, 1 the secondary pair, and 2 neither. Where the chosen
    // screen lacks a measure, the other has a full pair: falling back on it would log "set screen
    // 600x340" in the third case and fail.
    const Case cases[] = {
        {"primary with a size", 0, 510, 290, 0, 0, "set screen 510x290"},
        {"secondary with a size", 1, 0, 0, 600, 340, "set screen 600x340"},
        {"primary without a width", 0, 0, 290, 600, 340, "refresh screen"},
        {"secondary without a height", 1, 510, 290, 600, 0, "refresh screen"},
        {"any monitor", 2, 510, 290, 600, 340, "refresh screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayFixture f;
        f.Set(ActiveScreen, c.activeScreen);
        f.Set(GeometryScreenWidth, c.width);
        f.Set(GeometryScreenHeight, c.height);
        f.Set(GeometryScreenWidth_Secondary, c.secondaryWidth);
        f.Set(GeometryScreenHeight_Secondary, c.secondaryHeight);
        TessivoOverlay& overlay = f.Overlay();
        // Building the overlay already calls the tracker, so the log is emptied to leave only what
        // the display change causes.
        f.api->calls.clear();
        LRESULT result = 0;
        EXPECT_FALSE(overlay.OnDisplayChange(0, 0, &result));  // default processing follows
        // The full list is compared, so a second call would fail the case too.
        EXPECT_EQ(f.api->calls, Calls{c.expected});
    }
}

}  // namespace
