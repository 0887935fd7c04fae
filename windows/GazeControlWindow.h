// The mode bar: a floating window with big buttons by which the user, with the eyes or the mouse,
// chooses what the gaze does to the pointer (pause, move and click, double click, drag), opens the
// settings window, the about window and the user guide, and sees the tracker's state. Choosing a
// mode by gaze hides the bar 300 ms later, so the pointer is the user's again. While a downloaded
// update waits to be installed, a flashing caption button offers it.
//
// Its floating rectangle is kept per profile in `WindowSetupPLAY` whenever the bar hides, and
// brought back inside the active monitor when the bar is created. The bar and the settings window
// are never shown together. GUI thread only, apart from the toolkit's marshalled operations
// (Show, Hide, FadeTo) and UpdatePlacement, which carries itself there.
#pragma once

#include <atomic>
#include <string>

#include "core/Singleton.h"
#include "ui/UIWindowsRoot.h"

class EyeTrackingStatusStatic;
class ProgramWindows;
class UIWindowsButton;
class UIWindowsProgressIndicator;
class UIWindowsStatic;
class UIWindowsTrackingMonitor;

class GazeControlWindow : public UIWindowsRoot, public Singleton<GazeControlWindow> {
public:
    // Command ids of the caption buttons (1 to 4) and of the buttons of the rows.
    static constexpr int kHideCommand = 1;
    static constexpr int kAboutCommand = 2;
    static constexpr int kUserGuideCommand = 3;
    static constexpr int kUpdateCommand = 4;
    static constexpr int kPauseCommand = 5;
    static constexpr int kMoveAndClickCommand = 6;
    static constexpr int kDoubleClickCommand = 7;
    static constexpr int kSettingsCommand = 8;
    static constexpr int kDragCommand = 9;

    static constexpr int kGazeHideDelayMs = 300;
    static constexpr int kUpdateBlinkMs = 10000;
    static constexpr uint8_t kNotPlaced = 0;
    static constexpr uint8_t kFloating = 1;

    // The program's window directory, which must outlive the window.
    explicit GazeControlWindow(ProgramWindows& windows);
    ~GazeControlWindow() override;

    // Every settings change: the monitor, the placement, the mode buttons and the settings lock.
    void ApplySettings();
    // The selected mode button and the profile's name.
    void RefreshButtons();
    // The update button shows and flashes while an installer waits to be installed.
    void OnUpdateStateChanged();

    // Gives the bar its floating shape and position, once.
    void MakeFloating();
    // Stores the rectangle of the shown, floating, not minimised bar; false when it stored nothing.
    bool SavePlacement();
    // Applies the stored rectangle inside a monitor; false when there is none to apply.
    bool RestorePlacement();
    // Hides the bar while the settings window is shown, else repaints it. Never shows the bar:
    // whoever hides the settings window brings the bar back when it was shown before.
    void UpdatePlacement();

    StringW GetWindowTitle() override;
    void OnCreate() override;
    void OnDestroy() override;
    int OnCommand(UIWindowsControl* source, int commandId) override;
    int OnGazeCommand(UIWindowsControl* source, int commandId) override;
    int OnTimer(int timerId) override;
    int GazeTick() override;
    int OnHide() override;
    bool OnDisplayChange(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    int32_t hideTimer = 0;
    int32_t updateBlinkTimer = 0;
    uint8_t placementMode = kNotPlaced;

    // Children, owned by the tree; set by BuildContents.
    UIWindows* captionStrip = nullptr;
    UIWindowsStatic* profileLabel = nullptr;
    UIWindowsButton* settingsButton = nullptr;
    UIWindowsTrackingMonitor* trackingMonitor = nullptr;
    EyeTrackingStatusStatic* statusLabel = nullptr;
    UIWindowsProgressIndicator* progressIndicator = nullptr;

private:
    void BuildContents();
    void BuildCaptionButtons();
    void BuildProfilePanel();
    void BuildRows();
    UIWindows* AddRow(UIWindows& body);
    void AddStatusCell(UIWindows& cell);
    void ApplySettingsLock();
    void ChangeMouseMode(int commandId);
    void FlashUpdateButton();
    void StopTimerOf(int32_t& timerId);
    void Unsubscribe();
    ProgramWindows& windows_;
};
