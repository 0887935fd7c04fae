// The program's spine: start-up in a fixed order, the main thread's wait for the quit request,
// and shutdown in the reverse order.
#include <windows.h>
#include <objbase.h>

#include "core/AppState.h"
#include "core/ComSecurity.h"
#include "core/ConfigStore.h"
#include "core/CrashDumps.h"
#include "core/Log.h"
#include "core/ModuleFiles.h"
#include "core/PowerSettings.h"
#include "core/ResourceStrings.h"
#include "core/ScreenInfo.h"
#include "gaze/CursorControl.h"
#include "gaze/HookPipe.h"
#include "gaze/PowerSourceRecorder.h"
#include "gaze/TessivoOverlay.h"
#include "gaze/TheGrid2Support.h"
#include "program/Lifecycle.h"
#include "program/RemoteWindowCommands.h"
#include "program/SessionEnd.h"
#include "program/StartupMoments.h"
#include "program/WindowsOfTheProgram.h"
#include "services/ProgramUpdate.h"
#include "services/RemoteControl.h"
#include "services/UsageDataFeedbackCollector.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"
#include "tracking/EyeTrackerQvl.h"
#include "tracking/TrackerSettingValues.h"
#include "ui/GraphicsFactories.h"
#include "ui/GuiThreadCall.h"
#include "ui/UIWindowsDwellOverlay.h"
#include "ui/UIWindowsRoot.h"
#include "windows/AccessButtonWindow.h"
#include "windows/ConfigWindow.h"
#include "windows/DimBox.h"
#include "windows/GazeControlWindow.h"
#include "windows/Notification.h"
#include "windows/ScreenSizeWindow.h"
#include "windows/WizardWindow.h"

namespace {

bool IsStartOnDemand(const wchar_t* commandLine) {
    return commandLine != nullptr && _wcsicmp(commandLine, L"-") == 0;
}

// Per-monitor DPI awareness, set before any window exists; the newest form the system offers.
void EnablePerMonitorDpiAwareness() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto setContext = user32 ? reinterpret_cast<SetContext>(
                                   reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")))
                             : nullptr;
    const HANDLE perMonitorV2 = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4));
    const HANDLE perMonitor = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-3));
    if (setContext && (setContext(perMonitorV2) || setContext(perMonitor)))
        return;
    SetProcessDPIAware();
}

// The window directory, handed to every object that asks about the other windows. It outlives them
// all: the windows go before the process ends, and it answers "not there" from then on.
WindowsOfTheProgram programWindows;

// The tracker starts on the provisional calibration, and the wizard asks the user to calibrate. The
// wizard is open when this returns: a suspend that came while its queued opening had not yet run
// would find it hidden, and it would then open while suspended.
void StartStartupCalibration(EyeTracker& tracker) {
    if (EyeTrackerAPI* api = tracker.Api())
        api->calibrate(EyeTrackerAPI::kProvisionalCalibration);
    if (WizardWindow* wizard = programWindows.Wizard()) {
        wizard->Open();
        // Runs behind the opening: a thread's own calls run in their order.
        int shown = 0;
        CallOnGuiThread(wizard, static_cast<UIWindows*>(wizard), &UIWindows::IsVisible, &shown, &shown);
    }
}

// The usage recorder as the gaze overlay's power check sees it; the first check creates it, and it
// lives until the process ends.
class UsageRecorderLink final : public PowerSourceRecorder {
public:
    void RecordOnBattery() override {
        if (UsageDataFeedbackCollector* recorder = UsageDataFeedbackCollector::Existing())
            recorder->RecordOnBattery();
    }
    void RecordOnAcPower() override {
        if (UsageDataFeedbackCollector* recorder = UsageDataFeedbackCollector::Existing())
            recorder->RecordOnAcPower();
    }
};

PowerSourceRecorder* UsageRecorder() {
    static UsageRecorderLink link;
    return UsageDataFeedbackCollector::Instance() ? &link : nullptr;
}

// After a crash: other processes stop reporting their keys and mouse to this one, and a new start
// of the program serves the remote-control pipe instead of handing over to a dying process.
void RemoveHooksAfterCrash() {
    HookPipe::TearDownAfterCrash();
}

void StopServingAfterCrash() {
    if (RemoteControl* remote = RemoteControl::Existing())
        remote->StopServing();
}

void InstallCrashHandling() {
    InstallCrashHandlers();
    AddCrashCleanup(&RemoveHooksAfterCrash);
    AddCrashCleanup(&StopServingAfterCrash);
}

void CreateMainThreadQueue() {
    // A quit request that arrives before the message loop must not be lost: the queue exists
    // from the first instruction and the thread id is known to every other thread.
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    AppState().mainThreadId = GetCurrentThreadId();
}

void InitializeCom() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    SetProcessComSecurity();
}

// What remote clients and the tray menu may ask of the program's life cycle.
class ProgramLifecycle final : public RemoteApplicationActions {
public:
    void Suspend() override { SuspendApplication(); }
    void Resume() override { ResumeApplication(); }
    void Quit() override { QuitApplication(); }
};

ProgramLifecycle lifecycle;

// Single instance: when another instance of this user serves the remote-control pipe (or the pipe
// can be neither reached nor created), that instance shows its mode bar and this one ends at once,
// leaving the running instance's log files alone. A pipe held by a process of another user is
// no instance of ours: this one runs on, without remote control.
void ServeRemoteControl() {
    RemoteControl* remote = RemoteControl::Instance();
    if (!remote || (!remote->IsServing() && !remote->IsHeldByAnotherUser())) {
        DropLogEntries();
        if (remote)
            remote->SendShowModes();
        exit(1);
    }
    StartLogFile();
    if (!remote->IsServing())
        return;
    ReachStartupMoment(StartupMoment::PipeServed);
    remote->SetApplicationActions(&lifecycle);
}

// Once the windows exist: the window commands that came before wait for this (a settings window
// or a wizard asked for before it existed would otherwise be dropped).
void HandWindowsToRemoteControl() {
    static RemoteWindowCommands windowCommands(programWindows);
    if (RemoteControl* remote = RemoteControl::Existing(); remote && remote->IsServing())
        remote->SetWindowActions(&windowCommands);
}

// A start that ends before it knew whether it is the instance that runs: its held log lines are
// written unless another instance of this user serves the pipe, whose log they would disturb.
void SettleHeldLog() {
    RemoteControl* remote = RemoteControl::Instance();
    if (remote && (remote->IsServing() || remote->IsHeldByAnotherUser()))
        StartLogFile();
    else
        DropLogEntries();
}

// Remote commands reach the settings, the tracker and the windows: none may still run while
// shutdown takes those down. The pipe itself stays open until the last step.
void StopRemoteCommands() {
    if (RemoteControl* remote = RemoteControl::Existing())
        remote->StopCommands();
}

void MeasureScreens() {
    ScreenInfo::SizeOverrideHook = nullptr;
    ScreenInfo primary(true);
    if (!primary.valid)
        throw L"No display is connected!";
    if (!ScreenSizeWindow::EnsureScreenSize(primary))
        throw L"User break by setting primary screen size";
    ScreenInfo secondary(false);
    if (secondary.valid && !ScreenSizeWindow::EnsureScreenSize(secondary))
        throw L"User break by setting secondary screen size";
    // From here every ScreenInfo takes the sizes the user gave.
    ScreenInfo::SizeOverrideHook = &ApplyMeasuredScreenSize;
}

// Decides whether the tracker connection manages the processor idle states: when this run
// disables them, and when an earlier run left them disabled without restoring them.
void ApplyIdleStatePolicy(ConfigStore& store, EyeTracker& tracker) {
    if (store.GetBool(HighPerformanceMode) && !IsProcessorIdleDisabled()) {
        store.SetBool(AttemptedDisableIdleStates, 1);
        store.Save(true, false);
        tracker.idleStatesFlag = true;
    }
    if (IsProcessorIdleDisabled())
        tracker.idleStatesFlag = store.GetBool(AttemptedDisableIdleStates);
}

void ConfigureTrackedScreen(ConfigStore& store, EyeTrackerAPI* api) {
    const int activeScreen = store.GetInt(ActiveScreen);
    ScreenInfo tracked(activeScreen);
    UserScreenSizeMm(store, activeScreen, tracked.widthMm, tracked.heightMm);
    if (api)
        api->setScreen(tracked);
}

void StartSubsystems(ConfigStore& store, bool startedByUser, int showCommand) {
    MeasureScreens();
    ServeRemoteControl();
    // Ends the process when the hook library refuses to install its hooks.
    HookPipe::Instance();

    EyeTracker* tracker = EyeTracker::Instance();
    tracker->StartWorker();
    ApplyIdleStatePolicy(store, *tracker);
    // Loads the tracker library, checks its version and starts the connection thread.
    tracker->SetApi(std::make_unique<EyeTrackerQvlNG>());
    MarkTrackerAtStart(*tracker);
    ConfigureTrackedScreen(store, tracker->Api());
    if (ScreenSizeWindow* screenSize = ScreenSizeWindow::Instance())
        screenSize->CheckScreenDiagonals(true);
    if (EyeTrackerAPI* api = tracker->Api())
        api->setTrackingMode(TrackingModeOfSetting(store.GetInt(TrackingMode)));

    programWindows.RegisterWindows();
    PowerSourceRecorder::SetFactory(&UsageRecorder);
    TessivoOverlay::Services overlayServices;
    overlayServices.windows = &programWindows;
    TessivoOverlay* overlay = TessivoOverlay::InstanceWith(overlayServices);
    overlay->Start();
    UIWindowsDwellOverlay* dwellOverlay = UIWindowsDwellOverlay::Instance();
    dwellOverlay->Start();
    ShowOverlaysAtStartUnlessSuspended();
    AccessButtonWindow::InstanceWith(programWindows);
    ProgramUpdate::Instance();  // before the mode bar and the settings window, which follow its state
    GazeControlWindow::InstanceWith(programWindows);
    Notification::applicationActions = &lifecycle;
    Notification::InstanceWith(programWindows);
    if (ConfigWindow* settings = ConfigWindow::InstanceWith(programWindows))
        settings->Start();

    CursorControl::Instance();
    DimBox::Instance();
    WizardWindow::InstanceWith(programWindows);  // its window and thread come with the first opening
    TheGrid2Support::Instance();                 // made already when the overlay's window was created
    HandWindowsToRemoteControl();

    ReachStartupMoment(StartupMoment::LastStep);
    if (!startedByUser) {
        PauseMouseAfterStartOnDemand();
    } else {
        ProgramUpdate::Instance()->Start();
        if (store.GetBool(StartupCalibration)) {
            ShowAtStartUnlessSuspended([tracker] { StartStartupCalibration(*tracker); });
        } else {
            // A quit already waiting is not kept waiting by a bar that would only flash up:
            // shutting down while the bar appears has hung the program.
            MSG quit;
            const bool quitWaiting = PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
            if (!quitWaiting &&
                (showCommand == SW_SHOWNORMAL || showCommand == SW_SHOW || showCommand == SW_SHOWDEFAULT))
                ShowAtStartUnlessSuspended([] {
                    if (GazeControlWindow* bar = programWindows.ModeBar())
                        bar->Show(ShowDefaultMode);
                });
        }
    }
    ReachStartupMoment(StartupMoment::AfterLastStep);
    store.LogAll();
}

void RunMessageLoop() {
    MSG msg;
    for (;;) {
        BOOL result = GetMessageW(&msg, nullptr, 0, 0);
        if (result == 0 || result == -1)
            break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void StopSubsystems() {
    StopRemoteCommands();
    HookPipe::DestroyInstance();
    // The two full-screen overlays draw at every tracker tick, and all windows draw in turn: hidden
    // at once (queued, not waited for), they stop drawing, and the windows closed below are not
    // kept waiting for their turn.
    if (TessivoOverlay* overlay = TessivoOverlay::Existing())
        overlay->HideLater();
    if (UIWindowsDwellOverlay* dwellOverlay = UIWindowsDwellOverlay::Existing())
        dwellOverlay->HideLater();
    if (ConfigWindow* settings = ConfigWindow::Existing())
        settings->Close();
    if (AccessButtonWindow* accessButton = AccessButtonWindow::Existing())
        accessButton->Close();
    if (GazeControlWindow* bar = GazeControlWindow::Existing())
        bar->Close();
    EyeTracker* tracker = EyeTracker::Existing();
    // The support's worker paints into the overlay: it stops first. The overlay calls into the
    // support until its window is gone, so the support itself goes after it.
    if (TheGrid2Support* grid = TheGrid2Support::Existing())
        grid->StopWorker();
    if (TessivoOverlay* overlay = TessivoOverlay::Existing()) {
        if (tracker)
            tracker->listeners.Remove(overlay);
        overlay->Close();
    }
    if (tracker) {
        if (EyeTrackerAPI* api = tracker->Api())
            api->shutdown();
    }
    UIWindowsRoot::CloseAll();
    TheGrid2Support::DestroyInstance();
    // The windows are gone: whoever still holds the directory finds none of them from here on.
    programWindows.ForgetWindows();
    CursorControl::DestroyInstance();
    EyeTracker::DestroyInstance();
    GiveBackSettingsAtQuit();
}

void FinishShutdown() {
    StopRemoteCommands();  // also after a fatal start-up condition, which skipped StopSubsystems
    if (ConfigStore* store = ConfigStore::Existing()) {
        if (store->GetBool(AttemptedDisableIdleStates) && !IsProcessorIdleDisabled()) {
            store->SetBool(AttemptedDisableIdleStates, 0);
            store->Save(true, false);
        }
    }
    ConfigStore::DestroyInstance();
    if (ProgramUpdate* update = ProgramUpdate::Existing(); update && update->InstallAtExit())
        update->Install();
    ProgramUpdate::DestroyInstance();
    ResourceStrings::DestroyInstance();
    RemoteControl::DestroyInstance();
    AppState().crashDumpsEnabled = false;
}

// Main thread only: the shut-down has begun, a second one would take apart what the first is taking
// apart.
bool shutDownStarted = false;

void ShutDown() {
    shutDownStarted = true;
    // Nobody sees what is drawn from here on, and each window's close would otherwise wait for its
    // turn at the shared draw lock behind the other windows' draws (a second or more each under
    // software Direct2D).
    EndDrawingForGood();
    StopSubsystems();
}

// The session ends while the message loop runs: the whole shut-down now, before the notice is
// answered, after which the system may end the process at any moment. A notice that comes while
// the shut-down already runs (it handles sent messages while it waits) changes nothing.
void ShutDownForSessionEnd() {
    if (shutDownStarted)
        return;
    AppState().quitting = true;
    ShutDown();
    FinishShutdown();
    ExitProcess(0);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int showCommand) {
    // Until this start knows that it is the instance that runs, its log lines wait in memory.
    HoldLogEntries();
    CreateMainThreadQueue();
    EnablePerMonitorDpiAwareness();
    InstallCrashHandling();
    AppStateData& app = AppState();
    app.resourceModule = LoadLibraryBesideProgram(L"Resources.dll");

    ConfigStore* store = ConfigStore::Instance();
    const bool startedByUser = !IsStartOnDemand(commandLine);
    store->SetBool(StartedByUser, startedByUser ? 1 : 0);
    InitializeCom();
    store->Load(true, true);
    if (!startedByUser)
        SuspendApplicationAtStart();
    ResourceStrings::Instance()->SetLanguage(store->GetInt(Language));
    UIWindowsRoot::LoadDwmFunctions();

    try {
        StartSubsystems(*store, startedByUser, showCommand);
        SessionEndWindow sessionEnd(&ShutDownForSessionEnd);
        RunMessageLoop();
        ShutDown();
    } catch (const wchar_t* condition) {
        // Fatal start-up conditions (no display, a refused screen-size question, a quit request
        // while it was asked) end the program quietly through the last shutdown steps.
        LogInfo(condition);
        SettleHeldLog();
    } catch (...) {
        SettleHeldLog();
    }
    FinishShutdown();
    return 0;
}
