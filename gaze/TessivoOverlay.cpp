// The gaze overlay's window, its settings and its handlers. The tick's pointer work is in
// GazePointerStep.cpp, the calibration keeping in CalibrationKeeping.cpp.
#include "gaze/TessivoOverlay.h"

#include <algorithm>

#include "core/Callback.h"
#include "core/ConfigStore.h"
#include "core/Log.h"
#include "core/SettingValues.h"
#include "gaze/CursorControl.h"
#include "gaze/DwellDisplay.h"
#include "gaze/GazeEnvironment.h"
#include "gaze/HookPipe.h"
#include "gaze/PowerSourceRecorder.h"
#include "gaze/ProgramWindows.h"
#include "gaze/TheGrid2Support.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"
#include "tracking/TrackerSettingValues.h"
#include "ui/LayeredContentWindow.h"
#include "ui/PixelArea.h"
#include "ui/RenderContext.h"
#include "ui/UIWindowsDwellOverlay.h"
#include "ui/UIWindowsImage.h"

namespace {

constexpr int kStackingIntervalMs = 500;
constexpr uint8_t kDimmedOpacity = 128;
constexpr double kMarkerDiameter = 15.0;
constexpr Color32i kMarkerColour{255, 0, 0, 64};
constexpr double kMaxSmoothing = 0.75;
constexpr uint32_t kBlinkWindowMs = 1000;

// Shown, not yet transparent and not on its way out: a window that the dimming box darkens for.
bool IsShownForDimming(UIWindowsRoot* window) {
    return IsWindowShown(window) && window->currentOpacity > 0 && !window->IsFadingOut();
}

// Whether the dimming box is at opacity, or on its way there: a fade asked again would only wait
// for the box's GUI thread.
bool IsDimmingTo(UIWindowsRoot* box, uint8_t opacity) {
    if (opacity == 0)
        return !IsWindowShown(box) || box->IsFadingOut();
    return IsWindowShown(box) && box->targetOpacity == opacity && !box->IsFadingOut();
}

}  // namespace

TessivoOverlay::TessivoOverlay(const Services& services) : services_(services) {
    if (!services_.dwell)
        ownDwell_ = std::make_unique<DwellOverlayDisplay>();
    if (!services_.environment)
        ownEnvironment_ = std::make_unique<GazeEnvironment>();
    if (!services_.windows)
        noWindows_ = std::make_unique<ProgramWindows>();
    dwell_ = services_.dwell ? services_.dwell : ownDwell_.get();
    environment_ = services_.environment ? services_.environment : ownEnvironment_.get();
    windows_ = services_.windows ? services_.windows : noWindows_.get();

    windowClass.lpszClassName = L"TessivoOverlay";
    frameFlags = static_cast<uint8_t>((frameFlags & ~FrameCustom) | FrameTopmostTool | FrameCloseHides | FrameLayered);
    flags |= ElementClickThrough | ElementContentOverChildren;
    behaviourFlags = static_cast<uint8_t>((behaviourFlags & ~WindowActivateOnShow) | WindowTicksWhileHidden);
    backgroundColor.a = 0;
    defaultShowMode = ShowFullMonitor;

    Store().changeListeners.Add(this,
                                MakeMarshalledCallback<UIWindowsRoot>(this, this, &TessivoOverlay::ApplySettings));
    ApplySettings();
}

TessivoOverlay::~TessivoOverlay() {
    ForgetInstance(this);
    Close();  // no message may reach the overrides while the overlay is taken apart
    if (ConfigStore* store = services_.store ? services_.store : ConfigStore::Existing())
        store->changeListeners.Remove(this);
}

EyeTracker* TessivoOverlay::Tracker() const {
    return services_.tracker ? services_.tracker : EyeTracker::Existing();
}

CursorControl& TessivoOverlay::Cursor() const {
    return services_.cursor ? *services_.cursor : *CursorControl::Instance();
}

ConfigStore& TessivoOverlay::Store() const {
    return services_.store ? *services_.store : *ConfigStore::Instance();
}

TheGrid2Support* TessivoOverlay::Grid() const {
    return services_.grid ? services_.grid : TheGrid2Support::Existing();
}

StringW TessivoOverlay::GetWindowTitle() {
    return StringW(L"Tessivo overlay window");
}

void TessivoOverlay::OnCreate() {
    RECT desktop{};
    if (GetClientRect(GetDesktopWindow(), &desktop))
        SetRect({static_cast<int>(desktop.left), static_cast<int>(desktop.top)},
                {static_cast<int>(desktop.right - desktop.left), static_cast<int>(desktop.bottom - desktop.top)}, true);
    else
        LogWin32Failure(L"Gaze overlay", L"GetClientRect", GetLastError());

    // The Grid 2 support paints the cells of the grid it finds into this image.
    gridImage = AddChild(std::make_unique<UIWindowsImage>());
    gridImage->SetImage(std::make_unique<Image>());
    gridImage->Show(ShowDefaultMode);  // empty (no size) until the support paints cells into it

    if (TheGrid2Support* grid = services_.grid ? services_.grid : TheGrid2Support::Instance())
        grid->gridChanged.Add(this, MakeMarshalledCallback<UIWindowsRoot>(this, this, &TessivoOverlay::OnGridChanged));
    WindowStateChangedEvent.Add(this,
                                MakeMarshalledCallback<UIWindowsRoot>(this, this, &TessivoOverlay::UpdateStacking));
    if (HookPipe* hooks = services_.hookPipe ? services_.hookPipe : HookPipe::Instance())
        hooks->Listeners().Add(this, MakeDirectCallback(this, &TessivoOverlay::OnHookMessage));
    refreshTimerId = StartTimer(this, kStackingIntervalMs);

    // Raw mouse input reaches the overlay also while it is not in the foreground (it never is).
    RAWINPUTDEVICE mouse{};
    mouse.usUsagePage = 1;
    mouse.usUsage = 2;
    mouse.dwFlags = RIDEV_INPUTSINK;
    mouse.hwndTarget = hwnd;
    if (!RegisterRawInputDevices(&mouse, 1, sizeof(mouse)))
        LogWin32Failure(L"Gaze overlay", L"RegisterRawInputDevices", GetLastError());

    // The merged tick of every root; the overlay's runs also while it is hidden for a calibration,
    // whose end its tick watches.
    TakeGazeTicks(Tracker());
}

void TessivoOverlay::OnDestroy() {
    if (HookPipe* hooks = Hooks())
        hooks->Listeners().Remove(this);
    if (TheGrid2Support* grid = Grid())
        grid->gridChanged.Remove(this);
    if (ConfigStore* store = services_.store ? services_.store : ConfigStore::Existing())
        store->changeListeners.Remove(this);
    WindowStateChangedEvent.Remove(this);
    if (refreshTimerId != 0)
        StopTimer(this, std::exchange(refreshTimerId, 0));
    if (EyeTracker* tracker = Tracker())
        tracker->listeners.Remove(this);
    PostQuitMessage(-1);
}

// ---- Settings ----

void TessivoOverlay::ApplySettings() {
    ConfigStore& store = Store();
    const GazeSettings settings = GazeSettings::Read(store);
    const EActivationMethod method = settings.activationMethod;
    DwellIconSettings icon;
    icon.durationMs = settings.dwell.durationMs;
    icon.startDelayMs = settings.dwell.startDelayMs;
    icon.diameter = method == EActivationMethod::Dwell    ? store.GetInt(MouseDwellSize)
                    : method == EActivationMethod::Blink  ? store.GetInt(MouseBlinkSize)
                    : method == EActivationMethod::Switch ? store.GetInt(MouseSwitchSize)
                                                          : -1;
    icon.monitor = settings.activeScreen;
    dwell_->Configure(icon);

    // The overlay's own part runs on its GUI thread, or here before that thread exists.
    if (thread.HasThread() && !IsGuiThread())
        return;
    settings_ = settings;
    SetMonitor(settings.activeScreen);

    EyeTracker* tracker = Tracker();
    if (!tracker)
        return;
    tracker->dwellDurationMs = settings.dwell.durationMs;
    tracker->dwellStartDelayMs = settings.dwell.startDelayMs;
    tracker->SetActivationMethodFlags(
        static_cast<uint8_t>((method == EActivationMethod::Dwell ? EyeTracker::kActivateByDwell : 0) |
                             (method == EActivationMethod::Blink ? EyeTracker::kActivateByBlink : 0) |
                             (method == EActivationMethod::Switch ? EyeTracker::kActivateBySwitch : 0)));
    const auto blinkStart = static_cast<uint32_t>(settings.blinkStartDelayMs);
    tracker->blinkMinMs = blinkStart;
    tracker->blinkMaxMs = blinkStart + kBlinkWindowMs;
    tracker->idleDelayMs = static_cast<uint32_t>(settings.idleDelayMs);
    tracker->smoothing = std::clamp(settings.moveSmoothing / 100.0, 0.0, kMaxSmoothing);

    if (EyeTrackerAPI* api = tracker->Api()) {
        api->setTrackingMode(TrackingModeOfSetting(store.GetInt(TrackingMode)));
        if (store.GetBool(DefaultGeometry)) {
            api->resetGeometry();
        } else {
            const int32_t height = store.GetInt(GeometryDistHeight);
            const int32_t depth = store.GetInt(GeometryDistDepth);
            const int32_t angle = store.GetInt(GeometryInclAngle);
            api->setGeometry(&height, &depth, &angle);
        }
    }
    ApplyPowerState();
}

void TessivoOverlay::ReadGazeSettings() {
    settings_ = GazeSettings::Read(Store());
}

void TessivoOverlay::ApplyPowerState() {
    const bool powerSave = Store().GetBool(DevicePowerSave);
    // The first power check creates the usage recorder.
    PowerSourceRecorder* recorder = services_.powerRecorder ? services_.powerRecorder : PowerSourceRecorder::Get();
    SYSTEM_POWER_STATUS power{};
    if (recorder && GetSystemPowerStatus(&power)) {
        if (power.ACLineStatus == 0)
            recorder->RecordOnBattery();
        else if (power.ACLineStatus == 1)
            recorder->RecordOnAcPower();
    }
    if (EyeTracker* tracker = Tracker()) {
        if (EyeTrackerAPI* api = tracker->Api())
            api->setLowPowerPickUp(powerSave);
    }
}

// ---- Window messages ----

bool TessivoOverlay::OnPowerBroadcast(WPARAM wParam, LPARAM, LRESULT*) {
    if (wParam == PBT_APMPOWERSTATUSCHANGE)
        ApplyPowerState();
    return false;
}

bool TessivoOverlay::OnDeviceChange(WPARAM, LPARAM, LRESULT*) {
    // A device came or went: perhaps the tracker, so its presence is checked early.
    if (EyeTracker* tracker = Tracker()) {
        if (EyeTrackerAPI* api = tracker->Api())
            api->wakeConnection();
    }
    return false;
}

bool TessivoOverlay::OnInput(WPARAM, LPARAM lParam, LRESULT*) {
    RAWINPUTHEADER header{};
    UINT size = sizeof(header);
    // Injected input (the program's own moves among it) comes with no device: only a real mouse
    // is worth reading the pointer for.
    if (GetRawInputData(reinterpret_cast<HRAWINPUT>(lParam), RID_HEADER, &header, &size, sizeof(header)) ==
            sizeof(header) &&
        header.dwType == RIM_TYPEMOUSE && header.hDevice != nullptr)
        Cursor().DetectUserMove();
    return false;
}

bool TessivoOverlay::OnDisplayChange(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    ConfigStore& store = Store();
    const int active = store.GetInt(ActiveScreen);
    EyeTracker* tracker = Tracker();
    if (EyeTrackerAPI* api = tracker ? tracker->Api() : nullptr) {
        ScreenInfo tracked(active == 0);
        if (UserScreenSizeMm(store, active, tracked.widthMm, tracked.heightMm))
            api->setScreen(tracked);
        else
            api->refreshScreen();
    }
    // The base measures the overlay's own monitor again.
    return UIWindowsRoot::OnDisplayChange(wParam, lParam, result);
}

int TessivoOverlay::OnTimer(int timerId) {
    int result = EventNotHandled;
    if (refreshTimerId != 0 && timerId == refreshTimerId) {
        UpdateStacking();
        result = 0;
    }
    // Fades step on the root's timers too.
    UIWindows::OnTimer(timerId);
    return result;
}

// ---- Stacking and dimming ----

void TessivoOverlay::UpdateStacking() {
    ProgramWindows& windows = *windows_;
    if (UIWindowsRoot* dimmingBox = windows.DimmingBox()) {
        const bool dim = IsShownForDimming(windows.SettingsWindow()) || IsShownForDimming(windows.ModeBar());
        const uint8_t opacity = dim ? kDimmedOpacity : 0;
        if (!IsDimmingTo(dimmingBox, opacity))
            dimmingBox->FadeTo(opacity);
    }

    // The calls below wait for other GUI threads, which may bring a nested notice back here.
    if (stackingRunning_)
        return;
    stackingRunning_ = true;

    UIWindowsRoot* anchor = UIWindowsDwellOverlay::Existing();
    if (HWND top = anchor ? static_cast<HWND>(anchor->hwnd) : nullptr;
        top && (GetWindowLongW(top, GWL_STYLE) & WS_VISIBLE) && WindowAboveOwnWindows(top) != nullptr)
        SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    auto chain = [&anchor](UIWindowsRoot* window) {
        if (window && anchor && window->PlaceBelow(anchor))
            anchor = window;
    };
    chain(this);
    chain(windows.AboutWindow());
    chain(windows.Wizard());
    chain(windows.AccessButton());
    if (IsWindowShown(windows.DimmingBox())) {
        chain(windows.ModeBar());
        chain(windows.SettingsWindow());
        chain(windows.DimmingBox());
    }
    stackingRunning_ = false;
}

// ---- The Grid 2 ----

void TessivoOverlay::OnGridChanged() {
    if (!gridImage)
        return;
    if (!gridImage->ownedImage)
        gridImage->SetImage(std::make_unique<Image>());
    Image* picture = gridImage->ownedImage.get();
    TheGrid2Support* grid = Grid();
    if (grid && grid->PaintCells(*gridImage)) {
        if (!picture->GetDrawContext()->EndDraw())
            LogLine(logger::Warning, L"Gaze overlay: the cells of The Grid 2 could not be drawn.");
    } else {
        picture->SetSize({0, 0});  // nothing to show: no grid, or its window is gone
    }
    picture->MarkPixelsChanged();  // the next paint takes the new pixels
    Invalidate();

    SetMonitor(Store().GetInt(ActiveScreen));
    const Rect<int>& m = screen.bounds;
    SetRect({m.left, m.top}, {m.right - m.left + 1, m.bottom - m.top + 1}, false);
    if (HWND window = hwnd.load())
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// ---- Drawing ----

std::optional<Rect<int>> TessivoOverlay::GetLayeredContent() {
    Rect<int> content = NoArea();
    if (!gazeMarker.HasNaN()) {
        const Vector2<int> centre = gazeMarker.Round();
        const int reach = static_cast<int>(kMarkerDiameter / 2) + 2;  // the smoothed edge too
        content = Inclusive(centre.x - reach, centre.y - reach, centre.x + reach, centre.y + reach);
    }
    if (gridImage && gridImage->IsShown() && gridImage->ownedImage) {
        const Image& cells = *gridImage->ownedImage;
        if (cells.width > 0 && cells.height > 0)
            content = BoundingUnion(content, gridImage->GetRect());
    }
    return content;
}

void TessivoOverlay::Draw(RenderContext* context, const Rect<int>& rect) {
    if (gazeMarker.HasNaN())
        return;
    const Vector2<int> centre = gazeMarker.Round();
    context->FillEllipse({rect.left + centre.x, rect.top + centre.y}, {kMarkerDiameter, kMarkerDiameter}, kMarkerColour,
                         0.0);
}
