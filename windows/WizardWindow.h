// The set-up and calibration wizard: a full-screen window in which the user sits down in front of
// the eye tracker (the set-up page, with the position guide, the tracker's state and the result of
// the last calibration), chooses a calibration method and runs the calibration (the calibration
// page, on which a target travels to each point the tracker asks for).
//
// One top-level window on its own GUI thread, created at start-up and started on first use. All
// state lives on that thread: the Open operations, ShowSetupPage, StartCalibration and
// ResetCalibrationPage carry themselves there from any thread. The tracker's calibration is driven
// from the gaze tick (after every pass of the tracker manager) and from the calibration display's
// animation notices (WizardCalibration.cpp).
#pragma once

#include <array>
#include <cstdint>

#include "core/Singleton.h"
#include "core/StringW.h"
#include "tracking/EyeTracker.h"
#include "ui/UIWindowsRoot.h"

class EyeTrackerAPI;
class EyeTrackingStatusStatic;
class ProgramWindows;
class UIWindowsButton;
class UIWindowsCalibration;
class UIWindowsImage;
class UIWindowsProgressIndicator;
class UIWindowsStatic;
class UIWindowsTrackingMonitor;

// The process-wide window is made by start-up with InstanceWith(windows) and reached by Existing();
// it goes with its window (UIWindowsRoot::CloseAll), not by DestroyInstance.
class WizardWindow : public UIWindowsRoot, public Singleton<WizardWindow> {
public:
    // Command ids of the buttons.
    static constexpr int kCloseCommand = 1;
    static constexpr int kSettingsCommand = 2;
    static constexpr int kImproveCommand = 3;
    static constexpr int kCalibrateCommand = 4;
    static constexpr int kMethodCommands[4] = {5, 6, 7, 8};
    static constexpr int32_t kMethods[4] = {1, 2, 5, 9};
    // The tracker numbers calibration points from 1; the wizard looks at no more than these.
    static constexpr int32_t kLastQualityPoint = 13;
    static constexpr size_t kResultIconCount = 9;

    // The program's window directory, which must outlive the window.
    explicit WizardWindow(ProgramWindows& windows);
    ~WizardWindow() override;

    // Any thread; each does nothing while the wizard is shown. The argument of the last two:
    // opened for another program, so closing brings nothing back.
    void Open();
    void OpenSetup(bool standaloneOpen);
    void OpenCalibration(bool standaloneOpen);
    // Any thread: Improve off and the result row empty (the calibration the row showed is gone).
    void ResetCalibrationPage();
    void ShowSetupPage();
    // A calibration with the current method, without asking.
    void StartCalibration();
    void RefreshFromSettings();
    void ShowCalibrationResults();
    void PrepareCalibrationDisplay();
    void OnCalibrationAnimation();

    StringW GetWindowTitle() override;
    int GazeTick() override;
    int OnChar(wchar_t ch) override;
    int OnShow() override;
    int OnHide() override;
    int OnCommand(UIWindowsControl* source, int commandId) override;
    int OnGazeCommand(UIWindowsControl* source, int commandId) override;
    void OnCreate() override;

    // "Tessivo_" and the current profile's name.
    static StringW CalibrationName();

    // State, on the GUI thread.
    bool calibrating = false;
    bool calibrationLoadPending = true;
    bool acceptRequested = false;
    bool standalone = false;
    int32_t acceptAttempts = 0;
    int32_t shownPoint = 0;
    bool pointShrunk = false;
    // The tracker took the shown point and has yet to report its next one.
    bool pointAccepted = false;
    int32_t redoPoint = 0;
    int32_t lastTrackerState = EyeTracker::None;

    // Elements, owned by the tree; made when the window is first created.
    UIWindows* setupPage = nullptr;
    UIWindowsTrackingMonitor* trackingMonitor = nullptr;
    UIWindowsStatic* profileLabel = nullptr;
    UIWindows* resultPanel = nullptr;
    std::array<UIWindowsImage*, kResultIconCount> resultIcons{};
    UIWindowsImage* lockIcon = nullptr;
    EyeTrackingStatusStatic* statusLabel = nullptr;
    UIWindowsProgressIndicator* progressIndicator = nullptr;
    UIWindows* calibrationPage = nullptr;
    UIWindowsCalibration* calibrationDisplay = nullptr;

private:
    void BuildSetupPage();
    void BuildCalibrationPage();
    UIWindowsButton* Button(int commandId);

    // The GUI-thread halves of the operations above.
    void OpenHere(int32_t mode, bool standaloneOpen);
    void ResetCalibrationPageHere();
    void ShowSetupPageHere();
    void StartCalibrationHere();

    void FollowTrackerState(EyeTracker& tracker, EyeTrackerAPI* api);
    void AskBeforeCalibrating(bool byGaze);
    void Calibrate(UIWindowsControl* source);
    void Improve(EyeTrackerAPI* api);
    void CloseByButton(EyeTrackerAPI* api);

    // The calibration sequence (WizardCalibration.cpp).
    void DrivePoints(EyeTracker& tracker, EyeTrackerAPI& api);
    void ShowPoint(const EyeTracker::CalibrationPoint& point);
    void FinishCalibration(EyeTrackerAPI& api);
    // The tracker is gone (or Esc): back to the set-up page, and the point it reported is forgotten.
    void AbandonCalibration(EyeTracker& tracker);
    // A calibration or an Improve is under way (or its page is up, waiting for the first point).
    bool InCalibration() const;
    // Hidden midway (a suspend, a close request): the tracker's calibration is stopped and the
    // wizard is left as after Esc, so its next showing has working buttons. api null: the tracker
    // is not asked.
    void StopCalibrationOnHide(EyeTrackerAPI* api);
    void ApplyPointLook();
    // The first flagged point from `from` to the last one looked at; 0 when there is none.
    int32_t NextFlaggedPoint(EyeTrackerAPI& api, int32_t from);
    void RecalibrateFrom(EyeTrackerAPI& api, int32_t point);

    // A point Improve asked for is not reported yet: the calibrated status that still shows is the
    // one from before.
    bool redoAwaitingReport_ = false;
    Vector2<int> shownPlace_;  // where shownPoint was reported
    ProgramWindows& windows_;
};

// The tracker's current point, its ended-point mark (-1) read as 0 and taken back, so that a report
// written meanwhile survives.
EyeTracker::CalibrationPoint ReadCalibrationPoint(EyeTracker& tracker);
