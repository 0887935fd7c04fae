// A profile switch and a save of the current profile's calibration against the real settings
// store: the calibration stored under a profile's name is that profile's own, whatever arrives
// during a switch and whatever the tracker answers to a load.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/ConfigStore.h"
#include "support/TestRegistry.h"
#include "support/WaitUntil.h"
#include "tracking/EyeTrackerAPI.h"
#include "tracking/ProfileCalibration.h"

namespace {

using Load = EyeTrackerAPI::CalibrationLoad;

// A tracker server that keeps calibrations by name and has one in use.
class CalibrationKeeper final : public EyeTrackerAPI {
public:
    int32_t initialize() override { return 1; }
    int32_t shutdown() override { return 1; }
    bool saveCalibration(const StringW& name) override {
        std::lock_guard<std::mutex> lock(mutex);
        stored[name.CStr()] = inUse;
        ++saves;
        return true;
    }
    Load loadCalibrationChecked(const StringW& name) override {
        if (duringLoad) {
            auto hook = std::move(duringLoad);
            hook();
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (answer)
            return *answer;
        auto found = stored.find(name.CStr());
        if (found == stored.end())
            return Load::NotFound;
        inUse = found->second;
        return Load::Loaded;
    }
    bool loadCalibration(const StringW& name) override { return loadCalibrationChecked(name) == Load::Loaded; }

    std::mutex mutex;
    std::map<std::wstring, std::string> stored;
    std::string inUse;
    int saves = 0;
    std::optional<Load> answer;        // instead of looking the name up
    std::function<void()> duringLoad;  // runs once, at the start of the next load
};

class ProfileCalibrationTest : public testing::Test {
protected:
    ProfileCalibrationTest() {
        TestRegistryKey::SetText(location_.productKey, L"CurrentUserProfile", L"default");
        TestRegistryKey::SetText(location_.productKey, L"AvailableUserProfiles", L"default;Kids");
        TestRegistryKey::SetDword(location_.productKey, L"Config_1_4_Imported", 1);
        store_.Load(true, true);
        tracker_.stored = {{L"Tessivo_default", "grown-up's"}, {L"Tessivo_Kids", "child's"}};
        tracker_.inUse = "grown-up's";
    }

    TestRegistryKey registry_{L"ProfileCalibration"};
    ConfigStore::RegistryLocation location_{registry_.Sub(L"Product"), registry_.Sub(L"Old")};
    ConfigStore store_{location_};
    CalibrationKeeper tracker_;
};

// A remote save that arrives after the switch has named the new profile but before its calibration
// is loaded waits for the switch: it must not store the old profile's calibration under the new
// profile's name.
TEST_F(ProfileCalibrationTest, ASaveArrivingDuringASwitchWaitsForIt) {
    std::thread remote;
    tracker_.duringLoad = [&] {
        ASSERT_EQ(store_.GetString(CurrentUserProfile), StringW(L"Kids"));
        remote = std::thread([&] { profilecalibration::SaveCurrent(store_, tracker_); });
        // Either the save has run meanwhile (the fault) or it waits for the switch.
        ASSERT_TRUE(WaitUntil([&] {
            std::lock_guard<std::mutex> lock(tracker_.mutex);
            return tracker_.saves > 0 || profilecalibration::ThreadsWaiting() > 0;
        }));
    };
    profilecalibration::SwitchTo(store_, &tracker_, StringW(L"Kids"));
    remote.join();

    EXPECT_EQ(tracker_.inUse, "child's");
    EXPECT_EQ(tracker_.stored[L"Tessivo_Kids"], "child's");
    EXPECT_EQ(tracker_.stored[L"Tessivo_default"], "grown-up's");
}

// Only the tracker's answer that it holds no calibration of the profile's name makes the one in use
// the profile's own; a load that failed otherwise leaves what is stored alone.
TEST_F(ProfileCalibrationTest, OnlyACalibrationThatIsNotThereIsReplacedAtASwitch) {
    struct Case {
        const char* name;
        std::optional<Load> answer;
        bool saved;
    };
    const Case cases[] = {
        {"loaded", std::nullopt, false},
        {"not found", Load::NotFound, true},
        {"failed", Load::Failed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        profilecalibration::SwitchTo(store_, &tracker_, StringW(L"default"));
        tracker_.stored = {{L"Tessivo_default", "grown-up's"}, {L"Tessivo_Kids", "child's"}};
        tracker_.inUse = "grown-up's";
        tracker_.saves = 0;
        tracker_.answer = c.answer;
        profilecalibration::SwitchTo(store_, &tracker_, StringW(L"Kids"));
        tracker_.answer.reset();
        EXPECT_EQ(store_.GetString(CurrentUserProfile), StringW(L"Kids"));
        EXPECT_EQ(tracker_.saves, c.saved ? 1 : 0);
        EXPECT_EQ(tracker_.stored[L"Tessivo_Kids"], c.saved ? "grown-up's" : "child's");
    }
}

}  // namespace
