/*
 * Runs a ConfigStore against real registry keys. The fixture lays out a product key and an older
 * edition's key under a root named after the running test; a test puts raw values there through
 * TestRegistryKey, loads a store from that location, changes values in memory, saves, and reads
 * the registry back without the store. Load and Save take two flags, the first for the global
 * values in the product key, the second for the current profile's subkey. CurrentUserProfile
 * therefore decides which subkey the second flag concerns. The last tests attach listeners and
 * check which notices come, and that they come outside the store's lock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/Callback.h"
#include "core/ConfigStore.h"
#include "core/StringA.h"
#include "support/TestRegistry.h"

namespace {

// Works only while a test runs, since GoogleTest has no current test otherwise; the fixture's
// constructor already counts as part of the test. Test names are plain ASCII identifiers, so
// widening them character by character loses nothing.
std::wstring TestName() {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    return std::wstring(name.begin(), name.end());
}

// The order of the members matters: location_ is built from registry_, and store_ from location_.
// Members are initialised as declared and destroyed in reverse, so the store is gone before the
// test's registry key object is.
class ConfigStoreTest : public testing::Test {
protected:
    ConfigStoreTest() : registry_(TestName()), location_{registry_.Sub(L"Product"), registry_.Sub(L"Old")} {}

    std::wstring ProductKey() const { return location_.productKey; }
    // A profile's values live in a subkey of the product key that bears the profile's name. An
    // empty name would thus lead back to the product key itself, and a backslash would lead to a
    // deeper key.
    std::wstring ProfileKey(const std::wstring& profile) const { return location_.productKey + L"\\" + profile; }

    TestRegistryKey registry_;
    ConfigStore::RegistryLocation location_;
    // Never loaded, so it holds the built-in values until a test sets one. Tests that load, or
    // that need a second store to prove what reached the registry, build their own from location_.
    ConfigStore store_{location_};
};

TEST_F(ConfigStoreTest, FirstRunCreatesTheDefaultProfile) {
    ConfigStore store(location_);
    store.Load(true, true);

    EXPECT_EQ(store.GetString(CurrentUserProfile), L"default");
    ASSERT_EQ(store.GetProfiles().size(), 1u);
    EXPECT_EQ(store.GetProfiles()[0], L"default");
    // Save has not run: Load itself wrote the profile name, the list and the import mark on
    // finding no keys.
    EXPECT_EQ(TestRegistryKey::GetText(ProductKey(), L"CurrentUserProfile"), L"default");
    EXPECT_EQ(TestRegistryKey::GetText(ProductKey(), L"AvailableUserProfiles"), L"default");
    EXPECT_EQ(TestRegistryKey::GetDword(ProductKey(), L"Config_1_4_Imported"), 1u);
    EXPECT_EQ(store.GetInt(MouseMode), 1);
    EXPECT_EQ(store.GetInt(MouseDwellDuration), 1000);
    EXPECT_EQ(store.GetInt(CalibrationPointColor), -256);
}

TEST_F(ConfigStoreTest, OlderEditionKeyIsImportedOnce) {
    std::wstring old = location_.oldEditionKey;
    TestRegistryKey::SetText(old, L"CurrentUserProfile", L"alice");
    TestRegistryKey::SetText(old, L"AvailableUserProfiles", L"alice");
    // The older key has the same layout as the product key, with a subkey for each profile, so
    // this value has to arrive in the alice subkey of the new one.
    TestRegistryKey::SetDword(old + L"\\alice", L"MouseMode", 3);
    {
        ConfigStore store(location_);
        store.Load(true, true);
        EXPECT_EQ(store.GetString(CurrentUserProfile), L"alice");
        EXPECT_EQ(store.GetInt(MouseMode), 3);
        // The import moves the values: after Load alone, with no Save, the old key is gone and the
        // new one holds them.
        EXPECT_FALSE(TestRegistryKey::KeyExists(old));
        EXPECT_EQ(TestRegistryKey::GetDword(ProfileKey(L"alice"), L"MouseMode"), 3u);
    }
    // An older key that turns up again is not imported a second time.
    TestRegistryKey::SetText(old, L"CurrentUserProfile", L"bob");
    ConfigStore again(location_);
    again.Load(true, true);
    EXPECT_EQ(again.GetString(CurrentUserProfile), L"alice");
    // The ignored key is also left standing, so the second load neither reads it nor removes it.
    EXPECT_TRUE(TestRegistryKey::KeyExists(old));
}

TEST_F(ConfigStoreTest, ValuesAreReadAcrossRegistryTypes) {
    // Load has to find the profile's name in the product key before it can read the subkey, so the
    // name is stored here first. The import mark is set as an earlier run would have left it.
    TestRegistryKey::SetText(ProductKey(), L"CurrentUserProfile", L"p");
    TestRegistryKey::SetDword(ProductKey(), L"Config_1_4_Imported", 1);
    TestRegistryKey::SetText(ProfileKey(L"p"), L"MouseDwellSize", L"25");
    TestRegistryKey::SetDword(ProfileKey(L"p"), L"ProfileImage", 7);
    TestRegistryKey::SetText(ProfileKey(L"p"), L"CalibrationSound", L"0");
    // Stored as the DWORD 4294967291. Read as a text it is taken as signed, which gives -5 and not
    // the large number.
    TestRegistryKey::SetDword(ProfileKey(L"p"), L"WindowSetupPLAY", static_cast<uint32_t>(-5));

    ConfigStore store(location_);
    store.Load(true, true);
    EXPECT_EQ(store.GetInt(MouseDwellSize), 25);
    EXPECT_EQ(store.GetString(ProfileImage), L"7");
    EXPECT_FALSE(store.GetBool(CalibrationSound));
    EXPECT_EQ(store.GetString(WindowSetupPLAY), L"-5");
}

// Every numeric setting, stored out of its range (or at its edges) in the real registry, read
// back at load: a choice among options that is none of them reads as the default, an amount
// outside its scale as the nearest end of it; values inside are kept.
TEST_F(ConfigStoreTest, NumericSettingsOutsideTheirRangeAreReplacedAtLoad) {
    // The stored value is unsigned because that is what a DWORD holds; negative settings are
    // written through a cast. The loaded value is signed, as GetInt returns it.
    struct Case {
        EID id;
        uint32_t stored;
        int32_t loaded;
    };
    // MouseMode 5 is no option and gives the default 1, while MouseDwellSize 5 rises to its lower
    // end 10 and MouseBlinkSize 100000 falls to 160. Signedness counts too: MouseMoveDeadArea -3
    // goes to the lower end 0, but MouseIdleDelay 0xFFFFFFFF goes to the upper end 10000, so it is
    // compared as unsigned. Screen sizes are not moved to the nearest end: 1270 is kept and 1271
    // reads as 0.
    const Case cases[] = {
        {MouseMode, 4, 4},
        {MouseMode, static_cast<uint32_t>(-1), 1},
        {MouseMode, 5, 1},
        {ActivationMethod, 3, 0},
        {MouseDwellSize, 5, 10},
        {MouseBlinkSize, 100000, 160},
        {MouseSwitchSize, 160, 160},
        {MouseBlinkStartDelay, 50, 100},
        {MouseMoveDeadArea, static_cast<uint32_t>(-3), 0},
        {MouseMoveSmoothing, 80, 75},
        {MouseDwellStartDelay, 1001, 1000},
        {MouseDwellDuration, 0, 400},
        {CalibrationMethod, 5, 5},
        {CalibrationMethod, 3, 1},
        {CalibrationPointType, 4, 0},
        {CalibrationPointColor, 0x12345678, 0x12345678},
        {CalibrationPointBackgroundColor, 0, 0},
        {TrackingMode, 7, 0},
        {MouseIdleDelay, 0xFFFFFFFF, 10000},
        {ShortcutKeycodePause, 0x41, 0x41},
        {ShortcutKeycodeSingleClick, 256, 0},
        {ShortcutKeycodeDoubleClick, static_cast<uint32_t>(-1), 0},
        {ShortcutKeycodePosGuide, 1000, 0},
        {ShortcutKeycodeCalibration, 255, 0},
        {ShortcutKeycodeDecDwellDuration, 0x10000, 0},
        {ShortcutKeycodeIncDwellDuration, 300, 0},
        {ShortcutKeycodeActivate, 0x20, 0x20},
        {ActiveScreen, 2, 0},
        {OffScreenActivation, 0x103, 1},
        {AccessButton, 99, 1},
        {AccessButtonSize, 100000, 225},
        {Language, 9, 0},
        {GeometryScreenWidth, static_cast<uint32_t>(-520), 0},
        {GeometryScreenHeight, 300, 300},
        {GeometryScreenWidth_Secondary, 1271, 0},
        {GeometryScreenHeight_Secondary, 100000, 0},
        {MeasuredScreenWidth_Primary, 1270, 1270},
        {MeasuredScreenHeight_Primary, static_cast<uint32_t>(-1), 0},
        {MeasuredScreenWidth_Secondary, 5000, 0},
        {MeasuredScreenHeight_Secondary, 2000, 0},
        {GeometryDistHeight, static_cast<uint32_t>(-1), -1},
        {GeometryDistDepth, 23, 23},
        {GeometryInclAngle, 9999, 9999},
    };
    // The table covers every numeric setting.
    for (const ConfigEntry* entry = ConfigTable(); entry->id != EndOfTable; ++entry) {
        if (entry->Type() != ConfigEntry::Int && entry->Type() != ConfigEntry::UInt)
            continue;
        // A numeric setting added to ConfigTable without a row in cases fails here, so whoever
        // adds one must also state how its bad values load.
        EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases), [&](const Case& c) { return c.id == entry->id; }))
            << "no case for " << StringA(StringW(entry->name)).CStr();
    }
    // Gives the whole table entry, not just the name, or null for an id the table lacks. The loop
    // below uses the result at once, so each id in cases needs a row in ConfigTable.
    auto nameOf = [](EID id) {
        for (const ConfigEntry* entry = ConfigTable(); entry->id != EndOfTable; ++entry)
            if (entry->id == id)
                return entry;
        return static_cast<const ConfigEntry*>(nullptr);
    };
    TestRegistryKey::SetText(ProductKey(), L"CurrentUserProfile", L"p");
    TestRegistryKey::SetDword(ProductKey(), L"Config_1_4_Imported", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(StringA(StringW(nameOf(c.id)->name)).CStr()) + " " + std::to_string(c.stored));
        const ConfigEntry* entry = nameOf(c.id);
        // Global settings are read from the product key and the others from the profile's subkey;
        // a value put in the wrong one would not reach the store, and the default would be
        // compared instead.
        const std::wstring key = entry->IsGlobal() ? ProductKey() : ProfileKey(L"p");
        TestRegistryKey::SetDword(key, entry->name, c.stored);
        ConfigStore store(location_);
        store.Load(true, true);
        EXPECT_EQ(store.GetInt(c.id), c.loaded);
        // Stored as a text, the same value reads the same.
        TestRegistryKey::SetText(key, entry->name, std::to_wstring(static_cast<int32_t>(c.stored)));
        store.Load(true, true);
        EXPECT_EQ(store.GetInt(c.id), c.loaded);
    }
}

TEST_F(ConfigStoreTest, SaveWritesOnlyValuesThatDifferFromTheirDefault) {
    ConfigStore store(location_);
    store.Load(true, true);
    store.SetInt(MouseMode, 2);
    store.SetInt(MouseDwellDuration, 1500);
    store.SetBool(CalibrationSound, 0);
    store.SetString(WindowSetupPLAY, L"1;2;3;4");
    store.SetInt(GeometryScreenWidth, 520);
    store.Save(true, true);
    EXPECT_EQ(TestRegistryKey::GetDword(ProfileKey(L"default"), L"MouseMode"), 2u);
    EXPECT_EQ(TestRegistryKey::GetDword(ProfileKey(L"default"), L"CalibrationSound"), 0u);
    EXPECT_EQ(TestRegistryKey::GetText(ProfileKey(L"default"), L"WindowSetupPLAY"), L"1;2;3;4");
    EXPECT_EQ(TestRegistryKey::GetDword(ProductKey(), L"GeometryScreenWidth"), 520u);

    // Back to the defaults: the values disappear from the registry.
    store.SetInt(MouseMode, 1);
    store.SetInt(MouseDwellDuration, 1000);
    store.SetBool(CalibrationSound, 1);
    store.SetString(WindowSetupPLAY, L"");
    // Only the profile scope is saved, so the check of GeometryScreenWidth below also shows that
    // this save leaves the product key alone.
    store.Save(false, true);
    for (const wchar_t* name : {L"MouseMode", L"MouseDwellDuration", L"CalibrationSound", L"WindowSetupPLAY"})
        EXPECT_FALSE(TestRegistryKey::ValueExists(ProfileKey(L"default"), name)) << name;
    EXPECT_TRUE(TestRegistryKey::ValueExists(ProductKey(), L"GeometryScreenWidth"));
}

// A key that refuses writing: the save says so, the memory keeps the values and the next save,
// once the key takes writes again, stores them. The other scope's key is written all the same.
TEST_F(ConfigStoreTest, FailedWritesKeepTheirValuesForTheNextSave) {
    ConfigStore store(location_);
    store.Load(true, true);
    ASSERT_TRUE(store.Save(true, true));
    store.SetInt(MouseDwellDuration, 1500);
    store.SetString(WindowSetupPLAY, L"1;2;3;4");
    store.SetInt(GeometryScreenWidth, 520);
    {
        // The refusal lasts until the end of this block; the saves after it find the key writable
        // again.
        ReadOnlyRegistryKey readOnly(ProfileKey(L"default"));
        ASSERT_TRUE(readOnly.Applied());
        // One failing scope makes the whole result false, although the global value is written, as
        // the check of 520 below shows.
        EXPECT_FALSE(store.Save(true, true));
        // Repeated on purpose: if the first failure had counted the values as stored, this save
        // would have nothing left to write and would return true.
        EXPECT_FALSE(store.Save(false, true));
        EXPECT_TRUE(store.Save(true, false));
    }
    EXPECT_EQ(TestRegistryKey::GetDword(ProductKey(), L"GeometryScreenWidth"), 520u);
    EXPECT_FALSE(TestRegistryKey::ValueExists(ProfileKey(L"default"), L"MouseDwellDuration"));
    EXPECT_EQ(store.GetInt(MouseDwellDuration), 1500);

    EXPECT_TRUE(store.Save(false, true));
    EXPECT_EQ(TestRegistryKey::GetDword(ProfileKey(L"default"), L"MouseDwellDuration"), 1500u);
    EXPECT_EQ(TestRegistryKey::GetText(ProfileKey(L"default"), L"WindowSetupPLAY"), L"1;2;3;4");

    // A current profile that names no key cannot be saved either.
    store.SetString(CurrentUserProfile, L"");
    EXPECT_FALSE(store.Save(false, true));
}

TEST_F(ConfigStoreTest, LongProfileListSurvivesSaveAndReload) {
    std::vector<StringW> names;
    std::wstring joined;
    // 25 names of 17 characters make 425, and the 24 semicolons between them bring the stored list
    // to 449.
    for (int i = 0; names.size() < 25; ++i) {
        names.push_back(StringW(L"Profile number %02d", i));  // 17 characters each: 449 in all
    }
    {
        ConfigStore store(location_);
        store.Load(true, true);
        store.SetProfiles(names);
        store.Save(true, false);
    }
    // A new store has nothing in memory from the first one, so equal names, in number and in
    // order, must have come from the registry.
    ConfigStore reloaded(location_);
    reloaded.Load(true, true);
    EXPECT_EQ(reloaded.GetProfiles(), names);
    reloaded.Save(true, false);  // a global save must not write an empty list over it
    ConfigStore third(location_);
    third.Load(true, true);
    EXPECT_EQ(third.GetProfiles(), names);
}

TEST_F(ConfigStoreTest, ProfileNamesRoundTripThroughTheEscapedList) {
    struct Case {
        const wchar_t* stored;
        std::vector<std::wstring> names;
    };
    // A backslash before a semicolon makes it part of the name, so the second row is two names and
    // not three. Empty pieces are dropped: ";;a;;b;" gives just a and b, and an empty list gives
    // no profile.
    const Case cases[] = {
        {L"a;b", {L"a", L"b"}},
        {L"semi\\;colon;x", {L"semi;colon", L"x"}},
        {L";;a;;b;", {L"a", L"b"}},
        {L"", {}},
    };
    ConfigStore store(location_);
    for (const Case& c : cases) {
        store.SetString(AvailableUserProfiles, c.stored);
        std::vector<StringW> profiles = store.GetProfiles();
        // Stops the test on a wrong count, since the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(profiles.size(), c.names.size()) << c.stored;
        for (size_t i = 0; i < profiles.size(); ++i)
            EXPECT_EQ(std::wstring(profiles[i].CStr()), c.names[i]) << c.stored;
    }
    // The other direction: the semicolon inside a name is escaped on writing, so that reading the
    // list does not split it.
    store.SetProfiles({StringW(L"one;two"), StringW(L"three")});
    EXPECT_EQ(store.GetString(AvailableUserProfiles), L"one\\;two;three");
}

TEST_F(ConfigStoreTest, PathLikeOrEmptyProfileNamesNeverBecomeKeys) {
    struct Case {
        const wchar_t* name;
        bool valid;
    };
    // Refused are the empty name, backslashes and control characters such as tab and line ends.
    // Spaces and semicolons pass, and so does the last name, a surrogate pair of two UTF-16 units.
    const Case cases[] = {{L"default", true}, {L"My profile; 2", true}, {L"", false},     {L"a\\b", false},
                          {L"\\", false},     {L"Kids\r\n", false},     {L"a\tb", false}, {L"\xD83D\xDE00", true}};
    for (const Case& c : cases)
        EXPECT_EQ(ConfigStore::IsValidProfileName(StringW(c.name)), c.valid) << c.name;
    // A registry key name holds at most 255 characters, so 256 is the first length that cannot
    // become a key.
    EXPECT_FALSE(ConfigStore::IsValidProfileName(StringW(std::wstring(256, L'x').c_str())));

    ConfigStore store(location_);
    store.Load(true, true);
    store.Save(true, true);
    // Joined to the product key, an empty name would mean that key itself, and all settings would
    // go with it; the call must delete nothing.
    store.DeleteProfileKey(StringW(L""));
    EXPECT_TRUE(TestRegistryKey::KeyExists(ProductKey()));

    // A current profile that is not a valid name reads and writes no profile key.
    store.SetString(CurrentUserProfile, L"..\\Old");
    // 3 differs from the default 1, so the save would have something to write if it accepted the
    // name. Old lies beside Product, just where "..\Old" would lead if it were followed as a path.
    store.SetInt(MouseMode, 3);
    store.Save(false, true);
    EXPECT_FALSE(TestRegistryKey::KeyExists(location_.oldEditionKey));
}

TEST_F(ConfigStoreTest, HeldValuesAreSavedWhileTheMemoryHoldsOthers) {
    ConfigStore store(location_);
    store.Load(true, true);
    store.SetInt(MouseMode, 2);
    store.SetInt(AccessButton, 3);

    // Suspended: switched off in memory, the user's values held for saving.
    store.HoldPersistedValue(MouseMode, 2);
    store.HoldPersistedValue(AccessButton, 3);
    store.SetInt(MouseMode, 0);
    store.SetInt(AccessButton, 0);
    store.Save(true, true);
    EXPECT_EQ(TestRegistryKey::GetDword(ProfileKey(L"default"), L"MouseMode"), 2u);
    EXPECT_EQ(TestRegistryKey::GetDword(ProfileKey(L"default"), L"AccessButton"), 3u);
    EXPECT_EQ(store.GetInt(MouseMode), 0);

    // With the hold gone, Save takes the value in memory again. That 0 is not the default 1, so it
    // is written and not removed.
    store.ReleasePersistedValues();
    store.Save(false, true);
    EXPECT_EQ(TestRegistryKey::GetDword(ProfileKey(L"default"), L"MouseMode"), 0u);
}

TEST_F(ConfigStoreTest, LoadOfMissingKeyChangesNothing) {
    ConfigStore store(location_);
    // 4 is a valid mode but not the default 1, so a load that fell back to defaults for want of a
    // key would show.
    store.SetInt(MouseMode, 4);
    store.Load(true, false);
    store.Load(false, true);
    EXPECT_EQ(store.GetInt(MouseMode), 4);
}

// A profile that is listed but was never saved has the defaults, not the values of the profile
// in use before the switch.
TEST_F(ConfigStoreTest, SwitchingToAProfileWithoutAKeyGivesTheDefaults) {
    ConfigStore store(location_);
    store.Load(true, true);
    store.SetInt(MouseDwellDuration, 1500);
    store.SetString(WindowSetupPLAY, L"1;2;3;4");
    // Has to come before the switch: the 1500 expected on returning to the default profile is read
    // from the key written here.
    ASSERT_TRUE(store.Save(true, true));
    store.SetProfiles({StringW(L"default"), StringW(L"Kids")});
    store.SwitchProfile(StringW(L"Kids"));
    EXPECT_EQ(store.GetInt(MouseDwellDuration), 1000);
    EXPECT_EQ(store.GetString(WindowSetupPLAY), L"");
    store.SwitchProfile(StringW(L"default"));
    EXPECT_EQ(store.GetInt(MouseDwellDuration), 1500);
}

TEST_F(ConfigStoreTest, ConfigurationTextListsEveryRowInTableOrder) {
    ConfigStore store(location_);
    // Not loaded, so the rows not set here show their defaults. In the text the tab becomes x9,
    // the plain x stays and U+00E9 becomes xe9, together "x9xxe9"; the percent sign and the quotes
    // come through unchanged.
    store.SetString(CurrentUserProfile, L"100% \"me\"\tx\u00e9");
    store.SetInt(GeometryInclAngle, -12);
    store.SetBool(HintManualAcceptKey, 0);
    std::wstring text = store.ConfigurationText();

    // Searching backwards from position 0 can match only at the start, so this checks the heading
    // and the first two rows as a prefix.
    EXPECT_EQ(text.rfind(L"Current Config:\n\tCurrentUserProfile: 100% \"me\"x9xxe9\n\tAvailableUserProfiles: \n", 0),
              0u);
    const wchar_t* expectedLines[] = {L"\n\tHintManualAcceptKey: False\n",
                                      L"\n\tGeometryInclAngle: -12\n",
                                      L"\n\t: False\n",  // the run-time-only row has no name
                                      L"\n\tCalibrationPointColor: -256\n",
                                      L"\n\tMouseIdleDelay: 1500\n",
                                      L"\n\tAttemptedDisableIdleStates: False\n"};
    for (const wchar_t* line : expectedLines)
        EXPECT_NE(text.find(line), std::wstring::npos) << line;
    EXPECT_LT(text.find(L"\tMouseMode:"), text.find(L"\tWindowSetupACCESS:"));
    // One line end for the heading and one for each of the 68 rows; the number has to follow when
    // ConfigTable gains or loses a row.
    EXPECT_EQ(std::count(text.begin(), text.end(), L'\n'), 1 + 68);
}

TEST_F(ConfigStoreTest, SetBoolKeepsTheUpperBytesOfSmallNumbers) {
    ConfigStore store(location_);
    // 0x103 is kept as given, although the same number found in the registry loads as 1: the range
    // is applied at load, not by SetInt.
    store.SetInt(OffScreenActivation, 0x103);
    EXPECT_TRUE(store.GetBool(OffScreenActivation));
    store.SetBool(OffScreenActivation, 0);
    EXPECT_EQ(store.GetInt(OffScreenActivation), 0x100);
    // SetBool cleared only the low byte, 0x103 to 0x100. The toggle gives 0x101, so it took 0x100
    // for false: the low byte alone decides.
    store.ToggleBool(OffScreenActivation);
    EXPECT_EQ(store.GetInt(OffScreenActivation), 0x101);
}

}  // namespace

namespace {

// Records every notice it hears, on the thread that fires it.
class NoticeRecorder {
public:
    void OnSettingChanged(EID id) { ids.push_back(id); }
    std::vector<int32_t> ids;
};

// The recorder's address is also the key by which the listener is removed, so Remove must be given
// the same object, and before that object ends.
void Subscribe(ConfigStore& store, NoticeRecorder& recorder) {
    store.changeListeners.Add(&recorder, MakeDirectCallback(&recorder, &NoticeRecorder::OnSettingChanged, EndOfTable));
}

TEST_F(ConfigStoreTest, NoticesNameEveryChangeAndOnlyChanges) {
    ConfigStore store(location_);
    NoticeRecorder recorder;
    Subscribe(store, recorder);

    store.SetInt(MouseMode, 1);  // unchanged
    store.SetInt(MouseMode, 2);
    store.SetBool(CalibrationSound, 1);  // unchanged
    store.ToggleBool(CalibrationSound);
    store.ToggleBool(CalibrationSound);
    store.SetString(WindowSetupPLAY, L"");  // never set before: a change
    store.SetString(WindowSetupPLAY, L"");
    // Seven calls, four notices: order and number both count, and the two toggles are reported
    // separately although they cancel out.
    EXPECT_EQ(recorder.ids, (std::vector<int32_t>{MouseMode, CalibrationSound, CalibrationSound, WindowSetupPLAY}));

    // Gives the profile a key with a value in it, since a load of a missing key changes nothing.
    // The notices of these two calls are then dropped, so that only the profile load is judged: it
    // gives one AllReloaded in place of an id per setting.
    store.Load(true, true);
    store.Save(true, true);
    recorder.ids.clear();
    store.Load(false, true);
    EXPECT_EQ(recorder.ids, std::vector<int32_t>{AllReloaded});
    store.changeListeners.Remove(&recorder);
}

// A listener may wait for a thread that reads the store: the notices come after the store has
// left its lock, so the reader is not blocked by the change that is being announced.
TEST_F(ConfigStoreTest, ListenerMayWaitForAnotherThreadReadingTheStore) {
    // seen starts at -1, which the setting never holds here, so 1200 proves that the reader ran
    // and already saw the new value.
    struct WaitingListener {
        ConfigStore* store;
        int32_t seen = -1;
        void OnSettingChanged(EID) {
            std::thread reader([this] { seen = store->GetInt(MouseDwellDuration); });
            // If the store still held its lock while giving notice, GetInt would wait for the
            // writer and the writer for this join: the test would hang, not fail.
            reader.join();
        }
    } listener{&store_};
    store_.changeListeners.Add(&listener,
                               MakeDirectCallback(&listener, &WaitingListener::OnSettingChanged, EndOfTable));
    std::thread writer([this] { store_.SetInt(MouseDwellDuration, 1200); });
    // The notice runs inside SetInt, so once the writer has ended the listener has finished too,
    // and seen can be read without a lock.
    writer.join();
    EXPECT_EQ(listener.seen, 1200);
    store_.changeListeners.Remove(&listener);
}

}  // namespace
