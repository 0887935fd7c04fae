// The adapter's tracker settings over the stand-in: mounting geometry, tracked screen, tracking
// mode, serial number, low-power mode and the largest supported screen.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "AdapterFixture.h"

namespace {

using adaptertest::AdapterFixture;
using adaptertest::TestQvlNG;
using adaptertest::TestScreen;

using TrackerSettings = AdapterFixture<TestQvlNG>;

// The stand-in's geometry as it leaves the factory.
QvGeometry FactoryGeometry() {
    // Value-initialising zeroes the whole structure, so setupName starts as an empty string.
    QvGeometry geometry{};
    geometry.screenWidthMm = 476;
    geometry.screenHeightMm = 268;
    geometry.inclinationAngle = 20;
    geometry.heightOffset = 5;
    geometry.depthOffset = 35;
    return geometry;
}

QvGeometry ReadGeometry(QuarvelSim& sim) {
    QvGeometry geometry{};
    EXPECT_EQ(sim.qv.qv_GetCurrentRemoteGeometry(&geometry), kQvOk);
    return geometry;
}

TEST_F(TrackerSettings, GeometryGetsTheFamilysDefaultsAndIsWrittenOnlyWhenItChanges) {
    struct Case {
        const char* name;
        // Picks the defaults used for values that are not set: height 5, depth 35, angle 20 when
        // false; -1, 23, 20 when true.
        bool sola;
        const char* setupName;         // in the tracker before
        int32_t height, depth, angle;  // as the user set them (9999: not set)
        bool written;
        const char* setupNameAfter;
        int32_t heightAfter, depthAfter, angleAfter;
    };
    const int32_t kNotSet = EyeTrackerAPI::kGeometryNotSet;
    const Case cases[] = {
        {"first family defaults: nothing to change", false, "", kNotSet, kNotSet, kNotSet, false, "", 5, 35, 20},
        {"second family defaults", true, "", kNotSet, kNotSet, kNotSet, true, "default", -1, 23, 20},
        {"the user's values", false, "", 12, 40, 25, true, "default", 12, 40, 25},
        {"a named setup keeps its name", true, "lab", kNotSet, kNotSet, kNotSet, true, "lab", -1, 23, 20},
    };
    // The cases share one adapter, so each sets the family and all three user values again;
    // otherwise those of the case before would carry over.
    for (const Case& c : cases) {
        sim.Run("reset; generator off");
        QvGeometry before = FactoryGeometry();
        std::strcpy(before.setupName, c.setupName);
        ASSERT_EQ(sim.qv.qv_SetRemoteGeometry(&before), kQvOk);
        // The write just above is journalled too; left in, it would be counted as one of the
        // adapter's.
        sim.Run("clear-journal");
        adapter->solaDevice = c.sola;
        // Naming the base class bypasses the adapter's own setGeometry, which writes to the
        // tracker at once. That would take the write away from the setScreen call under test.
        adapter->EyeTrackerAPI::setGeometry(&c.height, &c.depth, &c.angle);  // stored, not yet pushed
        // The screen has the factory size, so only the offsets and the angle can call for a write.
        // In the first case 5, 35, 20 meets 5, 35, 20: nothing is written and the setup name stays
        // empty. In the second, -1 and 23 differ from 5 and 35, and the write also names the setup
        // "default".
        adapter->setScreen(TestScreen(476, 268));

        EXPECT_EQ(sim.ArgumentsOf("qv_SetRemoteGeometry").size(), c.written ? 1u : 0u) << c.name;
        QvGeometry after = ReadGeometry(sim);
        EXPECT_STREQ(after.setupName, c.setupNameAfter) << c.name;
        EXPECT_EQ(after.heightOffset, c.heightAfter) << c.name;
        EXPECT_EQ(after.depthOffset, c.depthAfter) << c.name;
        EXPECT_EQ(after.inclinationAngle, c.angleAfter) << c.name;
        EXPECT_EQ(after.screenWidthMm, 476) << c.name;
        // Asked again with nothing changed, the tracker is not written.
        adapter->applyGeometry();
        // The journal was not cleared in between, so this is the total for both calls: a second
        // write would make it 2, or 1 in the first case.
        EXPECT_EQ(sim.ArgumentsOf("qv_SetRemoteGeometry").size(), c.written ? 1u : 0u) << c.name;
    }
}

TEST_F(TrackerSettings, ScreenSizeReachesTheGeometryAndResetGoesBackToTheDefaults) {
    // Only the screen size differs from the factory geometry here, and that alone is enough for
    // one write carrying the family's defaults.
    adapter->setScreen(TestScreen(600, 340));
    EXPECT_EQ(sim.ArgumentsOf("qv_SetRemoteGeometry"),
              (std::vector<std::string>{"setup=\"default\", screen=600x340, angle=20, height=5, depth=35"}));
    const int32_t height = 8;
    // Null pointers leave out depth and angle, so a single value can be given.
    adapter->setGeometry(&height, nullptr, nullptr);
    EXPECT_EQ(ReadGeometry(sim).heightOffset, 8);
    adapter->resetGeometry();
    EXPECT_EQ(ReadGeometry(sim).heightOffset, 5);

    // Read back from the tracker's monitor-attached view.
    QvGeometry changed = ReadGeometry(sim);
    // Changed behind the adapter's back, to values unlike any it has stored or defaults to, so
    // getGeometry passes only if it asks the tracker. The three differ from each other, so a
    // mix-up would show as well.
    changed.heightOffset = -3;
    changed.depthOffset = 44;
    changed.inclinationAngle = 17;
    ASSERT_EQ(sim.qv.qv_SetRemoteGeometry(&changed), kQvOk);
    int32_t readHeight = 0, readDepth = 0, readAngle = 0;
    EXPECT_TRUE(adapter->getGeometry(&readHeight, &readDepth, &readAngle));
    EXPECT_EQ(readHeight, -3);
    EXPECT_EQ(readDepth, 44);
    EXPECT_EQ(readAngle, 17);
}

TEST_F(TrackerSettings, ANewScreenRectangleIsToldToTheLibrary) {
    ScreenInfo primary = TestScreen(476, 268);
    adapter->setScreen(primary);
    // Placing the first screen may already have told the library, so later calls are counted from
    // here.
    size_t told = sim.ArgumentsOf("qv_SetResolution").size();
    ScreenInfo smaller = primary;
    // The right and bottom edges are inclusive: 0 to 1279 is 1280 pixels and 0 to 1023 is 1024,
    // the size the library is told.
    smaller.bounds = Rect<int>(0.0, 0.0, 1279.0, 1023.0);
    adapter->setScreen(smaller);
    EXPECT_EQ(sim.ArgumentsOf("qv_SetResolution").back(), "1280, 1024");
    adapter->setScreen(smaller);
    EXPECT_EQ(sim.ArgumentsOf("qv_SetResolution").size(), told + 1) << "the same rectangle is not told again";
    EXPECT_EQ(adapter->getScreen().bounds, smaller.bounds);
    // Measuring the monitor again finds the real rectangle, which the library hears of.
    adapter->refreshScreen();
    EXPECT_EQ(adapter->getScreen().bounds, ScreenInfo(true).bounds);
    // The literal size means this check needs a monitor measured as 1920 by 1080.
    EXPECT_EQ(sim.ArgumentsOf("qv_SetResolution").back(), "1920, 1080");
}

TEST_F(TrackerSettings, TrackingModeSelectsTheEyes) {
    struct Case {
        int32_t mode;
        const char* arguments;
    };
    // Modes 1 and 2 give a first argument of 0 and 1; every other mode tried, 3, 7 and 0, gives 2.
    // The adapter still reports the mode as it was set, so 7 reads back as 7 and not as 3.
    const Case cases[] = {{1, "0, 17, 0"}, {2, "1, 17, 0"}, {3, "2, 17, 0"}, {7, "2, 17, 0"}, {0, "2, 17, 0"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(adapter->setTrackingMode(c.mode)) << c.mode;
        EXPECT_EQ(sim.ArgumentsOf("qv_SetTrackingParameter").back(), c.arguments) << c.mode;
        EXPECT_EQ(adapter->getTrackingMode(), c.mode);
    }
}

TEST_F(TrackerSettings, SerialNumberIsCachedUntilCleared) {
    sim.Run("serial QV-ONE");
    EXPECT_TRUE(adapter->getSerialNumber() == L"QV-ONE");
    sim.Run("serial QV-TWO");
    EXPECT_TRUE(adapter->getSerialNumber() == L"QV-ONE") << "cached";
    // Two reads, one call to the library: the second answer came from the cache.
    EXPECT_EQ(sim.ArgumentsOf("qv_GetSerialNumber").size(), 1u);
    adapter->clearSerialNumber();
    EXPECT_TRUE(adapter->getSerialNumber() == L"QV-TWO");

    // A serial that fills the whole buffer has no terminator: it is cut at the buffer's end.
    sim.Run("serial " + std::string(kQvSerialNumberSize, '7'));
    // Without this the cached QV-TWO would be returned and the long serial never read.
    adapter->clearSerialNumber();
    EXPECT_EQ(adapter->getSerialNumber().length, kQvSerialNumberSize - 1);
}

TEST_F(TrackerSettings, LowPowerIsKeptForTheNextConnectAndSwitchedAtOnceWhileTracking) {
    Connect();
    // Not tracking: only kept.
    EXPECT_FALSE(adapter->setLowPowerPickUp(true));
    EXPECT_TRUE(adapter->lowPowerPickUp);
    EXPECT_EQ(sim.Status("low-power"), "0");

    // The state is set by hand on the manager, which is enough for the adapter to pass the next
    // calls on to the tracker.
    manager.SetState(EyeTracker::Tracking);
    // The tracker is already at 0, so this shows up only in the result and in the kept flag, which
    // goes from true to false. The call after it moves the status itself.
    EXPECT_TRUE(adapter->setLowPowerPickUp(false));
    EXPECT_EQ(sim.Status("low-power"), "0");
    EXPECT_FALSE(adapter->lowPowerPickUp) << "kept, so a reconnect applies it";
    EXPECT_TRUE(adapter->setLowPowerPickUp(true));
    EXPECT_EQ(sim.Status("low-power"), "1");
    EXPECT_TRUE(adapter->lowPowerPickUp);
}

TEST_F(TrackerSettings, LargestScreenAndClockFollowTheDevice) {
    EXPECT_EQ(adapter->getMaxScreenDiagonal(), 24);
    adapter->solaDevice = true;
    EXPECT_EQ(adapter->getMaxScreenDiagonal(), 27);
    int64_t first = 0, second = 0;
    EXPECT_TRUE(adapter->getTimestamp(&first));
    // Gives the clock time to move on, since the second timestamp must be strictly greater.
    Sleep(2);
    EXPECT_TRUE(adapter->getTimestamp(&second));
    EXPECT_GT(second, first);
    // The device flag is still set from above; with it, the name containing "Sola" is accepted and
    // the one without it is refused.
    EXPECT_TRUE(adapter->isDeviceNameSupported(StringW(L"Quarvel Sola Assistive")));
    EXPECT_FALSE(adapter->isDeviceNameSupported(StringW(L"Quarvel Assistive")));
}

}  // namespace
