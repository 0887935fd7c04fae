// The settings window against the real settings store in the registry: what a control changes is
// stored (in memory and in the registry), what changes elsewhere moves the control, profiles are
// made, switched and deleted across a restart, shortcuts are recorded without duplicates, and the
// window's texts follow the language at once. A big topmost window, so these tests run alone.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/ConfigStore.h"
#include "core/ModuleFiles.h"
#include "core/ResourceStrings.h"
#include "OfferedUpdate.h"
#include "core/StringA.h"
#include "gaze/ProgramWindows.h"
#include "services/AutorunShortcut.h"
#include "services/FeedbackUploader.h"
#include "services/UsageDataFeedbackCollector.h"
#include "standins/webserver/WebServer.h"
#include "support/CallLog.h"
#include "support/Events.h"
#include "support/TestRegistry.h"
#include "support/UsageStreamReader.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"
#include "ui/CanvasSupport.h"
#include "ui/DpiScale.h"
#include "ui/MonitorArea.h"
#include "ui/TestClock.h"
#include "ui/TreeSupport.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsCheckbox.h"
#include "ui/UIWindowsColorBox.h"
#include "ui/UIWindowsImageBox.h"
#include "ui/UIWindowsInputBox.h"
#include "ui/UIWindowsList.h"
#include "ui/UIWindowsMessageBox.h"
#include "ui/UIWindowsOptionBox.h"
#include "ui/UIWindowsRecordKeyShortcutWindow.h"
#include "ui/UIWindowsSlider.h"
#include "windows/ConfigWindow.h"
#include "windows/ConfigWindowBindings.h"
#include "windows/ShortcutKeyNames.h"
#include "windows/UserGuide.h"

using namespace treetest;

namespace {

// Global settings are values directly under this key and each profile is a subkey of it. The
// fixture deletes the whole tree in SetUp and again in TearDown, so a test begins with no stored
// value and leaves none behind.
const std::wstring kProductKey = L"Software\\Norvale\\Quarvel Tessivo";

// The name is appended as it is. A backslash in it would therefore address a nested key, which is
// why the test of refused names looks for a key "Home" after trying "Home\Evil".
std::wstring ProfileKey(const std::wstring& profile) {
    return kProductKey + L"\\" + profile;
}

// Where the store keeps a setting of the default profile.
std::wstring KeyOf(EID id) {
    // A global setting lives in the product key itself, any other in the subkey of the default
    // profile, so the answer fits as long as the default profile is the current one. An id that is
    // not in the table falls through to the product key.
    for (const ConfigEntry* entry = ConfigTable(); entry->id != EndOfTable; ++entry)
        if (entry->id == id)
            return entry->IsGlobal() ? kProductKey : ProfileKey(L"default");
    return kProductKey;
}

std::string NarrowName(const StringW& text) {
    return StringA(text).CStr();
}

// Records what the window asks of the tracker.
class RecordingApi final : public EyeTrackerAPI, public CallLog {
public:
    // Starting and stopping succeed without being recorded, so tests can compare the whole call
    // list without allowing for them.
    int32_t initialize() override { return 1; }
    int32_t shutdown() override { return 1; }
    bool calibrate(int32_t method) override {
        Record("calibrate " + std::to_string(method));
        return true;
    }
    // The name is both logged and kept: the log is what tests compare, the kept names decide which
    // later loads succeed. The mutex guards the kept names alone, so the log entry is made before
    // it is taken.
    bool saveCalibration(const StringW& name) override {
        Record("save " + NarrowName(name));
        std::lock_guard<std::mutex> lock(mutex);
        saved.push_back(NarrowName(name));
        return true;
    }
    // Only what was saved can be loaded; anything else the tracker does not hold.
    CalibrationLoad loadCalibrationChecked(const StringW& name) override {
        // Recorded before the lookup, so a load that finds nothing shows in the log as well. The
        // object outlives a Restart, and a calibration saved before it can still be loaded
        // afterwards.
        Record("load " + NarrowName(name));
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(saved.begin(), saved.end(), NarrowName(name)) != saved.end() ? CalibrationLoad::Loaded
                                                                                      : CalibrationLoad::NotFound;
    }
    // Goes through the checked load, so one call of either kind leaves exactly one "load" entry.
    bool loadCalibration(const StringW& name) override {
        return loadCalibrationChecked(name) == CalibrationLoad::Loaded;
    }
    void setScreen(const ScreenInfo& screen) override {
        // The entry holds the top left corner and the validity, for example "screen 0,0 valid" for
        // a valid screen at the origin.
        Record("screen " + std::to_string(screen.bounds.left) + "," + std::to_string(screen.bounds.top) +
               (screen.valid ? " valid" : " invalid"));
    }

private:
    void Record(const std::string& call) { Add(call); }
    std::mutex mutex;  // saved
    std::vector<std::string> saved;
};

// The other windows, as the settings window reaches them.
class ConfigRecordingWindows final : public ProgramWindows, public CallLog {
public:
    void ShowModeBar() override { Add("show mode bar"); }
    // The two texts keep the flag visible: a test that expects "wizard" also checks that the
    // wizard was not asked to run standalone.
    void OpenWizard(bool standalone) override { Add(standalone ? "wizard standalone" : "wizard"); }
    void OpenWizardCalibration() override { Add("wizard calibration"); }
    void OpenAboutWindow() override { Add("about"); }
    void QuitProgram() override { Add("quit"); }
};

// The test body runs on its own thread while the window lives on another. Controls are therefore
// reached through OnGui and the helpers built on it, whereas the store is often called directly,
// which plays the part of another thread changing a setting.
class ConfigWindowTest : public testing::Test {
protected:
    // The registry is emptied before the store loads, so the store comes up with defaults. The
    // recording tracker is in place before the window is made, so that no call of the window can
    // reach another one. Language 1 is set because tests compare English texts.
    void SetUp() override {
        canvastest::LoadResourceLibrary();
        ResourceStrings::Instance()->SetLanguage(1);
        RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey.c_str());
        api = EyeTracker::Instance()->SetApi(std::make_unique<RecordingApi>());
        StartProgram();
    }
    // The window and the store go first, then the tracker they may still use. The registry tree is
    // deleted after the store is gone, so that nothing written at the end survives, and the
    // language is put back because some tests switch it.
    void TearDown() override {
        StopProgram();
        EyeTracker::Instance()->SetApi(std::unique_ptr<EyeTrackerAPI>());
        RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey.c_str());
        ResourceStrings::Instance()->SetLanguage(1);
    }

    // The store loaded from the registry and the window made, as at a start of the program.
    void StartProgram() {
        // The store is loaded before the window is made, so the window builds its controls from
        // the stored values. Both pointers change with each start; anything a test copied from
        // them before a Restart is stale.
        store = ConfigStore::Instance();
        store->Load(true, true);
        window = ConfigWindow::InstanceWith(windows);
        ASSERT_NE(window, nullptr);
        window->Start();
    }
    // The window is deleted before the store that it reads. A test may call this itself and
    // TearDown then calls it again: the nulled pointer turns the second delete into a no-op.
    void StopProgram() {
        delete window;
        window = nullptr;
        ConfigStore::DestroyInstance();
        store = nullptr;
    }
    // Only what reached the registry comes through, which is how tests tell a stored value from
    // one held in memory. Pointers to controls taken earlier are dead afterwards; the tracker
    // object stays.
    void Restart() {
        StopProgram();
        StartProgram();
    }

    // The call returns after the body has run, so bodies may capture locals by reference and the
    // caller can use their results on the next line. A failed assertion here or in the body leaves
    // just that function, and the calling test goes on.
    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(window, body)); }
    // A command as the control reports it, on the window's thread.
    void Command(int id, const std::function<UIWindowsControl*()>& source) {
        // The source is passed as a callable rather than a pointer so that looking the control up
        // also happens on the window's thread. Commands that need no source pass one returning
        // null.
        OnGui([&] { window->OnCommand(source(), id); });
    }
    // Yields null when the window has no child of this type with the id. The lookup runs on the
    // window's thread; using the returned control belongs there too, inside OnGui.
    template <typename T>
    T* Control(int id) {
        T* control = nullptr;
        OnGui([&] { control = window->FindChild<T>(id); });
        return control;
    }
    // The modal element of the window when it is of type T.
    template <typename T>
    T* Modal() {
        // The cast gives null both when nothing is open and when something of another type is
        // open, so a null result alone does not prove that no dialog is showing.
        T* modal = nullptr;
        OnGui([&] { modal = dynamic_cast<T*>(window->modalElement); });
        return modal;
    }
    // A profile "Kids" with the start-up calibration is made, then switched to in a new showing of
    // the window, which began on the default profile.
    void SwitchToKidsWithStartupCalibrationInAShowing() {
        // Making a profile also makes it the current one, so the start-up calibration set next
        // belongs to Kids. Saving puts it in the registry before the switch away.
        OnGui([&] { window->CreateProfileNamed(StringW(L"Kids")); });
        store->SetBool(StartupCalibration, 1);
        store->Save(false, true);
        // Option value 0 is the default profile. The switch back has to come before Show, because
        // the later switch to Kids must be a change made during this showing.
        Choose(ConfigWindow::ProfileSelector, 0);
        window->Show(ShowDefaultMode);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window->hwnd); }));
        OnGui([&] {
            // Selecting in the box only moves its selection. The command that follows is what
            // makes the window act on it, here by switching the profile.
            window->profileBox->SelectByText(StringW(L"Kids"));
            window->OnCommand(window->profileBox, ConfigWindow::ProfileSelector);
        });
    }
    // Selects and then reports the choice, as two steps, because the selection alone stores
    // nothing. An id without an option box fails the assertion and skips both.
    void Choose(int optionBoxId, int value) {
        OnGui([&] {
            auto* box = window->FindChild<UIWindowsOptionBox>(optionBoxId);
            ASSERT_NE(box, nullptr);
            box->SelectByValue(value);
            window->OnCommand(box, optionBoxId);
        });
    }
    // By this suite's use the first button declines and the second accepts; a notice with a single
    // button is answered with true as well. The press has been handled when this returns, so the
    // caller can look at once for a dialog that follows.
    void Answer(bool secondButton) {
        OnGui([&] {
            auto* box = dynamic_cast<UIWindowsMessageBox*>(window->modalElement);
            ASSERT_NE(box, nullptr) << "no message box open";
            (secondButton ? box->secondButton : box->firstButton)->Activate();
        });
    }
    // An empty result means that the value is not in the registry, which is also the normal state
    // of a setting that is at its default.
    std::optional<uint32_t> Stored(const wchar_t* name, const std::wstring& profile = L"default") {
        return TestRegistryKey::GetDword(ProfileKey(profile), name);
    }
    std::vector<std::wstring> ProfileNames() {
        std::vector<std::wstring> names;
        for (const StringW& name : store->GetProfiles())
            names.push_back(name.CStr());
        return names;
    }

    ConfigRecordingWindows windows;
    // Owned by EyeTracker from SetApi on and replaced in TearDown; the fixture only borrows it to
    // read the log.
    RecordingApi* api = nullptr;
    ConfigStore* store = nullptr;
    ConfigWindow* window = nullptr;
};

// ---- Bound controls ----

static int32_t DefaultOf(EID id) {
    // Looks the default up in the same table the store is described by, so expectations follow a
    // changed default. An id that is not in the table gives 0.
    for (const ConfigEntry* entry = ConfigTable(); entry->id != EndOfTable; ++entry)
        if (entry->id == id)
            return entry->defaultValue;
    return 0;
}

TEST_F(ConfigWindowTest, EveryKindOfBoundControlStoresItsSettingInMemoryAndInTheRegistry) {
    enum Kind { Slider, Option, Check };
    struct Case {
        int command;
        Kind kind;
        EID setting;
        const wchar_t* valueName;
        int value;  // slider position or option value; check boxes flip
    };
    const Case cases[] = {
        {ConfigWindow::DwellDurationSlider, Slider, MouseDwellDuration, L"MouseDwellDuration", 1500},
        {ConfigWindow::SmoothingSlider, Slider, MouseMoveSmoothing, L"MouseMoveSmoothing", 40},
        {ConfigWindow::AccessButtonSizeSlider, Slider, AccessButtonSize, L"AccessButtonSize", 120},
        {ConfigWindow::ActivationMethodBox, Option, ActivationMethod, L"ActivationMethod", 2},
        {ConfigWindow::CalibrationMethodBox, Option, CalibrationMethod, L"CalibrationMethod", 9},
        {ConfigWindow::AccessButtonBox, Option, AccessButton, L"AccessButton", 3},
        {ConfigWindow::CalibrationSoundBox, Check, CalibrationSound, L"CalibrationSound", 0},
        {ConfigWindow::OffScreenBox, Check, OffScreenActivation, L"OffScreenActivation", 0},
    };
    // The cases share one store and one window. Each reads the setting afresh before its change,
    // so a check box case expects the flip of whatever value it finds.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const int before = store->GetInt(c.setting);
        OnGui([&] {
            switch (c.kind) {
            // The three kinds report in different ways. Setting the slider's value stores it, and
            // Activate on a check box both flips and stores, but an option box needs the command
            // sent after its selection.
            case Slider: window->FindChild<UIWindowsSlider>(c.command)->SetValue(c.value); break;
            case Option:
                window->FindChild<UIWindowsOptionBox>(c.command)->SelectByValue(c.value);
                window->OnCommand(window->FindChild<UIWindowsOptionBox>(c.command), c.command);
                break;
            case Check: window->FindChild<UIWindowsCheckbox>(c.command)->Activate(); break;
            }
        });
        // The check boxes ignore the value column: a setting that was 1, or any other nonzero
        // number, is expected to become 0, and a 0 to become 1.
        const int expected = c.kind == Check ? !before : c.value;
        EXPECT_EQ(store->GetInt(c.setting), expected);
        // A value back at its default is removed from the registry.
        const std::optional<uint32_t> stored = TestRegistryKey::GetDword(KeyOf(c.setting), c.valueName);
        // A missing value is right only when the new value equals the default. In the other branch
        // 0xFFFF replaces a missing value, and as no case uses that number the comparison then
        // fails.
        if (expected == DefaultOf(c.setting))
            EXPECT_FALSE(stored.has_value());
        else
            EXPECT_EQ(stored.value_or(0xFFFF), static_cast<uint32_t>(expected));
    }
}

TEST_F(ConfigWindowTest, AMouseClickOnACheckBoxAndOnASliderButtonChangesTheirSettings) {
    // Parks the pointer outside the window, which the SetRect below spreads from 100,100 to
    // 1059,859, so that no control is under the mouse before the first click.
    SetCursorPos(1910, 1070);
    window->Show(ShowDefaultMode);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window->hwnd); }));
    OnGui([&] { window->SetRect({100, 100}, {960, 760}, false); });
    // A page takes clicks once it has faded in and the page before it has faded out.
    auto showPage = [&](int tab) {
        Command(tab, [] { return nullptr; });
        ASSERT_TRUE(WaitUntil([&] {
            bool settled = true;
            OnGui([&] {
                // Every page is looked at in each pass: the chosen one must have reached 255 and
                // the others 0. One page still at 250 or 5 keeps the wait going, since a click
                // during the fade could miss the page.
                for (auto& [command, page] : window->tabPages)
                    settled = settled && page->currentOpacity == (command == tab ? 255 : 0);
            });
            return settled;
        }));
    };
    // An assertion that fails inside a lambda only leaves the lambda. This wrapper makes the test
    // itself stop, instead of clicking on a page that is not ready.
    ASSERT_NO_FATAL_FAILURE(showPage(ConfigWindow::TabMouse));
    // An offset of 0 clicks the middle of the control, a positive one that many pixels in from its
    // right edge. With a control from 200 to 500, an offset of 30 gives x = 470.
    auto click = [&](UIWindowsControl* control, int offsetFromRight) {
        Rect<int> r;
        OnGui([&] { r = control->GetScreenRect(); });
        const POINT p{offsetFromRight > 0 ? r.right - offsetFromRight : (r.left + r.right) / 2, (r.top + r.bottom) / 2};
        // A real click goes to whatever window is under the pointer, so the wait makes sure that
        // this point belongs to the settings window before the button is pressed.
        ASSERT_TRUE(WaitUntil([&] { return WindowFromPoint(p) == window->hwnd.load(); }));
        SetCursorPos(p.x, p.y);
        INPUT clicks[2] = {};
        clicks[0].type = clicks[1].type = INPUT_MOUSE;
        clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        // SendInput returns how many events it could insert. Fewer than two would mean that the
        // press or the release is missing, and every later expectation would fail for the wrong
        // reason.
        ASSERT_EQ(SendInput(2, clicks, sizeof(INPUT)), 2u);
    };

    auto* smoothing = Control<UIWindowsSlider>(ConfigWindow::SmoothingSlider);
    UIWindowsButton* plus = nullptr;
    OnGui([&] { plus = smoothing->plusButton; });
    const int smoothingBefore = store->GetInt(MouseMoveSmoothing);
    ASSERT_NO_FATAL_FAILURE(click(plus, 0));
    // The click travels through the system's input queue, so the result is awaited. Only a rise is
    // expected; how far one press moves the value is left open.
    EXPECT_TRUE(WaitUntil([&] { return store->GetInt(MouseMoveSmoothing) > smoothingBefore; }));
    EXPECT_TRUE(WaitUntil(
        [&] { return Stored(L"MouseMoveSmoothing") == static_cast<uint32_t>(store->GetInt(MouseMoveSmoothing)); }));

    ASSERT_NO_FATAL_FAILURE(showPage(ConfigWindow::TabAccess));
    auto* offScreen = Control<UIWindowsCheckbox>(ConfigWindow::OffScreenBox);
    const bool before = store->GetBool(OffScreenActivation);
    ASSERT_NO_FATAL_FAILURE(click(offScreen, 30));
    EXPECT_TRUE(WaitUntil([&] { return store->GetBool(OffScreenActivation) != before; }));
    // Begins with the old state, so the wait can end only when the box itself has been read as
    // changed; the store was checked separately just before.
    bool checked = before;
    EXPECT_TRUE(WaitUntil([&] {
        OnGui([&] { checked = offScreen->IsChecked(); });
        return checked != before;
    }));
    SetCursorPos(1910, 1070);
}

TEST_F(ConfigWindowTest, ASettingChangedElsewhereMovesItsControl) {
    const LocalizedText detected(StringW(L"%d", ResourceStrings::DetectLanguage()));
    struct Case {
        EID setting;
        int value;
        std::function<void(ConfigWindow&)> check;
    };
    // The returned checks copy the id, the value and the text, because they run long after this
    // helper has returned. A null text leaves the label unchecked.
    auto slider = [](int id, int value, const wchar_t* text) {
        return [=](ConfigWindow& w) {
            auto* s = w.FindChild<UIWindowsSlider>(id);
            EXPECT_EQ(s->GetValue(), value);
            if (text) {
                EXPECT_EQ(s->valueLabel.GetText(), StringW(text));
            }
        };
    };
    auto checkbox = [](int id, bool checked) {
        return [=](ConfigWindow& w) { EXPECT_EQ(w.FindChild<UIWindowsCheckbox>(id)->IsChecked(), checked); };
    };
    auto option = [](int id, int value) {
        return [=](ConfigWindow& w) {
            const UIWindowsOptionBox::Option* o = w.FindChild<UIWindowsOptionBox>(id)->GetSelectedOption();
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(o->value, value);
        };
    };
    const Case cases[] = {
        // Out of the slider's range: the thumb at the end, the text tells the stored value.
        {MouseDwellDuration, 100, slider(ConfigWindow::DwellDurationSlider, 400, L"\t\t0.10 s")},
        {MouseDwellSize, 50, slider(ConfigWindow::DwellSizeSlider, 50, L"\t\t50 px")},
        {MouseMoveSmoothing, 10, slider(ConfigWindow::SmoothingSlider, 10, L"\t\t10%")},
        {OffScreenActivation, 2, checkbox(ConfigWindow::OffScreenBox, true)},
        {OffScreenActivation, 0, checkbox(ConfigWindow::OffScreenBox, false)},
        {TrackingMode, 2, option(ConfigWindow::TrackingModeBox, 2)},
        {Language, 7, option(ConfigWindow::LanguageBox, 7)},
        {Language, 0, option(ConfigWindow::LanguageBox, ResourceStrings::DetectLanguage())},
        {ShortcutKeycodeCalibration, 0x74,
         [](ConfigWindow& w) { EXPECT_EQ(w.FindChild<UIWindowsCustomOptionBox>(141)->valueText, StringW(L"F5")); }},
        {ActivationMethod, 1,
         [](ConfigWindow& w) {
             EXPECT_TRUE(w.blinkGroup->IsShown());
             // A group on its way out may still count as shown, so both states pass, whichever the
             // moment of the check meets.
             EXPECT_TRUE(w.dwellGroup->IsFadingOut() || !w.dwellGroup->IsShown());
         }},
    };
    // The order of the cases matters, as they share the store: the box for off-screen activation
    // must first be ticked by 2 and then cleared by 0, and language 7 is set before 0 so that the
    // detected language appears by a change.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.setting));
        // From another thread, as the mode bar, the gaze overlay or the remote-control pipe do.
        store->SetInt(c.setting, c.value);
        bool passed = false;
        WaitUntil([&] {
            OnGui([&] {
                testing::TestPartResultArray failures;
                {
                    // While polling, a check that is not yet fulfilled would otherwise be recorded
                    // as a failure of the test. The reporter catches failures of the current
                    // thread, and it is made inside the GUI call because that is the thread the
                    // check runs on.
                    testing::ScopedFakeTestPartResultReporter reporter(
                        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
                    c.check(*window);
                }
                passed = failures.size() == 0;
            });
            return passed;
        });
        // The final run is not intercepted. If the control never came round, this is where the
        // actual mismatch is reported, with its values.
        OnGui([&] { c.check(*window); });
    }
}

// Every row of the binding table, through the real store: a value set elsewhere shows in the row's
// control, and a change made with a control that stores its value as it is reaches the registry.
// Rows that read or change in their own way (the language, the autorun link, the point look) have
// tests of their own.
TEST_F(ConfigWindowTest, EveryBoundControlShowsItsSettingAndStoresItsChange) {
    using configbinding::ControlKind;
    // Stops at the table's end entry when the id is unknown, so the result is never null.
    const auto entryOf = [](EID id) {
        const ConfigEntry* entry = ConfigTable();
        while (entry->id != EndOfTable && entry->id != id)
            ++entry;
        return entry;
    };
    // Expects no registry value when the setting is back at its default, and the exact value
    // otherwise. KeyOf chooses between the global key and the default profile, which stays the
    // current one throughout this test.
    const auto expectStored = [&](EID id, int value) {
        const std::optional<uint32_t> stored = TestRegistryKey::GetDword(KeyOf(id), entryOf(id)->name);
        if (value == DefaultOf(id))
            EXPECT_FALSE(stored.has_value());
        else
            EXPECT_EQ(stored.value_or(0xFFFF), static_cast<uint32_t>(value));
    };
    // Waits until the control shows what check finds; a failure names the row.
    const auto waitShown = [&](const std::function<bool()>& check) {
        bool shown = false;
        EXPECT_TRUE(WaitUntil([&] {
            OnGui([&] { shown = check(); });
            return shown;
        }));
    };
    for (const configbinding::Binding& row : configbinding::Bindings()) {
        SCOPED_TRACE(row.command);
        // Compares addresses, not contents: of two rows with the same command the search can
        // return just one, so the other row fails here. This check comes before the skip below and
        // so covers rows of every kind.
        EXPECT_EQ(configbinding::FindBinding(row.command), &row) << "one row per command";
        if (row.reading != configbinding::Reading::Setting)
            continue;
        // Rows that do not store their control's value as it is are still tested for showing the
        // setting; only the second half, the change made with the control, is left out for them.
        const bool storesAsIs = row.change == configbinding::Change::StoreValue;
        switch (row.kind) {
        case ControlKind::Checkbox: {
            auto* box = Control<UIWindowsCheckbox>(row.command);
            ASSERT_NE(box, nullptr);
            // The opposite of the current value is set, so the wait cannot be satisfied by what
            // the box showed already. Activating the box then flips the setting back: a setting
            // that was off goes to 1 and returns to 0.
            const bool shown = !store->GetBool(row.setting);
            store->SetBool(row.setting, shown ? 1 : 0);
            waitShown([&] { return box->IsChecked() == shown; });
            if (storesAsIs) {
                OnGui([&] { box->Activate(); });
                EXPECT_EQ(store->GetBool(row.setting), !shown);
                expectStored(row.setting, shown ? 0 : 1);
            }
            break;
        }
        case ControlKind::OptionBox: {
            auto* box = Control<UIWindowsOptionBox>(row.command);
            ASSERT_NE(box, nullptr);
            // With two distinct options at least one differs from the current setting, so the list
            // built below has a last element to set.
            ASSERT_GE(row.options.size(), 2u);
            // Two options other than the current one: one set elsewhere, one chosen with the box.
            std::vector<int> others;
            for (const configbinding::Option& option : row.options)
                if (option.value != store->GetInt(row.setting))
                    others.push_back(option.value);
            store->SetInt(row.setting, others.back());
            waitShown([&] {
                const UIWindowsOptionBox::Option* selected = box->GetSelectedOption();
                // The box may have no selection for a moment, so the pointer is tested before its
                // value is read.
                return selected && selected->value == others.back();
            });
            if (storesAsIs) {
                OnGui([&] {
                    box->SelectByValue(others.front());
                    window->OnCommand(box, row.command);
                });
                EXPECT_EQ(store->GetInt(row.setting), others.front());
                expectStored(row.setting, others.front());
            }
            break;
        }
        case ControlKind::Slider: {
            auto* slider = Control<UIWindowsSlider>(row.command);
            ASSERT_NE(slider, nullptr);
            const SettingRange* range = FindSettingRange(row.setting);
            ASSERT_NE(range, nullptr);
            int min = 0;
            int max = 0;
            OnGui([&] {
                min = slider->min;
                max = slider->max;
            });
            // The ends of the slider must be the setting's own range. If one were changed without
            // the other, the user could choose values outside the range or miss some inside it.
            EXPECT_EQ(min, range->low);
            EXPECT_EQ(max, range->high);
            // Two different values inside the range, one set through the store and one through the
            // slider. For a range of 0 to 75 they are 25 and 50, so the second is a real change
            // after the first.
            const int third = min + (max - min) / 3;
            store->SetInt(row.setting, third);
            waitShown([&] { return slider->GetValue() == third; });
            if (storesAsIs) {
                const int twoThirds = max - (max - min) / 3;
                OnGui([&] { slider->SetValue(twoThirds); });
                EXPECT_EQ(store->GetInt(row.setting), twoThirds);
                expectStored(row.setting, twoThirds);
            }
            break;
        }
        case ControlKind::ShortcutBox: {
            auto* box = Control<UIWindowsCustomOptionBox>(row.command);
            ASSERT_NE(box, nullptr);
            // Gives each shortcut row a key of its own, counted from the pause shortcut's id: F2
            // for that row, F3 for the id after it. No two rows then hold the same key, and the
            // box must show the key's name.
            const int key = VK_F2 + (row.setting - ShortcutKeycodePause);
            store->SetInt(row.setting, key);
            waitShown([&] { return box->valueText == ShortcutKeyName(key).GetText(); });
            break;
        }
        case ControlKind::ColourBox:
        case ControlKind::ImageBox: break;
        }
    }
}

TEST_F(ConfigWindowTest, ASliderDragWritesTheRegistryOnReleaseAndNeverLosesTheLastValue) {
    window->Show(ShowDefaultMode);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window->hwnd); }));
    Command(ConfigWindow::TabMouse, [] { return nullptr; });
    auto* slider = Control<UIWindowsSlider>(ConfigWindow::SmoothingSlider);
    // The thumb's rectangle is needed to aim the press. Until it has a width, the middle computed
    // from it would not lie on the thumb.
    ASSERT_TRUE(WaitUntil([&] {
        Rect<int> thumb;
        OnGui([&] { thumb = slider->thumbRect; });
        return thumb.right > thumb.left;
    }));
    // Time now moves only where the test advances it, so all the steps of the drag fall into one
    // moment however slow the machine is.
    ScopedTestClock clock;
    int trackStart = 0;
    int trackEnd = 0;
    OnGui([&] {
        const Rect<int>& thumb = slider->thumbRect;
        trackStart = slider->trackStart;
        trackEnd = slider->trackEnd;
        slider->OnLButtonDown({(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2});
    });
    int y = 0;
    OnGui([&] { y = (slider->thumbRect.top + slider->thumbRect.bottom) / 2; });
    // Many small steps within one moment: the store follows each, the registry does not.
    for (int x = trackStart; x <= trackEnd; x += (trackEnd - trackStart) / 20)
        OnGui([&] { slider->OnMouseMove({x, y}); });
    // The step is a whole number of pixels rounded down, so the loop can stop short of the end: a
    // track of 215 px is walked in steps of 10 and left at 210. That is why this asks for more
    // than 60, and the exact 75 follows after the move to the end.
    EXPECT_GT(store->GetInt(MouseMoveSmoothing), 60);
    OnGui([&] { slider->OnMouseMove({trackEnd, y}); });
    EXPECT_EQ(store->GetInt(MouseMoveSmoothing), 75);
    // A value that is missing altogether also passes, since it is read as 0xFFFF. What must not be
    // there yet is the final 75.
    EXPECT_NE(Stored(L"MouseMoveSmoothing").value_or(0xFFFF), 75u) << "every step of the drag was written";
    // Time passes before the button is released, and the release itself must then leave the last
    // value of the drag in the registry.
    clock.Advance(300);
    OnGui([&] { slider->OnLButtonUp({trackEnd, y}); });
    EXPECT_EQ(Stored(L"MouseMoveSmoothing"), 75u);

    // A drag that loses the mouse without a release is written when the window hides.
    OnGui([&] {
        slider->OnLButtonDown({(slider->thumbRect.left + slider->thumbRect.right) / 2, y});
        slider->OnMouseMove({trackStart, y});
        slider->OnCaptureLost();
    });
    // The store already has the new value although no release came. Hiding the window has to bring
    // the registry level with it; a stored 0 is expected rather than a missing value, which shows
    // that 0 is not this setting's default.
    EXPECT_EQ(store->GetInt(MouseMoveSmoothing), 0);
    window->Hide();
    EXPECT_TRUE(WaitUntil([&] { return Stored(L"MouseMoveSmoothing") == 0u; }));
}

TEST_F(ConfigWindowTest, LockingTurnsOffTheStartupCalibrationAndLocksEveryControlButHideAndClose) {
    store->SetBool(StartupCalibration, 1);
    Command(ConfigWindow::LockButton, [&] { return window->lockButton; });
    EXPECT_TRUE(store->GetBool(ConfigLocked));
    EXPECT_FALSE(store->GetBool(StartupCalibration));
    // A missing value is read as 1 and fails, so the switched-off calibration must really be
    // written as 0.
    EXPECT_EQ(TestRegistryKey::GetDword(ProfileKey(L"default"), L"StartupCalibration").value_or(1), 0u);
    // The controls take over the lock some time after the setting has changed, so one of them is
    // awaited before the others are examined.
    ASSERT_TRUE(WaitUntil([&] {
        bool locked = false;
        OnGui([&] { locked = window->FindChild<UIWindowsCheckbox>(ConfigWindow::OffScreenBox)->locked; });
        return locked;
    }));
    OnGui([&] {
        // A locked window refuses the gaze on its controls, while closing and hiding stay open to
        // it; otherwise a user of the eyes alone could not get the window out of the way. The lock
        // button refuses the gaze too.
        EXPECT_TRUE(window->FindChild<UIWindowsSlider>(ConfigWindow::DwellDurationSlider)->IsGazeBlocked());
        EXPECT_FALSE(window->FindChild<UIWindowsButton>(ConfigWindow::CloseWindow)->IsGazeBlocked());
        EXPECT_FALSE(window->FindChild<UIWindowsButton>(ConfigWindow::HideButton)->IsGazeBlocked());
        EXPECT_TRUE(window->lockButton->IsGazeBlocked());
    });

    // The same command unlocks. The start-up calibration that locking switched off is not
    // remembered, so it stays off.
    Command(ConfigWindow::LockButton, [&] { return window->lockButton; });
    EXPECT_FALSE(store->GetBool(ConfigLocked));
    EXPECT_FALSE(store->GetBool(StartupCalibration)) << "unlocking turned it back on";
}

// ---- Showing and closing ----

TEST_F(ConfigWindowTest, ClosingWarnsOnceWhenNoWayOfReachingTheProgramByGazeIsLeft) {
    // Both ways of calling the program by gaze are set on first, so that switching them off below
    // is a change made in this showing of the window.
    store->SetInt(AccessButton, 1);
    store->SetBool(OffScreenActivation, 1);
    window->Show(ShowDefaultMode);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window->hwnd); }));
    Choose(ConfigWindow::AccessButtonBox, 0);
    Command(ConfigWindow::OffScreenBox,
            [&] { return window->FindChild<UIWindowsCheckbox>(ConfigWindow::OffScreenBox); });
    // Confirms that the command flipped the setting from 1 to 0. With one of the two ways left on,
    // no warning would be due and the rest of the test would mean nothing.
    ASSERT_EQ(store->GetInt(OffScreenActivation), 0);

    Command(ConfigWindow::CloseWindow, [] { return nullptr; });
    ASSERT_NE(Modal<UIWindowsMessageBox>(), nullptr) << "no warning";
    Answer(false);  // stays open
    EXPECT_TRUE(IsWindowVisible(window->hwnd));
    // The warning has been given for these settings, so closing again goes straight through; the
    // next part shows what brings the warning back.
    Command(ConfigWindow::CloseWindow, [] { return nullptr; });  // no second warning
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(window->hwnd); }));
    EXPECT_EQ(windows.Calls().size(), 0u) << "the mode bar was not visible before";

    window->Show(ShowDefaultMode);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window->hwnd); }));
    // The box is reported without a new selection. Touching an access setting is enough to make
    // the warning due again, even though its value stays 0.
    Command(ConfigWindow::AccessButtonBox,
            [&] { return window->FindChild<UIWindowsOptionBox>(ConfigWindow::AccessButtonBox); });
    Command(ConfigWindow::CloseWindow, [] { return nullptr; });
    ASSERT_NE(Modal<UIWindowsMessageBox>(), nullptr) << "no warning after touching the access settings again";
    Answer(true);  // closes
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(window->hwnd); }));
}

// After the answered access warning the closing goes on: a profile with the start-up calibration
// switched to in this showing still opens the wizard.
TEST_F(ConfigWindowTest, ClosingAfterTheAnsweredAccessWarningStillOpensTheWizardOfTheNewProfile) {
    ASSERT_NO_FATAL_FAILURE(SwitchToKidsWithStartupCalibrationInAShowing());
    ASSERT_EQ(store->GetString(CurrentUserProfile), StringW(L"Kids"));
    // Kids is the current profile by now, so both changes are made there. Together they leave no
    // way in by gaze and make the access warning due.
    store->SetBool(OffScreenActivation, 0);
    Choose(ConfigWindow::AccessButtonBox, 0);

    Command(ConfigWindow::CloseWindow, [] { return nullptr; });
    ASSERT_NE(Modal<UIWindowsMessageBox>(), nullptr) << "no warning";
    Answer(true);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(window->hwnd); }));
    // Exactly one call is expected: the warning in between must neither swallow the opening of the
    // wizard nor cause it twice.
    EXPECT_EQ(windows.Calls(), (std::vector<std::string>{"wizard"}));
}

// A change notice whose refresh could not be queued (the window gone) stops no later refresh.
TEST_F(ConfigWindowTest, ARefreshThatCouldNotBeQueuedStopsNoLaterRefresh) {
    window->Close();
    // Runs while there is no window to queue the refresh to. If the notice left a mark that a
    // refresh is pending, each later notice would take it as already under way, and the control
    // checked below would never move.
    window->OnSettingsChanged();
    window->Start();
    store->SetInt(MouseDwellSize, 41);  // from another thread, as the mode bar does
    EXPECT_TRUE(WaitUntil([&] {
        int shown = 0;
        OnGui([&] { shown = window->FindChild<UIWindowsSlider>(ConfigWindow::DwellSizeSlider)->GetValue(); });
        return shown == 41;
    })) << "the settings window no longer follows the settings";
}

// ---- Profiles ----

TEST_F(ConfigWindowTest, ProfilesAreMadeSwitchedAndDeletedEachWithItsOwnSettingsAcrossARestart) {
    // The three profiles of this test get 700, 1200 and 1800, so a value taken from the wrong
    // profile shows at once.
    store->SetInt(MouseDwellDuration, 700);
    store->Save(true, true);
    // The blanks around the name are cut off: the profile, its registry key and the saved
    // calibration all carry "Kids".
    OnGui([&] { window->CreateProfileNamed(StringW(L"  Kids ")); });
    EXPECT_EQ(store->GetString(CurrentUserProfile), StringW(L"Kids"));
    EXPECT_EQ(ProfileNames(), (std::vector<std::wstring>{L"default", L"Kids"}));
    EXPECT_EQ(Stored(L"MouseDwellDuration", L"Kids"), 700u) << "a new profile starts as a copy of the current one";
    // Making a profile saves the calibration under a name built from the profile's, so that a
    // later switch to it has something to load.
    EXPECT_EQ(api->Calls(), (std::vector<std::string>{"save Tessivo_Kids"}));
    store->SetInt(MouseDwellDuration, 1200);
    store->Save(false, true);

    // Office through the input box, as a person types it.
    Command(ConfigWindow::NewProfile, [] { return nullptr; });
    auto* input = Modal<UIWindowsInputBox>();
    ASSERT_NE(input, nullptr);
    OnGui([&] {
        // The characters go to the window, not to the box, and have to reach the open input box
        // from there, as typed ones do.
        for (const wchar_t* c = L"Office"; *c; ++c)
            window->OnChar(*c);
        // The second button accepts the typed name.
        input->OnCommand(nullptr, UIWindowsInputBox::kSecondButtonId);
    });
    store->SetInt(MouseDwellDuration, 1800);
    store->Save(false, true);

    // The header lists them in stored order, the default one under its label, and the current one chosen.
    ASSERT_TRUE(WaitUntil([&] {
        const UIWindowsOptionBox::Option* selected = nullptr;
        size_t count = 0;
        OnGui([&] {
            selected = window->profileBox->GetSelectedOption();
            count = window->profileBox->options.size();
        });
        return count == 3 && selected && selected->text.GetText() == StringW(L"Office");
    }));
    OnGui([&] {
        const auto& options = window->profileBox->options;
        // The option's value is the profile's position in the list, with the default profile at 0.
        // Its text is a translated label, so code that needs the profile goes by the value.
        EXPECT_EQ(options[0].value, 0);
        EXPECT_EQ(options[0].text.GetText(), LocalizedText(1166).GetText());
        EXPECT_EQ(options[1].value, 1);
        EXPECT_EQ(options[1].text.GetText(), StringW(L"Kids"));
    });

    // Empties the log, so that what follows must come from the switch alone.
    api->Clear();
    OnGui([&] {
        window->profileBox->SelectByText(StringW(L"Kids"));
        window->OnCommand(window->profileBox, ConfigWindow::ProfileSelector);
    });
    EXPECT_EQ(store->GetString(CurrentUserProfile), StringW(L"Kids"));
    EXPECT_EQ(store->GetInt(MouseDwellDuration), 1200) << "the profile's own dwell time takes effect at once";
    // Switching loads the new profile's calibration and saves nothing, so the calibration of the
    // profile being left is not overwritten.
    EXPECT_EQ(api->Calls(), (std::vector<std::string>{"load Tessivo_Kids"}));
    // The name of the current profile is kept beside the profiles, in the product key, because the
    // next start must read it before it can know which profile to load.
    EXPECT_EQ(TestRegistryKey::GetText(kProductKey, L"CurrentUserProfile").value_or(L""), L"Kids");

    // Choosing the current profile again does nothing.
    api->Clear();
    // The box still stands on Kids, which is current already. A load here would disturb the
    // running calibration for nothing.
    OnGui([&] { window->OnCommand(window->profileBox, ConfigWindow::ProfileSelector); });
    EXPECT_TRUE(api->Calls().empty());

    Restart();
    EXPECT_EQ(store->GetString(CurrentUserProfile), StringW(L"Kids"));
    EXPECT_EQ(store->GetInt(MouseDwellDuration), 1200);
    Choose(ConfigWindow::ProfileSelector, 0);
    EXPECT_EQ(store->GetString(CurrentUserProfile), StringW(L"default"));
    EXPECT_EQ(store->GetInt(MouseDwellDuration), 700);

    // Delete Office through the list and its confirmation.
    Command(ConfigWindow::DeleteProfile, [] { return nullptr; });
    auto* list = Modal<UIWindowsList>();
    ASSERT_NE(list, nullptr);
    std::vector<StringW> offered;
    OnGui([&] {
        for (const UIWindowsList::Item& item : list->items)
            offered.push_back(item.text);
    });
    // With the default profile current, the other two are offered in stored order, which makes the
    // second item Office.
    EXPECT_EQ(offered, (std::vector<StringW>{StringW(L"Kids"), StringW(L"Office")})) << "the current one is offered";
    OnGui([&] { list->items[1].button->Activate(); });
    // Picking in the list only asks; the profile goes when the message box is answered with its
    // second button.
    Answer(true);
    EXPECT_EQ(ProfileNames(), (std::vector<std::wstring>{L"default", L"Kids"}));
    EXPECT_FALSE(TestRegistryKey::KeyExists(ProfileKey(L"Office")));
    // A further start shows that Office is gone from the registry as well and does not come back
    // from there.
    Restart();
    EXPECT_EQ(ProfileNames(), (std::vector<std::wstring>{L"default", L"Kids"}));
}

TEST_F(ConfigWindowTest, ProfileNamesThatAreTakenOrCannotBeKeyNamesAreRefusedWithANotice) {
    OnGui([&] { window->CreateProfileNamed(StringW(L"Kids")); });
    const std::vector<std::wstring> before = ProfileNames();
    // Registry key names ignore case, so "kids" would share the key of "Kids", and likewise
    // "DEFAULT" that of the default profile. A backslash separates keys, and a name of blanks is
    // empty once trimmed.
    for (const wchar_t* name : {L"kids", L"DEFAULT", L"Home\\Evil", L"   "}) {
        SCOPED_TRACE(NarrowName(StringW(name)));
        OnGui([&] { window->CreateProfileNamed(StringW(name)); });
        EXPECT_EQ(ProfileNames(), before);
        EXPECT_EQ(store->GetString(CurrentUserProfile), StringW(L"Kids"));
        // A name that is empty after trimming gets no notice; the profile list opens again
        // instead. The blank case comes last because it leaves that list open.
        const bool blank = StringW(name).Trim().length == 0;
        if (blank) {
            EXPECT_NE(Modal<UIWindowsList>(), nullptr) << "the profile list did not open again";
            continue;
        }
        // This name's own notice, not one left from the name before: each is answered in turn.
        auto* notice = Modal<UIWindowsMessageBox>();
        ASSERT_NE(notice, nullptr) << "no notice";
        OnGui([&] {
            EXPECT_NE(std::wstring(notice->text->GetText().GetText().CStr()).find(StringW(name).Trim().CStr()),
                      std::wstring::npos)
                << NarrowName(notice->text->GetText().GetText());
        });
        Answer(true);
        // Read, the notice asks for a name again.
        EXPECT_TRUE(WaitUntil([&] { return Modal<UIWindowsInputBox>() != nullptr; })) << "no new name asked for";
    }
    // Had "Home\Evil" been used as a key name, the registry would have made a key "Home" with
    // "Evil" inside it.
    EXPECT_FALSE(TestRegistryKey::KeyExists(ProfileKey(L"Home")));
}

TEST_F(ConfigWindowTest, DeletingAProfileThatReadsLikeTheDefaultLabelKeepsTheDefaultProfile) {
    // In German the default profile is listed as "Standard", which is also a fine name of its own.
    ResourceStrings::Instance()->SetLanguage(2);
    const StringW label = LocalizedText(1166).GetText();
    ASSERT_EQ(label, StringW(L"Standard"));
    store->Save(false, true);  // the default profile's key
    OnGui([&] { window->CreateProfileNamed(label); });
    OnGui([&] { window->CreateProfileNamed(StringW(L"Kids")); });
    // Kids was made last and is the current profile. The list for deletion will therefore hold the
    // default profile and the one named like its label, two entries with the same text.
    ASSERT_EQ(ProfileNames(), (std::vector<std::wstring>{L"default", label.CStr(), L"Kids"}));

    Command(ConfigWindow::DeleteProfile, [] { return nullptr; });
    auto* list = Modal<UIWindowsList>();
    ASSERT_NE(list, nullptr);
    OnGui([&] { list->items[1].button->Activate(); });  // the profile named like the label
    Answer(true);
    EXPECT_EQ(ProfileNames(), (std::vector<std::wstring>{L"default", L"Kids"}));
    // A deletion that went by the shown text could have hit the first of the two equal entries,
    // which is the default profile.
    EXPECT_TRUE(TestRegistryKey::KeyExists(ProfileKey(L"default")));

    Command(ConfigWindow::DeleteProfile, [] { return nullptr; });
    list = Modal<UIWindowsList>();
    ASSERT_NE(list, nullptr);
    OnGui([&] { list->items[0].button->Activate(); });  // the default profile, under its label
    Answer(true);
    // The default profile can be deleted like any other while a different one is current, and its
    // registry key goes with it.
    EXPECT_EQ(ProfileNames(), (std::vector<std::wstring>{L"Kids"}));
    EXPECT_FALSE(TestRegistryKey::KeyExists(ProfileKey(L"default")));

    // Kids is the only profile left, so instead of a list there is a message, and nothing is open
    // to pick from.
    Command(ConfigWindow::DeleteProfile, [] { return nullptr; });
    EXPECT_NE(Modal<UIWindowsMessageBox>(), nullptr) << "the last profile was offered for deletion";
}

TEST_F(ConfigWindowTest, AProfileNameNeverReachesTheFeedbackServer) {
    WebServer server;
    ASSERT_TRUE(server.Start());
    server.CheckUsageUploads(true);
    FeedbackUploader uploader({.host = L"127.0.0.1", .port = server.Port()});
    // Made after the server and the uploader it reports to, so it is destroyed before them. The
    // fixed clock puts all records into the same second, which keeps the size of each record
    // predictable.
    UsageDataFeedbackCollector recorder({.store = store,
                                         .uploader = &uploader,
                                         .clock = [] { return int64_t{1700000000}; },
                                         .serialNumber = [] { return StringW(L"QV-4711"); }});
    // A word that nothing else in the records would contain, so finding it means that the
    // profile's name was sent. The expected form is one star for each character, here eleven.
    const std::string marker = "Zebraquartz";
    const std::string stars(marker.size(), '*');

    OnGui([&] { window->CreateProfileNamed(StringW(L"Zebraquartz")); });
    // The popup is built from the box's options, so both profiles must be listed before one can be
    // picked.
    ASSERT_TRUE(WaitUntil([&] {
        size_t count = 0;
        OnGui([&] { count = window->profileBox->options.size(); });
        return count == 2;
    }));
    // Picked in the profile box's popup, by mouse and by gaze, then deleted through its list.
    auto pickInPopup = [&](const StringW& text, bool byGaze) {
        // Activating the box opens its popup as the window's modal list. The items are then
        // pressed by gaze or by mouse, because the two are recorded differently.
        OnGui([&] { window->profileBox->Activate(); });
        auto* list = Modal<UIWindowsList>();
        ASSERT_NE(list, nullptr);
        OnGui([&] {
            for (const UIWindowsList::Item& item : list->items) {
                if (item.text == text)
                    byGaze ? item.button->GazeActivate() : item.button->Activate();
            }
        });
    };
    pickInPopup(LocalizedText(1166).GetText(), false);
    ASSERT_EQ(store->GetString(CurrentUserProfile), StringW(L"default"));
    pickInPopup(StringW(L"Zebraquartz"), true);
    ASSERT_EQ(store->GetString(CurrentUserProfile), StringW(L"Zebraquartz"));
    // Makes the default profile current again; this leaves the marked profile as the one entry
    // offered for deletion, so item 0 is the right one.
    pickInPopup(LocalizedText(1166).GetText(), false);
    Command(ConfigWindow::DeleteProfile, [] { return nullptr; });
    auto* list = Modal<UIWindowsList>();
    ASSERT_NE(list, nullptr);
    OnGui([&] { list->items[0].button->Activate(); });
    Answer(true);
    ASSERT_EQ(ProfileNames(), (std::vector<std::wstring>{L"default"}));

    // Past the threshold the batch goes to the server, which inflates it.
    const uint32_t missing = UsageDataFeedbackCollector::kFlushThreshold + 1 - recorder.PendingRecords().length;
    // Brings the batch to one byte past the threshold. Were the threshold 100 with 30 bytes
    // pending, 71 records would be added to reach 101.
    for (uint32_t i = 0; i < missing; ++i)
        recorder.RecordOnBattery();  // one byte each, all in the same second
    ASSERT_TRUE(server.WaitForRequests(1, 10000));
    const std::vector<WebServer::Upload> uploads = server.Uploads();
    // A single upload is required, because everything below looks only into the first one.
    ASSERT_EQ(uploads.size(), 1u);
    // Must hold before the search for the name: in data that is still compressed the name would
    // not be found even if it were there.
    ASSERT_TRUE(uploads[0].inflated);
    EXPECT_EQ(uploads[0].records.find(marker), std::string::npos) << "the profile's name left the machine";
    const std::vector<std::string> records = UsageStreamReader(uploads[0].records).Records();
    std::string popupTitle;
    // The title is read from the box rather than written out here, so the expected record follows
    // the text in use. It belongs to the control and is read on the window's thread.
    OnGui([&] { popupTitle = NarrowName(window->profileBox->popupTitle.GetText()); });
    const std::string deletionTitle = NarrowName(LocalizedText(1141).GetText());
    for (const std::string& expected :
         {"button by gaze: " + stars, "list by gaze: " + popupTitle + ", " + stars, "button by mouse: " + stars,
          "list by mouse: " + deletionTitle + ", " + stars}) {
        // The profile was chosen twice: by gaze in the popup, which gives the first two records,
        // and by mouse for deletion, which gives the other two. Each must appear exactly once, so
        // the picks of the default profile may add nothing to them.
        EXPECT_EQ(std::count(records.begin(), records.end(), expected), 1)
            << expected << ": the choice is recorded by the name's length";
    }
}

// The labels the profile popup lists, read in the same call that opened it.
std::vector<StringW> ItemTexts(UIWindowsList* list) {
    // A null list gives an empty result, so a test whose list did not open fails in its comparison
    // instead of crashing.
    std::vector<StringW> texts;
    if (list) {
        for (const UIWindowsList::Item& item : list->items)
            texts.push_back(item.text);
    }
    return texts;
}

TEST_F(ConfigWindowTest, TheDefaultProfileStaysReachableBesideAProfileNamedLikeItsLabel) {
    ResourceStrings::Instance()->SetLanguage(2);
    const StringW label = LocalizedText(1166).GetText();
    ASSERT_EQ(label, StringW(L"Standard"));
    OnGui([&] { window->CreateProfileNamed(label); });
    ASSERT_EQ(store->GetString(CurrentUserProfile), label);

    // Chosen in the popup: the first item is the default profile, the second the one named like it.
    const std::pair<size_t, const wchar_t*> choices[] = {{0, L"default"}, {1, L"Standard"}, {0, L"default"}};
    // The profile named like the label is current at the start, so each of the three choices is a
    // real switch.
    for (const auto& choice : choices) {
        const size_t item = choice.first;
        const wchar_t* profile = choice.second;
        SCOPED_TRACE(item);
        OnGui([&] { window->profileBox->Activate(); });
        auto* list = Modal<UIWindowsList>();
        ASSERT_NE(list, nullptr);
        OnGui([&] {
            ASSERT_EQ(list->items.size(), 2u);
            list->items[item].button->Activate();
        });
        EXPECT_EQ(store->GetString(CurrentUserProfile), StringW(profile));
        OnGui([&] {
            const UIWindowsOptionBox::Option* selected = window->profileBox->GetSelectedOption();
            ASSERT_NE(selected, nullptr);
            // Both options carry the same text, so only the value tells which one is selected: it
            // must be 0 exactly when the first item was picked.
            EXPECT_EQ(selected->value == 0, item == 0);
        });
    }
}

TEST_F(ConfigWindowTest, TheReopenedProfileListShowsTheProfileJustMadeOrDeleted) {
    const StringW label = LocalizedText(1166).GetText();
    std::vector<StringW> listed;
    // The list is read in the same call that made the profile. A second call would leave the
    // window time for a later refresh, which could hide that the list opened with old contents.
    OnGui([&] {
        window->CreateProfileNamed(StringW(L"Kids"));
        listed = ItemTexts(dynamic_cast<UIWindowsList*>(window->modalElement));
    });
    EXPECT_EQ(listed, (std::vector<StringW>{label, StringW(L"Kids")}));

    // The current profile is not offered for deletion, so Kids has to be left first.
    Choose(ConfigWindow::ProfileSelector, 0);
    Command(ConfigWindow::DeleteProfile, [] { return nullptr; });
    auto* list = Modal<UIWindowsList>();
    ASSERT_NE(list, nullptr);
    OnGui([&] { list->items[0].button->Activate(); });  // Kids
    // Does by hand what Answer does, because the reopened list must be read before the window's
    // thread gets to do anything else.
    OnGui([&] {
        auto* box = dynamic_cast<UIWindowsMessageBox*>(window->modalElement);
        ASSERT_NE(box, nullptr);
        box->secondButton->Activate();
        listed = ItemTexts(dynamic_cast<UIWindowsList*>(window->modalElement));
    });
    EXPECT_EQ(listed, (std::vector<StringW>{label}));
}

TEST_F(ConfigWindowTest, ClosingAfterSwitchingToAProfileWithStartupCalibrationOpensTheWizard) {
    ASSERT_NO_FATAL_FAILURE(SwitchToKidsWithStartupCalibrationInAShowing());
    // No access warning is due here, so this one command closes the window and, because the
    // current profile differs from the one the showing began with, opens the wizard.
    Command(ConfigWindow::CloseWindow, [] { return nullptr; });
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(window->hwnd); }));
    EXPECT_EQ(windows.Calls(), (std::vector<std::string>{"wizard"}));
}

// ---- Shortcuts ----

TEST(ShortcutKeyNames, NameEveryKindOfKey) {
    // This test has no fixture, so it sets the language its expected names are in.
    ResourceStrings::Instance()->SetLanguage(1);
    // Covers each range of codes at its ends, such as F1 at 0x70 and F12 at 0x7B. A code without a
    // name falls back to its decimal number: 0xBA gives 186, and 0x7C, just past F12, gives 124.
    // Code 0 means that no key is set and has a translated text.
    const std::pair<int, StringW> cases[] = {
        {0, LocalizedText(1167).GetText()},
        {0x1B, StringW(L"escape")},
        {0x20, StringW(L"space")},
        {0x22, StringW(L"page down")},
        {0x6B, StringW(L"num +")},
        {0xBD, StringW(L"-")},
        {0x90, StringW(L"numlock")},
        {0x70, StringW(L"F1")},
        {0x74, StringW(L"F5")},
        {0x7B, StringW(L"F12")},
        {0x60, StringW(L"num 0")},
        {0x67, StringW(L"num 7")},
        {0x41, StringW(L"A")},
        {0x5A, StringW(L"Z")},
        {0x30, StringW(L"0")},
        {0xBA, StringW(L"186")},
        {0x7C, StringW(L"124")},
    };
    for (const auto& [key, name] : cases)
        EXPECT_EQ(ShortcutKeyName(key).GetText(), name) << key;
}

TEST_F(ConfigWindowTest, ARecordedKeyIsStoredUnlessAnotherShortcutHasIt) {
    // Opens the recorder through the shortcut's box and gives it one key. Key 0 stands for the
    // button that clears the shortcut.
    auto record = [&](int box, int key) {
        Command(box, [&] { return window->FindChild<UIWindowsCustomOptionBox>(box); });
        auto* recorder = Modal<UIWindowsRecordKeyShortcutWindow>();
        ASSERT_NE(recorder, nullptr);
        OnGui([&] {
            if (key == 0)
                recorder->OnCommand(nullptr, UIWindowsRecordKeyShortcutWindow::kClearCommand);
            else
                recorder->OnKeyDown(key, false);
        });
    };
    auto shown = [&](int box) {
        StringW text;
        OnGui([&] { text = window->FindChild<UIWindowsCustomOptionBox>(box)->valueText; });
        return text;
    };

    // Box 137 sets the pause key and box 144 the activation key, as the settings checked after
    // each recording show.
    ASSERT_NO_FATAL_FAILURE(record(137, VK_F5));
    EXPECT_EQ(store->GetInt(ShortcutKeycodePause), 0x74);
    EXPECT_EQ(Stored(L"ShortcutKeycodePause"), 0x74u);
    EXPECT_TRUE(WaitUntil([&] { return shown(137) == StringW(L"F5"); }));

    // The switch key may not be the pause key too.
    const int activateBefore = store->GetInt(ShortcutKeycodeActivate);
    ASSERT_NO_FATAL_FAILURE(record(144, VK_F5));
    EXPECT_EQ(store->GetInt(ShortcutKeycodeActivate), activateBefore);
    // A key that another shortcut has is refused with a notice, and the shortcut keeps the key it
    // had.
    EXPECT_NE(Modal<UIWindowsMessageBox>(), nullptr) << "no notice";
    Answer(true);

    // The same key again for its own shortcut is no duplicate.
    ASSERT_NO_FATAL_FAILURE(record(137, VK_F5));
    EXPECT_EQ(Modal<UIWindowsMessageBox>(), nullptr);
    ASSERT_NO_FATAL_FAILURE(record(138, 'A'));
    EXPECT_TRUE(WaitUntil([&] { return shown(138) == StringW(L"A"); }));
    ASSERT_NO_FATAL_FAILURE(record(137, 0));
    // Clearing stores 0, which the box shows as the translated text for no key.
    EXPECT_EQ(store->GetInt(ShortcutKeycodePause), 0);
    EXPECT_TRUE(WaitUntil([&] { return shown(137) == LocalizedText(1167).GetText(); }));
}

// A switch user's switch presses the recorder's buttons instead of becoming the recorded key.
TEST_F(ConfigWindowTest, TheRecorderLetsTheSwitchKeyPassOnlyWhileTheSwitchMethodIsChosen) {
    const struct {
        int method;
        int passed;
    } cases[] = {{2, VK_F11}, {0, 0}, {1, 0}};
    // F11 belongs to the activation shortcut from here on. With any method but 2 it is then an
    // ordinary duplicate for the pause shortcut, so pressing it ends in the notice.
    store->SetInt(ShortcutKeycodeActivate, VK_F11);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        store->SetInt(ActivationMethod, c.method);
        Command(137, [&] { return window->FindChild<UIWindowsCustomOptionBox>(137); });
        auto* recorder = Modal<UIWindowsRecordKeyShortcutWindow>();
        ASSERT_NE(recorder, nullptr);
        OnGui([&] {
            EXPECT_EQ(recorder->passedKey, c.passed);
            recorder->OnKeyDown(VK_F11, false);
            // Only the address is compared: a recorder that took the key is closed and may not be
            // used any more. One that let the key pass is still open and is closed by the command
            // below, so the next case starts without a dialog.
            EXPECT_EQ(window->modalElement == recorder, c.passed != 0);
            if (c.passed != 0)
                recorder->OnCommand(nullptr, UIWindowsRecordKeyShortcutWindow::kCloseCommand);
        });
        // Holds for all three cases, though for different reasons: either the key was let through
        // or it was refused as taken.
        EXPECT_EQ(store->GetInt(ShortcutKeycodePause), 0) << "the switch key was recorded";
        if (c.passed == 0) {
            ASSERT_NE(Modal<UIWindowsMessageBox>(), nullptr) << "no notice of the key taken";
            Answer(true);
        }
    }
}

// The system's file dialog is offered only to a hand: a user of the eyes alone could neither pick
// nor cancel in it.
TEST_F(ConfigWindowTest, TheFileDialogOfThePointPictureOpensOnlyForAHand) {
    // Counts the requests and opens nothing, so the test cannot hang in a system dialog. The
    // counter lives in the test because the picture box takes over the dialog object; it is atomic
    // because the window's thread raises it while the test's thread reads it.
    class CountingDialog final : public ImageFileDialog {
    public:
        explicit CountingDialog(std::atomic<int>& asked) : asked_(asked) {}
        StringW Ask(HWND) override {
            ++asked_;
            return StringW();
        }

    private:
        std::atomic<int>& asked_;
    };
    std::atomic<int> asked{0};
    UIWindowsImageBox* picture = Control<UIWindowsImageBox>(ConfigWindow::PointImageBox);
    ASSERT_NE(picture, nullptr);
    OnGui([&] { picture->SetFileDialog(std::make_unique<CountingDialog>(asked)); });
    // Starts without a picture and with a type that needs none, so choosing type 3 is the moment
    // when a picture is missing.
    store->SetString(CalibrationPointImage, L"");
    store->SetInt(CalibrationPointType, 0);
    // The type chosen in the popup, by gaze or by mouse.
    auto chooseType = [&](int type, bool byGaze) {
        OnGui([&] {
            auto* box = window->FindChild<UIWindowsOptionBox>(ConfigWindow::PointTypeBox);
            box->Activate();
            auto* list = dynamic_cast<UIWindowsList*>(window->modalElement);
            ASSERT_NE(list, nullptr);
            // The item is found by its value, since its place and its text may change.
            for (const UIWindowsList::Item& item : list->items) {
                if (item.value != type)
                    continue;
                if (byGaze)
                    item.button->GazeActivate();
                else
                    item.button->Activate();
            }
        });
        EXPECT_EQ(store->GetInt(CalibrationPointType), type);
    };

    // The same choice that brings up the dialog for a hand must not do so for the gaze, and
    // neither may a dwell on the picture box afterwards.
    chooseType(3, true);
    OnGui([&] { picture->GazeActivate(); });
    EXPECT_EQ(asked.load(), 0) << "the gaze opened the dialog";
    OnGui([&] { EXPECT_FALSE(picture->HasControlFlag(ControlGazeEnabled)) << "a dwell on the box does nothing"; });

    // Goes back to a type without a picture, so that the second choice of type 3 is a change
    // again, this time by mouse.
    chooseType(0, false);
    chooseType(3, false);
    EXPECT_EQ(asked.load(), 1) << "a picture type without a picture asks for one at once";
    OnGui([&] { picture->Activate(); });
    EXPECT_EQ(asked.load(), 2);
}

// ---- Actions ----

TEST_F(ConfigWindowTest, ChoosingALanguageSwitchesTheWindowsTextsAtOnceForThisProfileOnly) {
    auto tabText = [&] {
        StringW text;
        OnGui([&] { text = window->FindChild<UIWindowsButton>(ConfigWindow::TabCalibration)->GetText().GetText(); });
        return text;
    };
    EXPECT_EQ(tabText(), StringW(L"Calibration"));
    Choose(ConfigWindow::LanguageBox, 2);
    // Checked without waiting: the texts must have been exchanged by the time the command returns.
    EXPECT_EQ(tabText(), StringW(L"Kalibrierung"));
    EXPECT_EQ(window->GetWindowTitle(), LocalizedText(1001).GetText());
    EXPECT_EQ(Stored(L"Language"), 2u);
    // The language belongs to the profile, so the value appears in the profile's key and the
    // product key has none.
    EXPECT_FALSE(TestRegistryKey::ValueExists(kProductKey, L"Language"));
    // A second change, now from a language other than the one the window started with.
    Choose(ConfigWindow::LanguageBox, 6);
    EXPECT_EQ(tabText(), StringW(L"Calibrage"));
}

TEST_F(ConfigWindowTest, TheCalibrationButtonAppliesAZeroPointCalibrationOrOpensTheWizard) {
    window->Show(ShowDefaultMode);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window->hwnd); }));
    store->SetInt(CalibrationMethod, 0);
    Command(ConfigWindow::CalibrateButton,
            [&] { return window->FindChild<UIWindowsButton>(ConfigWindow::CalibrateButton); });
    // Method 0 needs no points to look at, so it is applied on the spot and saved for the current
    // profile. The list is compared as a whole, which also fixes the order.
    EXPECT_EQ(api->Calls(), (std::vector<std::string>{"calibrate 0", "save Tessivo_default"}));
    auto* notice = Modal<UIWindowsMessageBox>();
    ASSERT_NE(notice, nullptr);
    // A running timer means that the notice also goes away by itself, for a user who cannot answer
    // it.
    OnGui([&] { EXPECT_NE(notice->autoCloseTimer, 0); });
    Answer(true);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(window->hwnd); }));
    EXPECT_EQ(windows.Calls(), (std::vector<std::string>{"show mode bar"}));

    window->Show(ShowDefaultMode);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window->hwnd); }));
    store->SetInt(CalibrationMethod, 5);
    Command(ConfigWindow::CalibrateButton,
            [&] { return window->FindChild<UIWindowsButton>(ConfigWindow::CalibrateButton); });
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(window->hwnd); }));
    // The log still holds the call of the first half, so only its last entry is compared.
    EXPECT_EQ(windows.Calls().back(), "wizard calibration");
}

TEST_F(ConfigWindowTest, ASecondaryScreenThatIsNotThereHandsThePrimaryScreenToTheTracker) {
    Choose(ConfigWindow::ActiveScreenBox, 1);
    // The choice itself is stored as made, even though the tracker is handed the primary screen.
    // This test needs a display with a single monitor, as screen 1 must be absent.
    EXPECT_EQ(store->GetInt(ActiveScreen), 1);
    const std::vector<std::string> calls = api->Calls();
    // The last entry is read below, which would be undefined on an empty list.
    ASSERT_FALSE(calls.empty());
    const ScreenInfo primary(true);
    EXPECT_EQ(calls.back(),
              "screen " + std::to_string(primary.bounds.left) + "," + std::to_string(primary.bounds.top) + " valid");
}

TEST_F(ConfigWindowTest, HelpOpensTheGuideBesideTheProgramAndTheAutorunBoxSwitchesTheStartupShortcut) {
    window->Show(ShowDefaultMode);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window->hwnd); }));
    // A lambda without captures can write only to a variable of static duration. It is cleared
    // because it keeps its value when the test is repeated in one process.
    static std::wstring opened;
    opened.clear();
    UserGuide::opener = [](const std::wstring& path) { opened = path; };
    Command(ConfigWindow::HelpButton, [&] { return window->FindChild<UIWindowsButton>(ConfigWindow::HelpButton); });
    // Reset right after the command, so that no later opening of the guide lands in this test's
    // function.
    UserGuide::opener = nullptr;
    EXPECT_EQ(opened, ProgramFolder() + L"Docs\\Quarvel Tessivo Play User Guide.chm");
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(window->hwnd); })) << "the guide is not hidden behind it";

    const bool before = AutorunShortcut::IsEnabled();
    // The shortcut on the machine is really switched. Going through the opposite state and then
    // the original one leaves it as it was found.
    for (bool expected : {!before, before}) {
        OnGui([&] { window->FindChild<UIWindowsCheckbox>(ConfigWindow::AutorunBox)->Activate(); });
        EXPECT_EQ(AutorunShortcut::IsEnabled(), expected);
        // Starts with the wrong answer, so the check passes only if the box was actually read.
        bool checked = !expected;
        OnGui([&] { checked = window->FindChild<UIWindowsCheckbox>(ConfigWindow::AutorunBox)->IsChecked(); });
        EXPECT_EQ(checked, expected);
    }
}

TEST_F(ConfigWindowTest, AnOfferedUpdateIsShownAndInstallingItEndsTheProgramToInstallAsItEnds) {
    OfferedUpdate offered;
    // The offer has to be prepared before the restart, because the window picks the updater up
    // while it is being made.
    ASSERT_TRUE(offered.Prepare());
    Restart();  // the window follows the updater handed over from its making
    window->Show(ShowDefaultMode);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window->hwnd); }));
    auto* updateButton = Control<UIWindowsButton>(ConfigWindow::UpdateButton);
    ASSERT_NE(updateButton, nullptr);
    // Begins as true and must be read as false: before the updater has started, neither the button
    // nor the box of the update may be shown.
    bool shown = true;
    OnGui([&] { shown = updateButton->IsShown() || window->updateBox->IsShown(); });
    EXPECT_FALSE(shown) << "an update shown before one was offered";

    offered.Update().Start();
    ASSERT_TRUE(WaitUntil(
        [&] {
            OnGui([&] { shown = updateButton->IsShown() && window->updateBox->IsShown(); });
            return shown;
        },
        20000));
    OnGui([&] {
        EXPECT_EQ(std::wstring(window->updateVersionText->GetText().GetText().CStr()), L"1.9.5.0");
        EXPECT_EQ(std::wstring(window->updateDescriptionText->GetText().GetText().CStr()), L"Newer");
    });
    auto install = [&] { return window->FindChild<UIWindowsButton>(ConfigWindow::InstallUpdate); };

    // Declined: the program goes on and installs nothing.
    Command(ConfigWindow::InstallUpdate, install);
    // The first button declines. The second look at the updater matters as much as the closed
    // dialog: nothing may be marked for installing at exit.
    Answer(false);
    EXPECT_EQ(Modal<UIWindowsMessageBox>(), nullptr);
    EXPECT_FALSE(offered.Update().InstallAtExit());
    EXPECT_TRUE(windows.Calls().empty());

    // Accepted: a notice says the program ends to install; once it is read, the program ends.
    Command(ConfigWindow::InstallUpdate, install);
    Answer(true);
    ASSERT_NE(Modal<UIWindowsMessageBox>(), nullptr) << "no notice before the program ends";
    // Accepting the question alone does not commit yet. The mark is set when the notice that
    // follows has been read, together with the request to quit.
    EXPECT_FALSE(offered.Update().InstallAtExit());
    Answer(true);  // its only button
    // The request is awaited in the log of the other windows, since ending the program is asked of
    // them and not done by the settings window.
    EXPECT_TRUE(windows.WaitFor("quit", test_events::kWait));
    EXPECT_TRUE(offered.Update().InstallAtExit());
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(window->hwnd); }));
    StopProgram();  // the window stops following the updater before the updater goes
}

TEST_F(ConfigWindowTest, HighPerformanceModeChangesOnlyAfterConfirmationAndNeverByGaze) {
    auto* box = Control<UIWindowsCheckbox>(ConfigWindow::HighPerformanceBox);
    const bool before = store->GetBool(HighPerformanceMode);
    // The command only asks. Declining with the first button must leave the setting as it was.
    Command(ConfigWindow::HighPerformanceBox, [&] { return box; });
    Answer(false);
    EXPECT_EQ(store->GetBool(HighPerformanceMode), before);

    // By gaze a message box opens as well, but it is no question: even its second button changes
    // nothing.
    OnGui([&] { window->OnGazeCommand(box, ConfigWindow::HighPerformanceBox); });
    EXPECT_NE(Modal<UIWindowsMessageBox>(), nullptr);
    Answer(true);
    EXPECT_EQ(store->GetBool(HighPerformanceMode), before);

    Command(ConfigWindow::HighPerformanceBox, [&] { return box; });
    Answer(true);
    EXPECT_NE(store->GetBool(HighPerformanceMode), before);
    // This setting is global, so it is looked for in the product key. A missing value is read as
    // 2, which matches neither outcome.
    EXPECT_EQ(TestRegistryKey::GetDword(kProductKey, L"HighPerformanceMode").value_or(2), before ? 0u : 1u);
    EXPECT_TRUE(WaitUntil([&] {
        bool checked = before;
        OnGui([&] { checked = box->IsChecked(); });
        return checked != before;
    }));
}

// ---- Placement ----

TEST_F(ConfigWindowTest, TheKeptPlacementIsBroughtBackOntoTheScreen) {
    const Rect<int> screen = ScreenInfo(true).bounds;
    struct Case {
        const wchar_t* kept;
        bool applied;
        int x, y, w, h;
    };
    // The text holds left, top, width and height. On a screen 1920 px wide, a window kept at 1500
    // with width 960 would end at 2459, so its left edge is moved to 1919 + 1 - 960 = 960.
    // Negative places are moved to 0, and a text with fewer than four numbers is not applied at
    // all.
    const Case cases[] = {
        {L"100;50;960;760", true, 100, 50, 960, 760},
        {L"1500;50;960;760", true, screen.right + 1 - 960, 50, 960, 760},  // past the right edge
        {L"-300;-20;960;760", true, 0, 0, 960, 760},
        {L"100;50", false, 0, 0, 0, 0},
        {L"", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NarrowName(StringW(c.kept)));
        store->SetString(WindowSetupCONFIG, c.kept);
        Vector2<int> beforePos;
        bool applied = false;
        Vector2<int> pos;
        Vector2<int> size;
        OnGui([&] {
            beforePos = window->position;
            applied = window->RestorePlacement();
            pos = window->position;
            size = window->size;
        });
        EXPECT_EQ(applied, c.applied);
        if (c.applied) {
            EXPECT_EQ(pos, (Vector2<int>{c.x, c.y}));
            EXPECT_EQ(size, (Vector2<int>{c.w, c.h}));
        } else {
            // A text that cannot be used must not leave the window half moved.
            EXPECT_EQ(pos, beforePos);
        }
    }

    // The second half goes the other way: hiding the window writes its place and size, and the
    // next start brings the window back there before it is shown.
    window->Show(ShowDefaultMode);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window->hwnd); }));
    OnGui([&] { window->SetRect({120, 80}, {1000, 780}, false); });
    window->Hide();
    EXPECT_TRUE(WaitUntil(
        [&] { return TestRegistryKey::GetText(ProfileKey(L"default"), L"WindowSetupCONFIG") == L"120;80;1000;780"; }));
    Restart();
    Vector2<int> pos;
    OnGui([&] { pos = window->position; });
    EXPECT_EQ(pos, (Vector2<int>{120, 80}));
}

// Every shown button of the tree whose part inside the window (a caption button may reach past
// the window's edge, where nothing is drawn) leaves area, described.
void CollectButtonsOutside(UIWindows& element, const Rect<int>& window, const Rect<int>& area,
                           std::vector<std::string>& outside) {
    for (UIWindows* child : element.Children()) {
        // A hidden element is skipped with everything below it, since nothing in it can be
        // pressed.
        if (!child->IsShown())
            continue;
        if (auto* button = dynamic_cast<UIWindowsButton*>(child)) {
            Rect<int> r = button->GetScreenRect();
            r = Inclusive(std::max(r.left, window.left), std::max(r.top, window.top), std::min(r.right, window.right),
                          std::min(r.bottom, window.bottom));
            // Corners are inclusive. For a button that lies wholly beyond the window the clipping
            // turns the rectangle round, for example 1380 to 1365, and such a button is reported
            // too, because nothing of it can be seen.
            if (r.right < r.left || r.bottom < r.top || !area.Contains({r.left, r.top}) ||
                !area.Contains({r.right, r.bottom}))
                outside.push_back("button " + std::to_string(button->commandId) + " at " + std::to_string(r.left) +
                                  "," + std::to_string(r.top) + ".." + std::to_string(r.right) + "," +
                                  std::to_string(r.bottom));
        }
        // Goes down through every shown child, so buttons inside pages and groups are found as
        // well as those directly in the window.
        CollectButtonsOutside(*child, window, area, outside);
    }
}

// A 1366 x 768 screen whose taskbar leaves a work area 728 px high, at 125 % and at 150 %: the
// window, also from a place kept on a larger screen, lies inside the work area with every button.
TEST_F(ConfigWindowTest, FitsA1366By768ScreenAt125And150PercentWithEveryButtonOnIt) {
    // Inclusive coordinates: 0 to 727 is the work area of 728 px, and the screen below it reaches
    // to 767, which leaves 40 px for the taskbar.
    const Rect<int> work = Inclusive(0, 0, 1365, 727);
    OverrideMonitorAreas([work](const Rect<int>&) { return MonitorArea{Inclusive(0, 0, 1365, 767), work}; });
    // The destructor puts the real monitors and scale back even when a failed assertion leaves the
    // test early; tests run later in the process would otherwise see the small screen.
    struct Undo {
        ~Undo() {
            OverrideMonitorAreas(nullptr);
            OverrideScreenDpiScale(std::nullopt);
        }
    } undo;
    // 96 dpi is 100 percent, so 120 and 144 give 125 and 150.
    for (int dpi : {120, 144}) {
        // The second placement would reach to 1499 across and 1149 down, far past this screen, so
        // it must be both moved and shrunk.
        for (const wchar_t* kept : {L"", L"300;200;1200;950"}) {
            SCOPED_TRACE(std::to_string(dpi) + " dpi, kept '" + NarrowName(StringW(kept)) + "'");
            OverrideScreenDpiScale(ComputeDpiScale(dpi, dpi, [] { return Vector2<int>{1366, 768}; }));
            store->SetString(WindowSetupCONFIG, kept);
            // The restart reads the placement from the registry, so it has to be saved first. The
            // scale is set before the restart too, because the window is laid out while it is
            // being made.
            store->Save(true, true);
            Restart();
            window->Show(ShowDefaultMode);
            ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window->hwnd); }));
            std::vector<std::string> outside;
            OnGui([&] {
                const Rect<int> placed = window->GetRect();
                EXPECT_TRUE(work.Contains({placed.left, placed.top}) && work.Contains({placed.right, placed.bottom}))
                    << placed.left << "," << placed.top << ".." << placed.right << "," << placed.bottom;
                CollectButtonsOutside(*window, placed, work, outside);
            });
            // Comparing with an empty list makes a failure print every button that is off the work
            // area, with its place.
            EXPECT_EQ(outside, std::vector<std::string>{});
            window->Hide();
        }
    }
}

}  // namespace

namespace {

TEST_F(ConfigWindowTest, FadingOutFromAnotherThreadHidesTheWindow) {
    window->Show(ShowDefaultMode);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window->hwnd); }));
    // Called straight from the test's thread instead of through OnGui. A fade to 0 has to end with
    // the window really hidden, not merely transparent, which is what IsWindowVisible tells.
    window->FadeTo(0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(window->hwnd); }));
}

}  // namespace

namespace {

TEST_F(ConfigWindowTest, ThePointColourIsStoredAsTheCalibrationReadsItAndTheTypeChoosesColourOrPicture) {
    store->SetInt(CalibrationPointType, 0);
    store->SetInt(CalibrationPointColor, 0x00FF8000);  // orange, red in the high bits
    // Looks for a colour box with the id first and then for a picture box. One that is fading out
    // counts as gone already.
    auto shown = [&](int id) {
        bool visible = false;
        OnGui([&] {
            UIWindowsControl* box = window->FindChild<UIWindowsColorBox>(id);
            if (!box)
                box = window->FindChild<UIWindowsImageBox>(id);
            visible = box && box->IsShown() && !box->IsFadingOut();
        });
        return visible;
    };
    // 0x00FF8000 splits into 255, 128 and 0 for red, green and blue. Read in the order of a
    // Windows COLORREF, with red in the low bits, it would come out blue instead.
    ASSERT_TRUE(WaitUntil([&] {
        Color32i colour;
        OnGui([&] { colour = window->FindChild<UIWindowsColorBox>(ConfigWindow::PointColourBox)->color; });
        return colour == Color32i(255, 128, 0, 255);
    }));
    EXPECT_TRUE(shown(ConfigWindow::PointColourBox));
    EXPECT_FALSE(shown(ConfigWindow::PointImageBox));

    OnGui([&] {
        auto* box = window->FindChild<UIWindowsColorBox>(ConfigWindow::PointColourBox);
        // The colour is put into the box and then reported, as after a choice by the user: 0, 64
        // and 255 must be stored as 0x000040FF, with 64 as 0x40 in the middle byte.
        box->color = Color32i(0, 64, 255, 255);
        window->OnCommand(box, ConfigWindow::PointColourBox);
    });
    EXPECT_EQ(store->GetInt(CalibrationPointColor), 0x000040FF);
    EXPECT_EQ(Stored(L"CalibrationPointColor"), 0x000040FFu);

    // A picture is set beforehand, because choosing a picture type by hand without one asks for a
    // file at once.
    store->SetString(CalibrationPointImage, L"C:\\point.png");
    Choose(ConfigWindow::PointTypeBox, 3);
    EXPECT_TRUE(WaitUntil([&] { return shown(ConfigWindow::PointImageBox) && !shown(ConfigWindow::PointColourBox); }));
}

}  // namespace
