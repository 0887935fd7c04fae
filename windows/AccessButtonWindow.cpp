/*
 * Keeps a gaze-operated button at a screen edge and turns its activation into showing or hiding
 * the mode bar. Settings notices are marshalled to ApplyPlacement, which picks the monitor,
 * opacity, place and icon in turn; gaze ticks and mouse moves refresh the opacity in between.
 * Activation runs from AccessButton::GazeActivate through the button's command to OnCommand. The
 * button's area is copied under a lock whenever it may have changed, so that HitTest can answer
 * from another thread without touching the element tree.
 */
#include "windows/AccessButtonWindow.h"

#include <memory>

#include "core/Callback.h"
#include "core/ConfigStore.h"
#include "core/LocalizedText.h"
#include "core/Rounding.h"
#include "core/SettingValues.h"
#include "gaze/CursorControl.h"
#include "gaze/ProgramWindows.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"
#include "ui/GuiThreadCall.h"
#include "ui/UIWindowsDwellOverlay.h"
#include "ui/UIWindowsImage.h"
#include "windows/SharedServices.h"
#include "windows/WindowLayout.h"

using windowlayout::FillParent;
using windowservices::ExistingStore;

namespace {

constexpr unsigned kAccessButtonTitleText = 1003;
constexpr uint8_t kAccessButtonFadeStep = 20;
constexpr uint8_t kResting = 128;
constexpr uint8_t kLit = 255;
constexpr int kFrame = 5;
constexpr int kIconMargin = 10;
constexpr uint8_t kIconFadeStep = 5;

// The values stored in the AccessButton setting; Place and UpdateOpacity compare the stored number
// with them, so they cannot be renumbered.
enum Placement : int32_t { Hidden = 0, Top = 1, Bottom = 2, Left = 3, Right = 4 };

// The icon of each mouse mode, by mode (0 paused ... 4 double click).
constexpr unsigned kModeIcons[] = {107, 103, 105, 132, 106};

bool WizardShown(ProgramWindows& windows) {
    return IsWindowShown(windows.Wizard());
}

}  // namespace

AccessButton::AccessButton() {
    commandId = AccessButtonWindow::kButtonCommand;
    // The order is left, top, right, bottom: the dwell area grows upwards and nowhere else.
    dwellMargins = Rect<int>(0, AccessButtonWindow::kReachAbove, 0, 0);
    buttonFlags = 0;  // no caption: the mode icon is its only content
    FillParent(*this, 0);
}

// Runs the event and the command first, then decides whether the pointer has to leave the button.
// The steps after the command matter for dwell clicking alone, so they return early in the other
// cases.
void AccessButton::GazeActivate() {
    if (UIWindowsDwellOverlay* overlay = UIWindowsDwellOverlay::Existing())
        overlay->Hide(nullptr);
    // Like a click: the gaze must reach the mode bar also where gaze commands are told apart.
    UIWindowsControl* source = this;
    ControlActivatedEvent.FireWithArgs(&source);
    if (UIWindows* target = CommandTarget())
        target->OnCommand(this, commandId);

    ConfigStore* store = ExistingStore();
    if (!store || GetMouseMode(*store) == EMouseMode::Paused || GetActivationMethod(*store) != EActivationMethod::Dwell)
        return;
    // A pointer that is not on the button, or whose position cannot be read, stays where it is.
    POINT cursor{};
    if (!GetCursorPos(&cursor) || !GetScreenRect().Contains({static_cast<int>(cursor.x), static_cast<int>(cursor.y)}))
        return;
    // The gaze pointer rests on the button: its next dwell click would toggle the bar again.
    EyeTracker* tracker = EyeTracker::Existing();
    EyeTrackerAPI* api = tracker ? tracker->Api() : nullptr;
    CursorControl* cursorControl = CursorControl::Existing();
    if (!api || !cursorControl)
        return;
    // The target is the middle of the tracked screen's top edge: bounds of 0 to 1919 give x = 959.
    const Rect<int> tracked = api->getScreen().bounds;
    cursorControl->MoveTo({(tracked.left + tracked.right) / 2, tracked.top});
}

AccessButtonWindow::AccessButtonWindow(ProgramWindows& windows) : windows_(windows) {
    windowClass.lpszClassName = L"AccessButtonWindow";
    frameFlags = FrameCustom | FrameTopmostTool | FrameCloseHides | FrameResizable | FrameLayered;
    behaviourFlags &= static_cast<uint8_t>(~(WindowHasCaption | WindowActivateOnShow));
    borderWidths = Rect<int>(kFrame, kFrame, kFrame, kFrame);
    backgroundColor = Color32i{0, 0, 0, 0};
    gazeActivationEnabled = true;
    fadeStep = kAccessButtonFadeStep;
    if (ConfigStore* store = ConfigStore::Instance())
        store->changeListeners.Add(
            this, MakeMarshalledCallback<UIWindowsRoot>(this, this, &AccessButtonWindow::ApplyPlacement));
    // The window exists before any notice arrives: a notice that had to start it would wait for its
    // OnCreate, which reads the store whose lock the notifying thread holds.
    Start();
    // OnCreate places the window but chooses no mode icon and publishes no hit area; this call
    // does both, on the GUI thread.
    PostToGuiThread(this, this, &AccessButtonWindow::ApplyPlacement);
}

AccessButtonWindow::~AccessButtonWindow() {
    if (ConfigStore* store = ConfigStore::Existing())
        store->changeListeners.Remove(this);
    ForgetInstance(this);
    Close();
}

bool AccessButtonWindow::HitTest(const Vector2<int>& screenPoint) {
    // The rectangle has four fields, so without the lock a reader could see half of an old area
    // and half of a new one.
    ScopedLock lock(hitAreaLock_);
    return hitArea_.Contains(screenPoint);
}

void AccessButtonWindow::PublishHitArea() {
    // With inclusive edges, a rectangle from 0 to -1 contains no point, so HitTest fails
    // everywhere.
    Rect<int> area(0, 0, -1, -1);
    if (button && button->IsShown() && button->AreAncestorsVisible() && IsShown())
        area = button->GetDwellArea();
    // The area is worked out before the lock is taken, so a HitTest on the other thread waits for
    // no more than a copy.
    ScopedLock lock(hitAreaLock_);
    hitArea_ = area;
}

StringW AccessButtonWindow::GetWindowTitle() {
    return LocalizedText(kAccessButtonTitleText).GetText();
}

void AccessButtonWindow::OnCreate() {
    auto container = std::make_unique<UIWindows>();
    FillParent(*container, 0);
    container->Show(ShowDefaultMode);
    auto icon = std::make_unique<UIWindowsImage>();
    FillParent(*icon, kIconMargin);
    icon->slideDistance = 0;
    icon->fadeStep = kIconFadeStep;
    auto accessButton = std::make_unique<class AccessButton>();
    accessButton->Show(ShowDefaultMode);
    // The button owns the icon and the container owns the button; the two members only point into
    // the tree.
    modeIcon = accessButton->AddChild(std::move(icon));
    button = container->AddChild(std::move(accessButton));
    AddChild(std::move(container));
    Place();
    SetOpacity(kResting);
    UIWindowsRoot::OnCreate();
}

void AccessButtonWindow::ApplyPlacement() {
    ConfigStore* store = ExistingStore();
    if (!store || !button)
        return;
    // Place computes from the bounds of the chosen monitor, so the monitor is set before it.
    SetMonitor(store->GetInt(ActiveScreen));
    UpdateOpacity();
    Place();
    ShowModeIcon(SettingValue(GetMouseMode(*store)));
    PublishHitArea();
}

void AccessButtonWindow::Place() {
    ConfigStore* store = ExistingStore();
    if (!store)
        return;
    const Rect<int>& m = screen.bounds;
    const int width = m.right - m.left + 1;
    const int height = m.bottom - m.top + 1;
    const int size = store->GetInt(AccessButtonSize);
    // 5 % of the monitor's width, and 17 % more for every 200 of the size setting; the height keeps
    // the monitor's aspect ratio.
    const int w = RoundToInt((size / 200.0 * 17.0 + 5.0) * width / 100.0);
    // Multiplied before dividing, as h / w would be cut to 0 in integers: 1080 * 259 / 1920 = 145.
    // The test avoids a division by zero on an empty monitor rectangle.
    const int h = width > 0 ? height * w / width : 0;
    OutputDebugStringW(StringW(L"W:%d\n Size:%f\n res:%d\n", width, static_cast<double>(size), w).CStr());
    Vector2<int> position;
    switch (store->GetInt(AccessButton)) {
    // Centred along the edge: for 0 to 1919 and w = 259, x = 959 - 129 = 830.
    case Top: position = {(m.left + m.right) / 2 - w / 2, m.top}; break;
    case Bottom: position = {(m.left + m.right) / 2 - w / 2, m.bottom - h}; break;
    case Left: position = {m.left, (m.top + m.bottom) / 2 - h / 2}; break;
    case Right: position = {m.right - w, (m.top + m.bottom) / 2 - h / 2}; break;
    default: return;  // hidden or unknown: the window stays where it is
    }
    SetRect(position, {w, h}, false);
}

void AccessButtonWindow::ShowModeIcon(int32_t mouseMode) {
    // Settings notices of all kinds lead here; without this test an unrelated change would flash
    // the icon again. The initial -1 lets the first mode through.
    if (!modeIcon || mouseMode == lastMouseMode)
        return;
    // A fade still running from the previous mode is finished first, so it does not carry over to
    // the new icon.
    modeIcon->FinishFade();
    // A mode outside the table keeps the previous picture.
    const bool known = mouseMode >= 0 && mouseMode < static_cast<int32_t>(std::size(kModeIcons));
    if (known)
        modeIcon->SetImage(Image::FromIcon(kModeIcons[mouseMode]));
    modeIcon->Show(ShowDefaultMode);
    // A new mode shows its icon briefly; the paused mode keeps it on the button.
    if (mouseMode != SettingValue(EMouseMode::Paused))
        modeIcon->FadeTo(0);
    lastMouseMode = mouseMode;
}

void AccessButtonWindow::UpdateOpacity() {
    // While the wizard is shown, the opacity is left as it is.
    if (WizardShown(windows_))
        return;
    ConfigStore* store = ExistingStore();
    if (!store || store->GetInt(AccessButton) == Hidden) {
        FadeTo(0);
        return;
    }
    // Lit means that the highlight has reached 255 and its timer has stopped; while it still rises
    // or falls, the window stays at the resting opacity.
    const bool lit = button && button->highlightLevel == kLit && button->highlightTimer == 0;
    FadeTo(lit ? kLit : kResting);
}

int AccessButtonWindow::OnShow() {
    const int result = UIWindowsRoot::OnShow();
    // One tick straight away brings the opacity, frame colour and hit area up to date without
    // waiting for the next gaze tick.
    GazeTick();
    return result;
}

int AccessButtonWindow::OnHide() {
    const int result = UIWindowsRoot::OnHide();
    // A hidden button is hit nowhere (the visible flag may still be set while it goes).
    ScopedLock lock(hitAreaLock_);
    hitArea_ = Rect<int>(0, 0, -1, -1);
    return result;
}

bool AccessButtonWindow::OnDisplayChange(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    UIWindowsRoot::OnDisplayChange(wParam, lParam, result);
    // A new resolution changes the bounds that size and position derive from, so both are computed
    // again.
    ApplyPlacement();
    *result = 0;
    return true;
}

int AccessButtonWindow::GazeTick() {
    // The base tick is skipped as well, so no dwell builds up on the button while the wizard is
    // open.
    if (WizardShown(windows_)) {
        CancelDwell();
        return 0;
    }
    if (IsShown()) {
        UpdateOpacity();
        if (EyeTracker* tracker = EyeTracker::Existing())
            SetBackgroundColor(tracker->GetTrackingStatus().colour);  // the frame around the button
        // Repeated on each tick while shown, so HitTest also follows moves that no settings notice
        // announces.
        PublishHitArea();
    }
    return UIWindowsRoot::GazeTick();
}

int AccessButtonWindow::OnMouseMove(const Vector2<int>& point) {
    const int result = UIWindowsRoot::OnMouseMove(point);
    UpdateOpacity();
    return result;
}

int AccessButtonWindow::OnMouseLeave() {
    const int result = UIWindowsRoot::OnMouseLeave();
    UpdateOpacity();
    return result;
}

int AccessButtonWindow::OnCommand(UIWindowsControl*, int commandId) {
    if (commandId != kButtonCommand)
        return EventNotHandled;
    // A drag held by the gaze pointer ends before the bar comes or goes.
    if (CursorControl* cursor = CursorControl::Existing(); cursor && cursor->IsLeftButtonHeld())
        cursor->LeftUp();
    ProgramWindows& windows = windows_;
    UIWindowsRoot* modeBar = windows.ModeBar();
    // A hidden bar is shown and the settings window, if there is one, fades out. A shown bar is
    // hidden if it accepts gaze activation; otherwise it stays, and the command still counts as
    // handled.
    if (!IsWindowShown(modeBar)) {
        windows.ShowModeBar();
        if (UIWindowsRoot* settings = windows.SettingsWindow())
            settings->FadeTo(0);
    } else if (modeBar->gazeActivationEnabled) {
        windows.HideModeBar();
    }
    return 0;
}
