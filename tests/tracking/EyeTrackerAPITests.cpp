// The tracker interface's defaults, which every caller relies on when no tracker answers.
#include <gtest/gtest.h>

#include "FakeTrackerApi.h"

namespace {

using gazetest::FakeTrackerApi;

// The answers differ in kind: geometry reports success with placeholder values, while timestamp
// and calibration quality report failure. A caller must therefore not take a true from getGeometry
// as a sign of a measured position.
TEST(EyeTrackerAPI, AFreshInterfaceAnswersWithItsDefaults) {
    FakeTrackerApi api;
    EXPECT_EQ(api.getCalibrationStatus(), EyeTrackerAPI::CalibrationUnknown);
    EXPECT_EQ(api.getTrackingMode(), EyeTrackerAPI::TrackBothEyes);
    EXPECT_EQ(api.getMaxScreenDiagonal(), -1);
    EXPECT_EQ(api.getSerialNumber().length, 0u);
    EXPECT_EQ(api.getCalibrationName().length, 0u);
    // Starting at 0 shows that the call itself wrote the 9999s.
    int32_t height = 0, depth = 0, angle = 0;
    EXPECT_TRUE(api.getGeometry(&height, &depth, &angle));
    EXPECT_EQ(height, 9999);
    EXPECT_EQ(depth, 9999);
    EXPECT_EQ(angle, 9999);
    int64_t timestamp = 0;
    EXPECT_FALSE(api.getTimestamp(&timestamp));
    CalibrationQuality quality;
    EXPECT_FALSE(api.getCalibrationQuality(1, &quality));

    // The tracked screen starts as the primary monitor.
    ScreenInfo primary(true);
    // Compared with a ScreenInfo made on the spot, so the test does not depend on one monitor
    // size.
    ScreenInfo tracked = api.getScreen();
    EXPECT_EQ(tracked.bounds, primary.bounds);
    EXPECT_EQ(tracked.filter, ScreenInfo::kFilterPrimaryOnly);
}

// The steps build on each other: saving sets the name, saving an empty name keeps it, and loading
// replaces it, each time with false as the answer.
TEST(EyeTrackerAPI, TheBaseRemembersANamedCalibrationButReportsNoSuccess) {
    FakeTrackerApi api;
    EXPECT_FALSE(api.saveCalibration(StringW(L"Tessivo_Anna")));
    EXPECT_TRUE(api.getCalibrationName() == L"Tessivo_Anna");
    EXPECT_FALSE(api.saveCalibration(StringW()));
    EXPECT_TRUE(api.getCalibrationName() == L"Tessivo_Anna");
    EXPECT_FALSE(api.loadCalibration(StringW(L"Tessivo_Ben")));
    EXPECT_TRUE(api.getCalibrationName() == L"Tessivo_Ben");
}

TEST(EyeTrackerAPI, SetGeometryChangesOnlyTheValuesGiven) {
    FakeTrackerApi api;
    int32_t depth = 20;
    // A null input leaves its value alone, so height and angle must still show their default.
    EXPECT_TRUE(api.setGeometry(nullptr, &depth, nullptr));
    int32_t height = 0, storedDepth = 0, angle = 0;
    api.getGeometry(&height, &storedDepth, &angle);
    EXPECT_EQ(height, 9999);
    EXPECT_EQ(storedDepth, 20);
    EXPECT_EQ(angle, 9999);
    // Null outputs are skipped.
    EXPECT_TRUE(api.getGeometry(nullptr, nullptr, nullptr));
}

TEST(EyeTrackerAPI, RefreshMeasuresTheTrackedMonitorAgain) {
    FakeTrackerApi api;
    ScreenInfo screen = api.getScreen();
    ScreenInfo stale = screen;
    stale.bounds = Rect<int>(0.0, 0.0, 99.0, 99.0);
    stale.widthMm = 1;
    // Puts in bounds and a width that a real monitor will not have, so the checks fail unless
    // refreshScreen replaces both.
    api.setScreen(stale);
    api.refreshScreen();
    EXPECT_EQ(api.getScreen().bounds, screen.bounds);
    EXPECT_EQ(api.getScreen().widthMm, screen.widthMm);
}

}  // namespace
