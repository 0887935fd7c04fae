// What a suspend puts aside, with the real store on the real registry: the user's values are
// saved while they are switched off, a change the user makes meanwhile is kept, and a profile
// switch while suspended never carries one profile's values into another.
#include <gtest/gtest.h>

#include <string>

#include "core/SuspendedSettings.h"
#include "support/TestRegistry.h"

namespace {

class SuspendedSettingsTest : public testing::Test {
protected:
    SuspendedSettingsTest()
        : registry_(L"SuspendedSettings"), location_{registry_.Sub(L"Product"), registry_.Sub(L"Old")} {
        TestRegistryKey::SetText(location_.productKey, L"CurrentUserProfile", L"alice");
        TestRegistryKey::SetText(location_.productKey, L"AvailableUserProfiles", L"alice;bob");
        TestRegistryKey::SetDword(location_.productKey, L"Config_1_4_Imported", 1);
        SetProfile(L"alice", 2, 3, 4);
        SetProfile(L"bob", 3, 2, 2);
        store_.Load(true, true);
    }

    static constexpr const wchar_t* kNames[] = {L"MouseMode", L"OffScreenActivation", L"AccessButton"};

    void SetProfile(const std::wstring& profile, DWORD mouseMode, DWORD offScreen, DWORD accessButton) {
        const DWORD values[] = {mouseMode, offScreen, accessButton};
        for (int i = 0; i < 3; ++i)
            TestRegistryKey::SetDword(Key(profile), kNames[i], values[i]);
    }
    std::wstring Key(const std::wstring& profile) const { return location_.productKey + L"\\" + profile; }
    // "mouse mode, off-screen activation, access button" in memory, or in a profile's key.
    std::string InMemory() {
        return std::to_string(store_.GetInt(MouseMode)) + "," + std::to_string(store_.GetInt(OffScreenActivation)) +
               "," + std::to_string(store_.GetInt(AccessButton));
    }
    std::string Saved(const std::wstring& profile) {
        std::string text;
        for (const wchar_t* name : kNames)
            text +=
                (text.empty() ? "" : ",") + std::to_string(TestRegistryKey::GetDword(Key(profile), name).value_or(0));
        return text;
    }

    TestRegistryKey registry_;
    ConfigStore::RegistryLocation location_;
    ConfigStore store_{location_};
    AppStateData app_;
    SuspendedSettings aside_{store_, app_};
};

TEST_F(SuspendedSettingsTest, PutAsideSwitchesOffInMemorySavesTheUsersValuesAndGivesThemBack) {
    aside_.PutAside();
    EXPECT_EQ(InMemory(), "0,0,0");
    store_.Save(true, true);
    EXPECT_EQ(Saved(L"alice"), "2,3,4");
    aside_.GiveBack();
    EXPECT_EQ(InMemory(), "2,3,4");
}

// A change made while suspended (the settings window can be open then, a client can change the
// mode) takes effect, is saved, and is what the resume keeps.
TEST_F(SuspendedSettingsTest, AChangeWhileSuspendedIsSavedAndKeptAtTheResume) {
    aside_.PutAside();
    store_.SetInt(AccessButton, 2);
    store_.SetInt(MouseMode, 3);
    store_.SetBool(OffScreenActivation, 0);  // no change: it is 0 in memory already
    store_.Save(true, true);
    EXPECT_EQ(Saved(L"alice"), "3,3,2");
    aside_.GiveBack();
    EXPECT_EQ(InMemory(), "3,3,2");
}

// Switching to bob while suspended: bob's values are put aside in their turn (switched off in
// memory, saved as they are), and the resume gives bob his own, never alice's.
TEST_F(SuspendedSettingsTest, AProfileSwitchWhileSuspendedKeepsEachProfilesOwnValues) {
    aside_.PutAside();
    store_.Save(true, true);  // the switch saves the profile it leaves
    store_.SwitchProfile(L"bob");
    EXPECT_EQ(InMemory(), "0,0,0");
    store_.Save(true, true);
    EXPECT_EQ(Saved(L"bob"), "3,2,2");
    aside_.GiveBack();
    EXPECT_EQ(InMemory(), "3,2,2");
    store_.Save(true, true);
    EXPECT_EQ(Saved(L"alice"), "2,3,4");
    EXPECT_EQ(Saved(L"bob"), "3,2,2");
}

// A client resumed the program before the start on demand's last step: the mouse mode stays the
// user's. Still suspended, the step pauses it without touching what is saved.
TEST_F(SuspendedSettingsTest, TheStartOnDemandPausesTheMouseOnlyWhileSuspended) {
    aside_.PutAside();
    aside_.GiveBack();
    EXPECT_FALSE(aside_.PauseMouseWhileAside());
    EXPECT_EQ(store_.GetInt(MouseMode), 2);

    aside_.PutAside();
    store_.SetInt(MouseMode, 3);  // a client's change while suspended
    EXPECT_TRUE(aside_.PauseMouseWhileAside());
    EXPECT_EQ(store_.GetInt(MouseMode), 0);
    store_.Save(true, true);
    EXPECT_EQ(Saved(L"alice"), "3,3,4");
}

TEST_F(SuspendedSettingsTest, AQuitWhileSuspendedGivesBackAllButTheMouseMode) {
    aside_.PutAside();
    aside_.GiveBackAtQuit();
    EXPECT_EQ(InMemory(), "0,3,4");
}

}  // namespace
