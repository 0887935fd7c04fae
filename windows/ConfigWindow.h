// The settings window: a profile header and five tabs at the left, one of five pages at the right
// (calibration, mouse, shortcuts, general, access). Every control edits one setting of the store at
// once; there is no OK or Cancel. Every change notice of the store, whoever caused it, reads all
// settings back into the controls, so the window always shows what the program uses. Those
// controls are made, refreshed and dispatched from one table of rows (ConfigWindowBindings.h).
//
// Created once at start-up and kept hidden until the mode bar, the tray menu, the wizard or the
// remote-control pipe shows it. Its elements live on its own GUI thread; other threads show and
// hide it through the toolkit's marshalled operations.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/LocalizedText.h"
#include "core/Settings.h"
#include "core/Singleton.h"
#include "core/StringW.h"
#include "core/Time.h"
#include "ui/UIWindowsRoot.h"

class ProgramWindows;
class UIWindowsButton;
class UIWindowsCheckbox;
class UIWindowsDwellIcon;
class UIWindowsMessageBox;
class UIWindowsOptionBox;
class UIWindowsSlider;
class UIWindowsStatic;
namespace configbinding {
struct Binding;
}

// The process-wide window is made by start-up with InstanceWith(windows) (null when out of memory)
// and reached by Existing(); it goes with its window (UIWindowsRoot::CloseAll), not by
// DestroyInstance.
class ConfigWindow : public UIWindowsRoot, public Singleton<ConfigWindow> {
public:
    // Command ids of the window's controls.
    enum Command : int {
        ProfileSelector = 101,
        NewProfile = 102,
        DeleteProfile = 103,
        TabGeneral = 104,
        CloseWindow = 105,
        TabCalibration = 106,
        TabMouse = 107,
        TabShortcuts = 108,
        TabAccess = 109,
        HideButton = 110,
        HelpButton = 111,
        AboutButton = 112,
        CalibrationMethodBox = 113,
        PointTypeBox = 114,
        PointColourBox = 115,
        PointImageBox = 116,
        CalibrationSoundBox = 117,
        TrackingModeBox = 118,
        AutoAcceptBox = 119,
        StartupCalibrationBox = 120,
        CalibrateButton = 121,
        SmoothingSlider = 122,
        ActivationMethodBox = 123,
        DwellSizeSlider = 124,
        DwellDurationSlider = 125,
        DwellDelaySlider = 126,
        BlinkSizeSlider = 127,
        BlinkDelaySlider = 128,
        ActiveScreenBox = 129,
        LanguageBox = 130,
        OffScreenBox = 131,
        BlinkActivationBox = 132,
        AccessButtonBox = 133,
        AccessButtonSizeSlider = 134,
        ShortcutRecorder = 135,
        SwitchSizeSlider = 136,
        PauseKeyBox = 137,
        ClickKeyBox = 138,
        DoubleClickKeyBox = 139,
        PositionGuideKeyBox = 140,
        CalibrationKeyBox = 141,
        ShorterDwellKeyBox = 142,
        LongerDwellKeyBox = 143,
        SwitchKeyBox = 144,
        AutorunBox = 145,
        LockButton = 146,
        HighPerformanceBox = 152,
        UpdateButton = 153,
        InstallUpdate = 154,
        InstallNoticeAnswered = 155,
    };

    // The program's window directory, which must outlive the window.
    explicit ConfigWindow(ProgramWindows& windows);
    ~ConfigWindow() override;

    // Reads every bound setting into its control. Any thread: elsewhere it is sent to the GUI
    // thread and waited for.
    void RefreshFromSettings();
    // The change-notice handler: queues one refresh for however many notices arrive before it runs
    // (a profile switch or a toggle fires several), then ApplySettings.
    void OnSettingsChanged();
    // A refresh, then whether gaze may operate the window at all.
    void ApplySettings();
    // The key name of virtualKey as the value text of the shortcut box commandId.
    void ShowShortcutKey(int virtualKey, int commandId);
    void OpenShortcutRecorder();
    // A new profile named text (trimmed): made current as a copy of the current one, unless the
    // name is empty, taken (in any letter case) or cannot be a profile's name.
    void CreateProfileNamed(const StringW& text);
    // The general page with the program-update box; any thread (waits for the GUI thread).
    void ShowUpdatePage();
    void OnUpdateStateChanged();
    // The window's rectangle into `WindowSetupCONFIG`; false when there was none to keep.
    bool SavePlacement();
    // The kept rectangle, brought onto a screen; false when none was kept or it is unreadable.
    bool RestorePlacement();

    int OnTimer(int timerId) override;
    int OnShow() override;
    int OnHide() override;
    int OnCommand(UIWindowsControl* source, int commandId) override;
    int OnGazeCommand(UIWindowsControl* source, int commandId) override;
    StringW GetWindowTitle() override;
    void OnCreate() override;
    void OnDestroy() override;

    // Tab command -> its page, in ascending key order.
    std::map<int, UIWindows*> tabPages;

    UIWindowsOptionBox* profileBox = nullptr;
    UIWindowsStatic* previewText = nullptr;
    UIWindowsDwellIcon* previewIcon = nullptr;
    UIWindows* mainPanel = nullptr;
    UIWindows* contentPanel = nullptr;
    UIWindows* columnHolder = nullptr;
    UIWindows* dwellGroup = nullptr;
    UIWindows* blinkGroup = nullptr;
    UIWindows* switchGroup = nullptr;
    UIWindows* updateBox = nullptr;
    UIWindowsStatic* updateVersionText = nullptr;
    UIWindowsStatic* updateDescriptionText = nullptr;
    EID pendingShortcut = ShortcutKeycodePause;
    StringW pendingProfileDeletion;
    bool profileChanged = false;
    bool accessSettingsTouched = false;
    bool modeBarWasVisible = false;
    int32_t updateBlinkTimer = 0;
    UIWindowsButton* lockButton = nullptr;

private:
    // Page building.
    void BuildContents();
    void BuildCaptionButtons();
    void BuildPages();
    UIWindows* BuildLeftColumn();
    UIWindows* NewPage(int tabCommand, int bottomPixels);
    // The page's bound controls, from their rows, and then what follows them on that page.
    void BuildPage(int tabCommand, int bottomPixels);
    // The row's sub-panel of the mouse page, made at its first row; the page for the other rows.
    UIWindows& GroupPanel(UIWindows& page, const configbinding::Binding& row);
    void BuildCalibrateButton(UIWindows& page);
    void BuildPreview(UIWindows& page);
    void BuildUpdateBox(UIWindows& page);

    // Refresh parts.
    void RefreshBound(const configbinding::Binding& row);
    void RefreshPointLook();
    void RefreshProfileList();
    void RefreshPreview();
    void RefreshActivationGroups();
    void SetSliderValue(int commandId, int value, const StringW& valueText);
    void SetChecked(int commandId, bool checked);
    void Select(int commandId, int value);

    // Command handlers.
    int ChangeBound(UIWindowsControl* source, const configbinding::Binding& row);
    int StoreControlValue(UIWindowsControl* source, EID setting);
    int ChangePointLook(UIWindowsControl* source, int commandId);
    int ShowTab(int tabCommand);
    int ToggleLock();
    int CloseByCommand(UIWindowsControl* source);
    void HideAndRestoreModeBar();
    int ChooseProfile(UIWindowsControl* source);
    int CreateProfile(UIWindowsControl* source);
    int RemoveProfile(UIWindowsControl* source);
    void OpenProfileNameInput();
    void ReopenProfileList();
    int StoreRecordedKey(UIWindowsControl* source);
    int Calibrate(UIWindowsControl* source);
    int OpenHelp();
    int ToggleAutorun();
    int ChooseActiveScreen(UIWindowsControl* source);
    int ChooseLanguage(UIWindowsControl* source);
    int SwitchHighPerformance(UIWindowsControl* source);
    int OfferUpdateInstall(UIWindowsControl* source);
    void FlashUpdateButton();
    // A message box made the window's modal element and shown; returns it.
    UIWindowsMessageBox* ShowMessage(bool withFirstButton, unsigned titleText, const LocalizedText& text, int commandId,
                                     unsigned secondButtonText = 0);
    // A slider drag writes its value into the store at once but into the registry only every
    // kDragSaveIntervalMs and on release; a drag that ends without a release is saved at the hide.
    void SaveSliderChange(const UIWindowsSlider& slider);
    void FlushPendingSave();

    // The profiles the deletion list offers, by item value.
    std::vector<StringW> deletionCandidates_;
    // The profiles profileBox lists: option value n > 0 is profileChoices_[n - 1]; 0 is the default.
    std::vector<StringW> profileChoices_;
    void RunQueuedRefresh();

    StringW shownPointImage_;
    bool refreshQueued_ = false;
    bool savePending_ = false;
    Time lastDragSave_;
    ProgramWindows& windows_;
};
