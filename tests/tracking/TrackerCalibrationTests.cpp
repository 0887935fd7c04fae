// Calibration through the adapter and the stand-in: where the points go, a whole calibration
// announced point by point, the provisional zero-point calibration, and named saves and loads of
// both device families.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "AdapterFixture.h"

namespace {

using adaptertest::AdapterFixture;
using adaptertest::TestQvl;
using adaptertest::TestQvlNG;
using adaptertest::TestScreen;

std::string Point(const CalibrationPointPlacement& p) {
    return std::to_string(p.number) + ", " + std::to_string(p.x) + ", " + std::to_string(p.y);
}

std::vector<std::string> Points(const std::vector<CalibrationPointPlacement>& points) {
    std::vector<std::string> texts;
    for (const CalibrationPointPlacement& p : points)
        texts.push_back(Point(p));
    return texts;
}

TEST(CalibrationPoints, FollowTheTablesAndShrinkOnLargeScreens) {
    struct Case {
        const char* name;
        int32_t method;
        int32_t widthMm, heightMm;
        double limit;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // About 21.5 inches: the whole screen, dx 768 and dy 432.
        {"9 points, 21.5 inch",
         9,
         476,
         268,
         22.0,
         {"1, 960, 540", "2, 192, 108", "3, 1728, 108", "4, 192, 972", "5, 1728, 972", "6, 960, 108", "7, 1728, 540",
          "8, 960, 972", "9, 192, 540"}},
        // About 27.2 inches on the first family: 1556 x 875, at the bottom edge (cy 1079 - 437).
        {"1 point, 27.2 inch", 1, 600, 340, 22.0, {"1, 960, 642"}},
        {"9 points, 27.2 inch",
         9,
         600,
         340,
         22.0,
         {"1, 960, 642", "2, 338, 292", "3, 1582, 292", "4, 338, 992", "5, 1582, 992", "6, 960, 292", "7, 1582, 642",
          "8, 960, 992", "9, 338, 642"}},
        // The second device model allows 27 inches: 27.2 is still a little too large (1909 x 1074).
        {"2 points, 27.2 inch, second model", 2, 600, 340, 27.0, {"1, 388, 220", "2, 1532, 864"}},
        {"5 points, 21.5 inch",
         5,
         476,
         268,
         22.0,
         {"1, 960, 540", "2, 480, 108", "3, 1728, 270", "4, 1440, 972", "5, 192, 810"}},
        {"zero points", 0, 476, 268, 22.0, {}},
        {"user's zero points", -1, 476, 268, 22.0, {}},
        {"no table for 3", 3, 476, 268, 22.0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Points(CalibrationPoints(c.method, TestScreen(c.widthMm, c.heightMm), c.limit)), c.expected)
            << c.name;
}

template <typename Adapter>
class CalibrationFixture : public AdapterFixture<Adapter> {
protected:
    std::vector<std::string> MovedPoints() { return this->sim.ArgumentsOf("qv_ChangeCalibrationPoint"); }
    // Waits for the announcement of point number (0: the end) to reach the manager.
    bool WaitForPoint(int32_t number) {
        for (int waited = 0; waited < 5000; waited += 10) {
            this->sim.WaitDelivered();
            if (this->manager.GetLastCalibrationPoint().number == number)
                return true;
            Sleep(10);
        }
        return false;
    }
};

using SecondFamilyCalibration = CalibrationFixture<TestQvlNG>;
using FirstFamilyCalibration = CalibrationFixture<TestQvl>;

TEST_F(SecondFamilyCalibration, PointsGoWhereTheTableSaysOnTheTrackedScreen) {
    Connect();
    adapter->setScreen(TestScreen(600, 340));
    sim.Run("clear-journal");
    ASSERT_TRUE(adapter->calibrate(1));
    EXPECT_EQ(MovedPoints(), (std::vector<std::string>{"1, 960, 642"}));
    // The second device model allows 27 inches: about 27.2 still shrinks a little.
    adapter->solaDevice = true;
    sim.Run("clear-journal");
    ASSERT_TRUE(adapter->calibrate(1));
    EXPECT_EQ(MovedPoints(), (std::vector<std::string>{"1, 960, 542"}));
    // Primed first: a calibration started and aborted before the real one.
    std::vector<std::string> calls = sim.Functions();
    std::vector<std::string> expected = {"qv_SetupCalibration", "qv_Calibrate", "qv_AbortCalibration",
                                         "qv_ChangeCalibrationPoint", "qv_Calibrate"};
    calls.erase(std::remove(calls.begin(), calls.end(), "qv_GetTrackingStatus"), calls.end());
    EXPECT_EQ(calls, expected);
}

TEST_F(FirstFamilyCalibration, PointsShrinkToTheFirstFamilysLimit) {
    Connect();
    adapter->setScreen(TestScreen(600, 340));
    sim.Run("clear-journal");
    ASSERT_TRUE(adapter->calibrate(9));
    EXPECT_EQ(MovedPoints(), Points(CalibrationPoints(9, TestScreen(600, 340), 22.0)));
    EXPECT_EQ(MovedPoints().front(), "1, 960, 642");
    EXPECT_EQ(sim.ArgumentsOf("qv_Calibrate").size(), 1u) << "the first family is not primed";
}

TEST_F(SecondFamilyCalibration, AWholeCalibrationIsAnnouncedAcceptedSavedAndLoaded) {
    Connect();
    adapter->setScreen(TestScreen(476, 268));
    EXPECT_EQ(adapter->getCalibrationStatus(), EyeTrackerAPI::CalibratedProvisionally)
        << "a freshly connected device holds only its settling calibration";

    ASSERT_TRUE(adapter->calibrate(5));
    ASSERT_TRUE(WaitForPoint(1));
    EXPECT_EQ(adapter->getCalibrationStatus(), EyeTrackerAPI::Calibrating);
    EyeTracker::CalibrationPoint first = manager.GetLastCalibrationPoint();
    EXPECT_EQ(first.x, 960);
    EXPECT_EQ(first.y, 540);
    for (int32_t next = 2; next <= 5; ++next) {
        ASSERT_TRUE(adapter->acceptCalibrationPoint());
        ASSERT_TRUE(WaitForPoint(next));
    }
    EyeTracker::CalibrationPoint fifth = manager.GetLastCalibrationPoint();
    EXPECT_EQ(fifth.x, 192);
    EXPECT_EQ(fifth.y, 810);
    ASSERT_TRUE(adapter->acceptCalibrationPoint());
    ASSERT_TRUE(WaitForPoint(0)) << "the end announces point 0";
    EXPECT_EQ(adapter->getCalibrationStatus(), EyeTrackerAPI::Calibrated);

    CalibrationQuality quality;
    ASSERT_TRUE(adapter->getCalibrationQuality(2, &quality));
    EXPECT_EQ(quality.left.number, 2);
    EXPECT_EQ(quality.left.x, 480);
    EXPECT_EQ(quality.right.flag, 0);
    EXPECT_FALSE(adapter->getCalibrationQuality(6, &quality));
    EXPECT_FALSE(adapter->recalibrateFirstFlaggedPoint()) << "every point was accepted";

    // Saved under the encoded name; loaded again, twice because the tracker reports qualities.
    ASSERT_TRUE(adapter->saveCalibration(StringW(L"Tessivo_Anna Maria")));
    EXPECT_EQ(sim.Command("calibrations"), "ok Tessivo_Anna%20Maria");
    ASSERT_TRUE(adapter->loadCalibration(StringW()));
    EXPECT_TRUE(adapter->getCalibrationName() == L"Tessivo_Anna Maria");
    EXPECT_EQ(sim.ArgumentsOf("qv_LoadCalibration"),
              (std::vector<std::string>{"\"Tessivo_Anna%20Maria\"", "\"Tessivo_Anna%20Maria\""}));
    EXPECT_EQ(adapter->getCalibrationStatus(), EyeTrackerAPI::Calibrated);
}

TEST_F(SecondFamilyCalibration, TheFirstFlaggedPointIsCalibratedAgain) {
    Connect();
    ASSERT_TRUE(adapter->calibrate(5));
    ASSERT_TRUE(WaitForPoint(1));
    for (int32_t next = 2; next <= 6; ++next) {
        ASSERT_TRUE(next == 4 ? adapter->abortCalibrationPoint() : adapter->acceptCalibrationPoint());
        ASSERT_TRUE(WaitForPoint(next == 6 ? 0 : next));
    }
    ASSERT_TRUE(adapter->recalibrateFirstFlaggedPoint());
    EXPECT_EQ(sim.ArgumentsOf("qv_RecalibrateOnePoint"), (std::vector<std::string>{"3"}));
    ASSERT_TRUE(WaitForPoint(3));
    ASSERT_TRUE(adapter->abortCalibration());
    EXPECT_EQ(adapter->getCalibrationStatus(), EyeTrackerAPI::Calibrated) << "the abort kept the calibration";
}

// Every calibration point that reaches the manager, in order.
class PointRecordingTracker : public EyeTracker {
public:
    void OnCalibrationPoint(int32_t number, int32_t x, int32_t y) override {
        {
            ScopedLock lock(heardLock_);
            heard_.push_back(std::to_string(number) + ", " + std::to_string(x) + ", " + std::to_string(y));
        }
        EyeTracker::OnCalibrationPoint(number, x, y);
    }
    std::vector<std::string> Heard() {
        ScopedLock lock(heardLock_);
        return heard_;
    }

private:
    CriticalSection heardLock_;
    std::vector<std::string> heard_;
};

// The second family's priming announces its first point where the device held it before the
// points were placed. Heard before or after the real calibration began, that report never reaches
// the manager: the wizard would show and sound it, then travel on to the real point 1.
TEST(PrimedCalibration, OnlyThePlacedFirstPointReachesTheManager) {
    const struct {
        const char* name;
        int announceDelayMs;
    } cases[] = {{"announced at once, during the priming", 0}, {"announced after the real calibration began", 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuarvelSim sim;
        ASSERT_TRUE(sim.Loaded());
        sim.Run("reset; generator off; announce-delay " + std::to_string(c.announceDelayMs));
        TestRegistryKey registry(L"PrimedCalibration");
        PointRecordingTracker manager;
        EyeTrackerNorvale* adapter =
            manager.SetApi(std::make_unique<TestQvlNG>(adaptertest::TestSetup(&manager, registry)));
        ASSERT_EQ(sim.qv.qv_Start(), kQvOk);
        ASSERT_EQ(adapter->connect(), kQvOk);
        ASSERT_TRUE(adapter->registerCallbacks());
        adapter->setScreen(TestScreen(476, 268));

        ASSERT_TRUE(adapter->calibrate(2));
        ASSERT_TRUE(sim.WaitDelivered());
        EXPECT_EQ(manager.Heard(), std::vector<std::string>{"1, 384, 216"});
        // The real calibration goes on as before.
        ASSERT_TRUE(adapter->acceptCalibrationPoint());
        ASSERT_TRUE(sim.WaitDelivered());
        EXPECT_EQ(manager.Heard(), (std::vector<std::string>{"1, 384, 216", "2, 1536, 864"}));
        manager.SetApi(nullptr);
        sim.Run("reset");
    }
}

// The zero-point calibration: provisional when the program applies it (method 0), real when the
// user asks for it (method -1). A provisional one is never saved over a stored calibration, except
// by the second family while the program is suspended.
struct ZeroPointCase {
    const char* name;
    bool secondFamily;
    int32_t method;
    bool suspended;
    int32_t status;
    bool saved;
};

class ZeroPointCalibration : public testing::TestWithParam<ZeroPointCase> {};

TEST_P(ZeroPointCalibration, IsSavedOnlyWhenItCounts) {
    const ZeroPointCase& c = GetParam();
    QuarvelSim sim;
    ASSERT_TRUE(sim.Loaded());
    sim.Run("reset; generator off");
    TestRegistryKey registry(L"ZeroPointCalibration");
    EyeTracker manager;
    std::unique_ptr<EyeTrackerNorvale> created;
    if (c.secondFamily)
        created = std::make_unique<TestQvlNG>(adaptertest::TestSetup(&manager, registry));
    else
        created = std::make_unique<TestQvl>(adaptertest::TestSetup(&manager, registry));
    EyeTrackerNorvale* adapter = manager.SetApi(std::move(created));
    ASSERT_EQ(sim.qv.qv_Start(), kQvOk);
    ASSERT_EQ(adapter->connect(), kQvOk);
    manager.suspended = c.suspended;

    ASSERT_TRUE(adapter->calibrate(c.method));
    EXPECT_EQ(adapter->getCalibrationStatus(), c.status);
    EXPECT_EQ(adapter->saveCalibration(StringW(L"Tessivo_Zero")), c.saved);
    EXPECT_EQ(sim.Command("calibrations"), c.saved ? "ok Tessivo_Zero" : "ok");
    EXPECT_EQ(adapter->getCalibrationStatus(), c.status) << "a save does not change what the tracker holds";
    manager.SetApi(nullptr);
    sim.Run("reset");
}

INSTANTIATE_TEST_SUITE_P(
    BothFamilies, ZeroPointCalibration,
    testing::Values(
        ZeroPointCase{"first, provisional", false, 0, false, EyeTrackerAPI::CalibratedProvisionally, false},
        ZeroPointCase{"first, by the user", false, -1, false, EyeTrackerAPI::Calibrated, true},
        ZeroPointCase{"first, provisional, suspended", false, 0, true, EyeTrackerAPI::CalibratedProvisionally, false},
        ZeroPointCase{"second, provisional", true, 0, false, EyeTrackerAPI::CalibratedProvisionally, false},
        ZeroPointCase{"second, provisional, suspended", true, 0, true, EyeTrackerAPI::CalibratedProvisionally, true},
        ZeroPointCase{"second, by the user", true, -1, false, EyeTrackerAPI::Calibrated, true}),
    [](const testing::TestParamInfo<ZeroPointCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            ch = isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST_F(FirstFamilyCalibration, AFailedSaveForgetsTheNameAndMarksTheCalibrationProvisional) {
    Connect();
    ASSERT_TRUE(adapter->calibrate(EyeTrackerAPI::kUserZeroPointCalibration));
    sim.Run("save-codes 0");
    EXPECT_FALSE(adapter->saveCalibration(StringW(L"Tessivo_Anna")));
    EXPECT_EQ(adapter->getCalibrationName().length, 0u);
    EXPECT_EQ(adapter->getCalibrationStatus(), EyeTrackerAPI::CalibratedProvisionally);
}

TEST_F(FirstFamilyCalibration, AFailedLoadForgetsTheName) {
    Connect();
    EXPECT_EQ(adapter->loadCalibrationChecked(StringW(L"Tessivo_Nobody")), EyeTrackerAPI::CalibrationLoad::NotFound);
    EXPECT_EQ(adapter->getCalibrationName().length, 0u);
}

constexpr auto kLoaded = EyeTrackerAPI::CalibrationLoad::Loaded;
constexpr auto kNotFound = EyeTrackerAPI::CalibrationLoad::NotFound;
constexpr auto kFailed = EyeTrackerAPI::CalibrationLoad::Failed;

// Saves a calibration "Tessivo_Anna" in the stand-in, then loads with the given scripted answers.
struct LoadCase {
    const char* name;
    bool connected;
    const char* calibrationMethod;  // "points", "zero" or "none" (no calibration of that name)
    const char* loadCodes;
    EyeTrackerAPI::CalibrationLoad answer;  // only NotFound may lead to a save under the name
    const wchar_t* nameAfter;
    size_t libraryLoads;
};

class SecondFamilyLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(SecondFamilyLoad, KeepsTheNameThatIsInTheTracker) {
    const LoadCase& c = GetParam();
    QuarvelSim sim;
    ASSERT_TRUE(sim.Loaded());
    sim.Run("reset; generator off");
    TestRegistryKey registry(L"SecondFamilyLoad");
    EyeTracker manager;
    auto* adapter = manager.SetApi(std::make_unique<TestQvlNG>(adaptertest::TestSetup(&manager, registry)));
    ASSERT_TRUE(sim.StartAndConnect());
    // The stored calibration, made behind the adapter's back.
    std::string kind = c.calibrationMethod;
    if (kind != "none") {
        QvCalibrationSetup setup = MakeQvCalibrationSetup(kind == "points" ? 1 : 0, 0);
        ASSERT_EQ(sim.qv.qv_SetupCalibration(&setup), kQvOk);
        ASSERT_EQ(sim.qv.qv_Calibrate(), kQvOk);
        if (kind == "points") {
            ASSERT_EQ(sim.qv.qv_AcceptCalibrationPoint(), kQvOk);
        }
        ASSERT_EQ(sim.qv.qv_SaveCalibration("Tessivo_Anna"), kQvOk);
    }
    // The name in use before.
    adapter->EyeTrackerAPI::saveCalibration(StringW(L"Tessivo_Before"));
    if (!c.connected)
        sim.qv.qv_Disconnect();
    sim.Run(std::string("load-codes ") + c.loadCodes);

    EXPECT_EQ(adapter->loadCalibrationChecked(StringW(L"Tessivo_Anna")), c.answer);
    EXPECT_TRUE(adapter->getCalibrationName() == c.nameAfter) << adapter->getCalibrationName().CStr();
    EXPECT_EQ(sim.ArgumentsOf("qv_LoadCalibration").size(), c.libraryLoads);
    manager.SetApi(nullptr);
    sim.Run("reset");
}

INSTANTIATE_TEST_SUITE_P(Cases, SecondFamilyLoad,
                         testing::Values(
                             // Not connected: nothing loads, but the new name is kept for the next connect.
                             LoadCase{"not_connected", false, "points", "", kFailed, L"Tessivo_Anna", 0},
                             // The tracker refuses: the previous name is back. Only its plain refusal
                             // says that it holds no calibration of the name.
                             LoadCase{"unknown_name", true, "none", "", kNotFound, L"Tessivo_Before", 1},
                             LoadCase{"refused", true, "points", "104", kFailed, L"Tessivo_Before", 1},
                             LoadCase{"server_not_ready", true, "points", "211", kFailed, L"Tessivo_Before", 1},
                             // With qualities the calibration is loaded twice; only kQvOk counts as success.
                             LoadCase{"second_load_fails_with_a_code", true, "points", "1,104", kFailed, L"", 2},
                             LoadCase{"second_load_fails_with_0", true, "points", "1,0", kFailed, L"", 2},
                             LoadCase{"loaded_twice", true, "points", "", kLoaded, L"Tessivo_Anna", 2},
                             // Without qualities (a zero-point calibration) one load is enough.
                             LoadCase{"no_qualities", true, "zero", "", kLoaded, L"Tessivo_Anna", 1}),
                         [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST_F(FirstFamilyCalibration, EnsureCalibratedLoadsTheNamedCalibrationOrAppliesTheProvisionalOne) {
    Connect();
    ASSERT_EQ(adapter->getCalibrationStatus(), EyeTrackerAPI::NotCalibrated);
    adapter->ensureCalibrated();
    EXPECT_EQ(sim.ArgumentsOf("qv_SetupCalibration"), (std::vector<std::string>{"method=0, display=0"}));
    EXPECT_EQ(adapter->getCalibrationStatus(), EyeTrackerAPI::CalibratedProvisionally);
    adapter->ensureCalibrated();
    EXPECT_EQ(sim.ArgumentsOf("qv_SetupCalibration").size(), 1u) << "calibrated: nothing to do";

    // A tracker that lost its calibration (a new server starts without one) gets the named one back.
    ASSERT_TRUE(adapter->calibrate(EyeTrackerAPI::kUserZeroPointCalibration));
    ASSERT_TRUE(adapter->saveCalibration(StringW(L"Tessivo_Anna")));
    sim.Run("stop-server");
    ASSERT_TRUE(sim.StartAndConnect());
    ASSERT_EQ(adapter->getCalibrationStatus(), EyeTrackerAPI::NotCalibrated);
    sim.Run("clear-journal");
    adapter->ensureCalibrated();
    EXPECT_EQ(sim.ArgumentsOf("qv_LoadCalibration"), (std::vector<std::string>{"\"Tessivo_Anna\""}));
    EXPECT_EQ(sim.ArgumentsOf("qv_SetupCalibration").size(), 0u);
    EXPECT_EQ(adapter->getCalibrationStatus(), EyeTrackerAPI::Calibrated);
}

}  // namespace
