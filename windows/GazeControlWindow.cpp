/*
 * Builds and runs a floating bar of large buttons that switch the mouse mode by hand or by gaze,
 * with a status cell for the eye tracker and an update notice. A command writes the new mode to
 * the settings store; the store's notice then brings ApplySettings, which refreshes the monitor,
 * the placement and the buttons, so the store and not the buttons holds the mode. OnCreate must
 * build the contents before it places the bar and subscribes. Gaze ticks drive the status cell,
 * while timers drive the delayed hide and the flashing of the update button.
 */
#include "windows/GazeControlWindow.h"

#include <cwchar>
#include <iterator>
#include <memory>

#include "core/Callback.h"
#include "core/ConfigStore.h"
#include "core/Log.h"
#include "core/ModuleFiles.h"
#include "core/Rounding.h"
#include "core/SettingValues.h"
#include "core/TextIds.h"
#include "gaze/ProgramWindows.h"
#include "services/ProgramUpdate.h"
#include "tracking/EyeTracker.h"
#include "ui/GuiThreadCall.h"
#include "ui/Palette.h"
#include "ui/RenderContext.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsProgressIndicator.h"
#include "ui/UIWindowsStatic.h"
#include "ui/UIWindowsTrackingMonitor.h"
#include "windows/EyeTrackingStatusStatic.h"
#include "windows/FollowedUpdate.h"
#include "windows/SharedServices.h"
#include "windows/UserGuide.h"
#include "windows/WindowLayout.h"

using layoutrules::Percent;
using layoutrules::PercentCentred;
using layoutrules::Pixels;
using layoutrules::Stacked;

using windowlayout::FillParent;
using windowservices::ExistingStore;

namespace {

constexpr unsigned kGazeControlWindowIcon = 101;
constexpr unsigned kProfilePicture = 108;
constexpr unsigned kModeStateImage = 134;
constexpr unsigned kGazeControlLockPicture = 210;

// BuildContents lifts the strip by this much and MakeFloating reserves the same height, scaled, as
// the top border, so one value must serve both.
constexpr int kGazeControlCaptionHeight = 40;
// Unscaled: MakeFloating multiplies it by the DPI scale, so at 1.5 the minimum is 945 by 780
// pixels.
constexpr Vector2<int> kGazeControlMinimumSize{630, 520};

constexpr Color32i kGazeControlWhite{255, 255, 255, 255};
constexpr Color32i kNone{0, 0, 0, 0};
constexpr Color32i kProfileGrey = palette::kLightGrey;
constexpr Color32i kStatusDark = palette::kNearBlack;

struct CaptionButton {
    int commandId;
    unsigned picture;
};
// Added in this order, each stacked left of the one before: the hide button is rightmost.
constexpr CaptionButton kCaptionButtons[] = {
    {GazeControlWindow::kHideCommand, 154},
    {GazeControlWindow::kAboutCommand, 130},
    {GazeControlWindow::kUserGuideCommand, 131},
    {GazeControlWindow::kUpdateCommand, 155},
};

// BuildRows makes one button per entry and RefreshButtons finds it again by commandId to compare
// mouseMode with the stored mode, so each commandId must be unique.
struct ModeButton {
    int commandId;
    EMouseMode mouseMode;  // the mode the button stands for
    unsigned text;
    unsigned picture;
};
// The entries go into the four cells of BuildRows in this order; one more entry here needs one
// more cell there, or the loop reads past the array.
constexpr ModeButton kModeButtons[] = {
    {GazeControlWindow::kPauseCommand, EMouseMode::Paused, textid::kPause, 107},
    {GazeControlWindow::kMoveAndClickCommand, EMouseMode::LeftClick, textid::kClick, 103},
    {GazeControlWindow::kDoubleClickCommand, EMouseMode::DoubleClick, textid::kDoubleClick, 132},
    {GazeControlWindow::kDragCommand, EMouseMode::LeftDrag, 1012, 105},
};
constexpr unsigned kGazeControlSettingsPicture = 102;

// The parent owns the child from here on; the returned pointer is borrowed and valid only as long
// as the parent keeps the child.
template <typename T>
T* AddShownControl(UIWindows& parent, std::unique_ptr<T> child) {
    child->Show(ShowDefaultMode);
    return parent.AddChild(std::move(child));
}

std::unique_ptr<UIWindowsButton> RowButton(int commandId, unsigned text, unsigned picture) {
    auto button = std::make_unique<UIWindowsButton>();
    button->commandId = commandId;
    button->SetText(LocalizedText(text));
    button->captionFont.SetSize(46.0);
    button->captionImage = Image::FromIcon(picture);
    button->buttonFlags &= static_cast<uint8_t>(~ButtonShowCaption);
    FillParent(*button, 5);
    return button;
}

void FadeToShown(UIWindows* element) {
    if (element)
        element->FadeIn();
}

// Starts a fade only when the element is not already on its way there: this runs on every tick.
void ShowOrFade(UIWindows* element, bool show) {
    if (!element)
        return;
    // An element that is fading out counts as not showing, so a state that returns in the middle
    // of the fade brings it back in.
    const bool showing = element->IsShown() && !element->IsFadingOut();
    if (show && !showing)
        element->FadeIn();
    else if (!show && showing)
        element->FadeTo(0);
}

// Edges are inclusive, hence the 1: a monitor from 0 to 1919 has its centre at 960.
Vector2<int> CentreOf(const Rect<int>& r) {
    return {(r.left + r.right + 1) / 2, (r.top + r.bottom + 1) / 2};
}

// INT_MIN marks a coordinate without a value; one such coordinate makes the whole pair unusable.
bool IsUnset(const Vector2<int>& v) {
    return v.x == INT_MIN || v.y == INT_MIN;
}

// A stored rectangle: four integers separated by ";" and a real size.
bool ParsePlacement(const StringW& text, Rect<int>& out) {
    if (text.length == 0)
        return false;
    int x = 0, y = 0, w = 0, h = 0;
    // Catches trailing text: "100;50;630;520" converts four values and passes, while
    // "100;50;630;520x" converts five and is refused.
    wchar_t rest = 0;
    if (swscanf(text.CStr(), L"%d;%d;%d;%d%lc", &x, &y, &w, &h, &rest) != 4 || w <= 0 || h <= 0)
        return false;
    // With inclusive edges, x 100 and width 630 give left 100 and right 729.
    out = Inclusive(x, y, x + w - 1, y + h - 1);
    return true;
}

}  // namespace

// Keeps only a reference to windows, which must therefore outlive the bar. Start comes last, so
// that the class name, frame flags and colours are in place when the window is made.
GazeControlWindow::GazeControlWindow(ProgramWindows& windows) : windows_(windows) {
    windowClass.lpszClassName = L"GazeControlWindow";
    image.LoadIcon(kGazeControlWindowIcon);
    gazeActivationEnabled = true;
    defaultShowMode = ShowFramed;
    frameFlags =
        FrameCustom | FrameTopmostTool | FrameCloseHides | FrameHideWhenMinimised | FrameResizable | FrameLayered;
    behaviourFlags = WindowHasCaption;  // not brought to the foreground when shown
    fadeStep = 20;
    backgroundColor = kGazeControlWhite;
    borderColor = palette::kAccent;
    Start();
}

// Close is called here and not left to a base destructor, where virtual calls would no longer
// reach this class's OnHide and OnDestroy. Unsubscribing first keeps new notices away from a bar
// that is going.
GazeControlWindow::~GazeControlWindow() {
    Unsubscribe();
    ForgetInstance(this);
    Close();
}

StringW GazeControlWindow::GetWindowTitle() {
    return LocalizedText(textid::kProgramName).GetText();
}

// Looks both up without creating them, so a call late in the shutdown does nothing for one that is
// gone.
void GazeControlWindow::Unsubscribe() {
    if (ConfigStore* store = ExistingStore())
        store->changeListeners.Remove(this);
    if (ProgramUpdate* update = FollowedUpdate())
        update->observers.Remove(this);
}

// ---- Contents ----

void GazeControlWindow::BuildContents() {
    // The three builders called below add their elements to captionStrip, so it has to exist
    // first. It reaches from the caption down to the bar's bottom edge.
    auto strip = std::make_unique<UIWindows>();
    strip->layout.x = Pixels(0);
    strip->layout.y = Pixels(-kGazeControlCaptionHeight);
    strip->layout.right = Pixels(0);
    strip->layout.bottom = Pixels(0);
    strip->flags |= ElementClickThrough;
    captionStrip = AddShownControl(*this, std::move(strip));
    BuildCaptionButtons();
    BuildProfilePanel();
    BuildRows();
}

void GazeControlWindow::BuildCaptionButtons() {
    for (const CaptionButton& entry : kCaptionButtons) {
        auto button = std::make_unique<UIWindowsButton>();
        button->commandId = entry.commandId;
        button->captionImage = Image::FromIcon(entry.picture);
        button->buttonFlags &= static_cast<uint8_t>(~ButtonShowCaption);
        // Only the tinted picture is to be seen, so the button's own colours are fully
        // transparent.
        button->backgroundColor = button->borderColor = button->highlightColor = button->fillColor = kNone;
        button->tintImage = true;
        button->tintHighlighted = {255, 255, 255, 128};
        button->tintNormal = {32, 32, 32, 128};
        button->layout.y = Pixels(0);
        button->layout.right = Stacked(10);
        button->layout.width = Pixels(80);
        button->layout.height = Pixels(kGazeControlCaptionHeight);
        if (entry.commandId == kUpdateCommand) {
            // Shown only while an update waits to be installed.
            button->tintNormal = {255, 32, 32, 255};
            button->flashColor = {255, 255, 224, 255};
            // Added without Show, unlike the others: OnUpdateStateChanged shows it. It is the last
            // of the row, so no other button is stacked on it and its absence leaves no gap.
            captionStrip->AddChild(std::move(button));
        } else {
            AddShownControl(*captionStrip, std::move(button));
        }
    }
}

void GazeControlWindow::BuildProfilePanel() {
    auto panel = std::make_unique<UIWindows>();
    panel->layout.x = PercentCentred(50.0f);
    panel->layout.y = Stacked(50);
    panel->layout.width = Percent(50.0f);
    panel->layout.height = Pixels(45);
    UIWindows* profilePanel = AddShownControl(*captionStrip, std::move(panel));

    auto box = std::make_unique<UIWindows>();
    box->layout.x = Pixels(5);
    box->layout.y = Pixels(5);
    box->layout.right = Pixels(5);
    box->layout.bottom = Pixels(0);
    box->backgroundColor = kProfileGrey;
    UIWindows* profileBox = AddShownControl(*profilePanel, std::move(box));

    auto picture = std::make_unique<UIWindowsStatic>();
    picture->layout.x = Pixels(5);
    picture->layout.y = Pixels(5);
    picture->layout.width = Pixels(60);
    picture->layout.bottom = Pixels(5);
    picture->captionImage = Image::FromIcon(kProfilePicture);
    picture->backgroundColor = kProfileGrey;
    picture->captionFont.SetSize(12.0);
    AddShownControl(*profileBox, std::move(picture));

    auto label = std::make_unique<UIWindowsStatic>();
    label->layout.x = Pixels(65);
    label->layout.y = Pixels(5);
    label->layout.right = Pixels(5);
    label->layout.bottom = Pixels(5);
    label->backgroundColor = kProfileGrey;
    label->captionFont.SetSize(24.0);
    label->slideDistance = 0;
    // Kept as a member because RefreshButtons writes the current profile's name into it.
    profileLabel = AddShownControl(*profilePanel, std::move(label));
}

// Returns the row with its cells as children 0, 1 and 2 from left to right, which is how BuildRows
// addresses them. In a row 600 wide the cells cover 0 to 198, 201 to 399 and 408 to 600.
UIWindows* GazeControlWindow::AddRow(UIWindows& body) {
    auto row = std::make_unique<UIWindows>();
    row->layout.x = Pixels(0);
    row->layout.right = Pixels(0);
    row->layout.y = {LayoutSpread, 0.0f, 0};
    row->layout.height = Stacked(10);
    UIWindows* added = AddShownControl(body, std::move(row));
    // Three cells: left and middle a third each, the right one the rest.
    auto first = std::make_unique<UIWindows>();
    first->layout.x = Pixels(0);
    first->layout.width = Percent(33.0f);
    auto second = std::make_unique<UIWindows>();
    second->layout.x = PercentCentred(50.0f);
    second->layout.width = Percent(33.0f);
    auto third = std::make_unique<UIWindows>();
    third->layout.right = Pixels(0);
    third->layout.width = Percent(32.0f);
    // This has to come before the moves below, which empty the three owners.
    for (auto* cell : {first.get(), second.get(), third.get()}) {
        cell->layout.y = Pixels(0);
        cell->layout.bottom = Pixels(0);
    }
    AddShownControl(*added, std::move(first));
    AddShownControl(*added, std::move(second));
    AddShownControl(*added, std::move(third));
    return added;
}

void GazeControlWindow::BuildRows() {
    auto bodyElement = std::make_unique<UIWindows>();
    bodyElement->layout.x = Pixels(0);
    bodyElement->layout.y = Stacked(0);
    bodyElement->layout.right = Pixels(0);
    bodyElement->layout.bottom = Pixels(0);
    UIWindows* body = AddShownControl(*captionStrip, std::move(bodyElement));
    UIWindows* rows[] = {AddRow(*body), AddRow(*body)};

    // Row 1: pause, move and click, the status; row 2: double click, drag, settings.
    UIWindows* modeCells[] = {rows[0]->Child(0), rows[0]->Child(1), rows[1]->Child(0), rows[1]->Child(1)};
    for (size_t i = 0; i < std::size(kModeButtons); ++i) {
        const ModeButton& mode = kModeButtons[i];
        auto button = RowButton(mode.commandId, mode.text, mode.picture);
        button->buttonFlags |= ButtonIndicator1;
        // The picture for the selected style, which RefreshButtons gives to the button of the
        // stored mode.
        button->selectedImage = Image::FromIcon(kModeStateImage);
        AddShownControl(*modeCells[i], std::move(button));
    }
    auto settings = RowButton(kSettingsCommand, textid::kSettings, kGazeControlSettingsPicture);
    settings->buttonFlags |= ButtonInnerMargin;
    // Kept because ApplySettingsLock blocks and marks this button while the settings are locked.
    settingsButton = AddShownControl(*rows[1]->Child(2), std::move(settings));
    AddStatusCell(*rows[0]->Child(2));
}

// Lays two layers over the same dark box: the tracking monitor, and a stack with the state's text
// in the upper 60 percent and the progress indicator in the lower 40. GazeTick fades the monitor
// and the indicator by the tracker's state; the label decides for itself.
void GazeControlWindow::AddStatusCell(UIWindows& cell) {
    auto box = std::make_unique<UIWindows>();
    box->layout.x = Stacked(11);
    box->layout.y = Pixels(11);
    box->layout.right = Stacked(11);
    box->layout.bottom = Pixels(11);
    box->backgroundColor = kStatusDark;
    UIWindows* darkBox = AddShownControl(cell, std::move(box));

    auto monitor = std::make_unique<UIWindowsTrackingMonitor>();
    monitor->layout.x = Pixels(0);
    monitor->layout.y = Pixels(0);
    monitor->layout.width = Percent(100.0f);
    monitor->layout.height = Percent(100.0f);
    monitor->backgroundColor = kStatusDark;
    monitor->slideDistance = 0;  // a sliding fade would draw it beside the dark box
    trackingMonitor = AddShownControl(*darkBox, std::move(monitor));

    auto stack = std::make_unique<UIWindows>();
    FillParent(*stack, 0);
    UIWindows* statusStack = AddShownControl(*darkBox, std::move(stack));

    auto label = std::make_unique<EyeTrackingStatusStatic>();
    // The label's first refresh already ran in its constructor; from the next one on it gives way
    // to the monitor while the tracker tracks.
    label->alwaysShow = false;
    label->layout.x = Pixels(0);
    label->layout.y = Pixels(0);
    label->layout.right = Pixels(0);
    label->layout.height = Percent(60.0f);
    label->captionFont.SetColor(kGazeControlWhite);
    label->captionFont.SetSize(16.0);
    label->captionFont.SetAlignment(kAlignCentre);
    label->captionWraps = true;  // the cell is narrow: a state's text would shrink unreadably
    label->slideDistance = 0;
    statusLabel = AddShownControl(*statusStack, std::move(label));

    auto indicator = std::make_unique<UIWindowsProgressIndicator>();
    indicator->layout.x = Pixels(0);
    indicator->layout.right = Pixels(0);
    indicator->layout.bottom = Pixels(0);
    indicator->layout.height = Percent(40.0f);
    indicator->slideDistance = 0;
    progressIndicator = AddShownControl(*statusStack, std::move(indicator));
}

// ---- Life cycle ----

void GazeControlWindow::OnCreate() {
    // The steps below use the children: MakeFloating fades in captionStrip, and the settings and
    // update refreshes look up buttons.
    BuildContents();
    // The monitor comes before the placement: choosing it later would centre the restored bar.
    if (ConfigStore* store = ExistingStore())
        SetMonitor(store->GetInt(ActiveScreen));
    // Called directly because UpdatePlacement returns before its own MakeFloating while the
    // settings window is open, which would leave the bar without a place.
    MakeFloating();
    UpdatePlacement();
    if (ConfigStore* store = ExistingStore())
        store->changeListeners.Add(
            this, MakeMarshalledCallback<UIWindowsRoot>(this, this, &GazeControlWindow::ApplySettings));
    if (ProgramUpdate* update = FollowedUpdate())
        update->observers.Add(
            this, MakeMarshalledCallback<UIWindowsRoot>(this, this, &GazeControlWindow::OnUpdateStateChanged));
    // Notices only tell of later changes, so the current settings and update state are applied
    // once by hand.
    ApplySettings();
    OnUpdateStateChanged();
    UIWindowsRoot::OnCreate();
}

void GazeControlWindow::OnDestroy() {
    // Comes before the timers are stopped, so that no new update notice starts the blink timer
    // again.
    Unsubscribe();
    StopTimerOf(hideTimer);
    StopTimerOf(updateBlinkTimer);
    UIWindowsRoot::OnDestroy();
}

// Takes the id by reference and zeroes it: 0 means that no timer runs, and a second call does
// nothing.
void GazeControlWindow::StopTimerOf(int32_t& timerId) {
    if (timerId != 0)
        StopTimer(this, timerId);
    timerId = 0;
}

// ---- Settings ----

void GazeControlWindow::ApplySettings() {
    // Notices that the bar's own changes cause while it applies the last one are not needed.
    static bool applyingSettings = false;
    if (applyingSettings)
        return;
    ConfigStore* store = ExistingStore();
    if (!store)
        return;
    applyingSettings = true;
    SetMonitor(store->GetInt(ActiveScreen));
    if (hwnd)
        UpdatePlacement();
    RefreshButtons();
    applyingSettings = false;
    ApplySettingsLock();
}

void GazeControlWindow::ApplySettingsLock() {
    ConfigStore* store = ExistingStore();
    if (!settingsButton || !store)
        return;
    const bool locked = store->GetBool(ConfigLocked);
    // Held to the end of the function, so that the flag, the picture and the style change together
    // for any thread that takes the same lock.
    ScopedLock lock(settingsButton->elementLock);
    // gazeBlocked doubles as the memory of the last applied lock; without this test every settings
    // notice would set the style and repaint again.
    if (locked == settingsButton->gazeBlocked)
        return;
    settingsButton->gazeBlocked = locked;
    settingsButton->selectedKeepsFace = locked;
    if (locked) {
        settingsButton->buttonFlags |= ButtonIndicator1;
        settingsButton->selectedImage = Image::FromIcon(kGazeControlLockPicture);
        settingsButton->SetStyle(ButtonStyleSelected);
    } else {
        settingsButton->buttonFlags &= static_cast<uint8_t>(~ButtonIndicator1);
        settingsButton->selectedImage.reset();
        settingsButton->SetStyle(ButtonStyleNormal);
    }
    settingsButton->Invalidate();
}

void GazeControlWindow::RefreshButtons() {
    // Called from another thread, it hands itself over to the GUI thread and returns; while there
    // is no native window it goes on in place.
    if (!IsGuiThread() && hwnd) {
        RunOnGuiThread(this, this, &GazeControlWindow::RefreshButtons);
        return;
    }
    ConfigStore* store = ExistingStore();
    if (!store)
        return;
    const EMouseMode mode = GetMouseMode(*store);
    for (const ModeButton& entry : kModeButtons) {
        UIWindowsButton* button = FindChild<UIWindowsButton>(entry.commandId);
        // MoveOnly belongs to no entry, so in that mode none of the four buttons is selected.
        const uint8_t style = mode == entry.mouseMode ? ButtonStyleSelected : ButtonStyleNormal;
        if (button && button->GetStyle() != style) {
            button->SetStyle(style);
            button->Invalidate();
        }
    }
    if (profileLabel) {
        const StringW profile = store->GetString(CurrentUserProfile);
        // The stored name "default" is an identifier; the label shows its translated text instead.
        profileLabel->SetText(profile == StringW(L"default") ? LocalizedText(textid::kDefaultProfile)
                                                             : LocalizedText(profile));
    }
}

// ---- Commands ----

void GazeControlWindow::ChangeMouseMode(int commandId) {
    ConfigStore* store = ExistingStore();
    if (!store)
        return;
    // Read once, before any change, because each command toggles against it: the click command
    // turns Paused into LeftClick, and LeftClick into MoveOnly.
    const EMouseMode mode = GetMouseMode(*store);
    switch (commandId) {
    case kPauseCommand:
        SetMouseMode(*store, mode == EMouseMode::Paused ? EMouseMode::MoveOnly : EMouseMode::Paused);
        break;
    case kMoveAndClickCommand:
        SetMouseMode(*store, mode == EMouseMode::LeftClick ? EMouseMode::MoveOnly : EMouseMode::LeftClick);
        break;
    case kDoubleClickCommand:
    case kDragCommand: {
        // These two modes hold until the user changes them again.
        const EMouseMode chosen = commandId == kDoubleClickCommand ? EMouseMode::DoubleClick : EMouseMode::LeftDrag;
        // The lock goes along with the mode: the drag command in LeftClick sets LeftDrag and 1,
        // and the same command again sets MoveOnly and 0.
        const bool release = mode == chosen;
        SetMouseMode(*store, release ? EMouseMode::MoveOnly : chosen);
        store->SetBool(MouseModeLock, release ? 0 : 1);
        break;
    }
    default: return;
    }
    store->Save(false, true);
}

int GazeControlWindow::OnCommand(UIWindowsControl*, int commandId) {
    ProgramWindows& windows = windows_;
    switch (commandId) {
    case kHideCommand: Hide(); return 0;
    case kAboutCommand: windows.OpenAboutWindow(); return 0;
    case kUserGuideCommand:
        FadeTo(0);
        UserGuide::Open();
        return 0;
    case kUpdateCommand:
        windows.OpenSettingsUpdatePage();
        FadeTo(0);
        return 0;
    case kSettingsCommand:
        // The bar and the settings window are not shown together: the bar leaves as the other
        // opens, and UpdatePlacement hides it if it is still shown at a later notice.
        windows.OpenSettingsWindow();
        FadeTo(0);
        return 0;
    case kPauseCommand:
    case kMoveAndClickCommand:
    case kDoubleClickCommand:
    case kDragCommand: ChangeMouseMode(commandId); return 0;
    default: return EventNotHandled;
    }
}

int GazeControlWindow::OnGazeCommand(UIWindowsControl* source, int commandId) {
    // Any gaze activation within the delay cancels a pending hide; a mode restarts it.
    StopTimerOf(hideTimer);
    // A mode starts the delay anew, so several choices in a row keep the bar open until
    // kGazeHideDelayMs after the last one. Other commands leave the timer stopped.
    switch (commandId) {
    case kPauseCommand:
    case kMoveAndClickCommand:
    case kDoubleClickCommand:
    case kDragCommand: hideTimer = StartExclusiveTimer(this, kGazeHideDelayMs); break;
    default: break;
    }
    return OnCommand(source, commandId);
}

int GazeControlWindow::OnTimer(int timerId) {
    // An idle timer field holds 0, so an id of 0 must not match it. The field is cleared before
    // the fade because StopTimerOf would otherwise try to stop a timer that has already ended.
    if (timerId != 0 && timerId == hideTimer) {
        hideTimer = 0;  // an exclusive timer fires once
        FadeTo(0);
    } else if (timerId != 0 && timerId == updateBlinkTimer) {
        FlashUpdateButton();
    }
    return UIWindowsRoot::OnTimer(timerId);
}

// ---- Tracker state ----

int GazeControlWindow::GazeTick() {
    EyeTracker* tracker = EyeTracker::Existing();
    // Without a tracker, or while the bar is hidden, the indicator and the monitor stay as they
    // are.
    if (IsShown() && tracker) {
        bool busy = false;
        bool tracking = false;
        // States not listed leave both flags false, so the indicator and the monitor both fade out
        // and the cell is left to the label.
        switch (tracker->GetState()) {
        case EyeTracker::DriverInstalling:
        case EyeTracker::Connecting1:
        case EyeTracker::Connecting2:
        case EyeTracker::Connecting3: busy = true; break;
        case EyeTracker::Tracking: tracking = true; break;
        default: break;
        }
        ShowOrFade(progressIndicator, busy);
        ShowOrFade(trackingMonitor, tracking);
    }
    // Nothing on the bar takes the gaze while the wizard is shown.
    if (IsWindowShown(windows_.Wizard())) {
        // Drops a dwell that is already under way; the return then skips the base class's tick, so
        // none begins.
        CancelDwell();
        return 0;
    }
    UIWindowsRoot::GazeTick();
    return 0;
}

// ---- Placement ----

void GazeControlWindow::MakeFloating() {
    // Once the bar floats, later calls from UpdatePlacement end here, so a settings notice does
    // not undo the place the user gave it.
    if (placementMode == kFloating)
        return;
    SavePlacement();
    // Needed only if RestorePlacement fails: the middle of the bar when it already has a place,
    // else the middle of its monitor.
    const Vector2<int> centre = IsUnset(position) || IsUnset(size) ? CentreOf(screen.bounds) : CentreOf(GetRect());
    const Vector2<double> dpi = RenderContext::GetDpiScale();
    const Vector2<int> minimum{RoundToInt(kGazeControlMinimumSize.x * dpi.x),
                               RoundToInt(kGazeControlMinimumSize.y * dpi.y)};
    SetMinSize(minimum);
    FadeToShown(captionStrip);
    behaviourFlags |= WindowHasCaption;
    SetBorder(Rect<int>(0, RoundToInt(kGazeControlCaptionHeight * dpi.y), 0, 0));
    SetBackgroundColor(kGazeControlWhite);
    // Set before RestorePlacement, which gives up in kNotPlaced.
    placementMode = kFloating;
    // On a monitor of 1920 by 1080 at 0,0 and scale 1 the centre is 960,540, so the bar starts at
    // 645,280.
    if (!RestorePlacement()) {
        // First run: centred at the minimum size.
        SetRect({centre.x - minimum.x / 2, centre.y - minimum.y / 2}, minimum, false);
    }
}

// Returns true only when the place was handed to the store. A hidden or minimised bar is refused,
// so the entry stored earlier stays.
bool GazeControlWindow::SavePlacement() {
    // The visible flag, not the window's: the window is already hidden when OnHide runs.
    if (!IsShown() || placementMode == kNotPlaced || IsUnset(position) || IsUnset(size))
        return false;
    if (HWND window = hwnd; window && (GetWindowLongW(window, GWL_STYLE) & WS_MINIMIZE))
        return false;
    ConfigStore* store = ExistingStore();
    if (placementMode != kFloating || !store)
        return false;
    // Left, top, width and height, in the order in which ParsePlacement reads them.
    store->SetString(WindowSetupPLAY, StringW(L"%d;%d;%d;%d", position.x, position.y, size.x, size.y));
    store->Save(false, true);
    return true;
}

// Returns false without moving the bar when no usable place is stored, which sends MakeFloating to
// its centred default.
bool GazeControlWindow::RestorePlacement() {
    if (placementMode == kNotPlaced)
        return false;
    ConfigStore* store = ExistingStore();
    Rect<int> stored;
    if (!store || !ParsePlacement(store->GetString(WindowSetupPLAY), stored))
        return false;
    // The bar belongs on its own monitor (the active screen) until it has a place of its own.
    ScreenInfo target = screen;
    if (!IsUnset(position) && !IsUnset(size)) {
        const Vector2<int> c = CentreOf(GetRect());
        target = ScreenInfo(POINT{c.x, c.y});
    }
    const Vector2<int> c = CentreOf(stored);
    ScreenInfo storedOn(POINT{c.x, c.y});
    // Stored on the other screen: the bar moves along to the same spot of its own screen.
    if (storedOn.screen != target.screen) {
        // The shift is the distance between the two screens' corners: stored at x 2020 on a screen
        // that begins at 1920, with the bar's own screen at 0, dx is -1920 and the bar lands at
        // 100. The size stays the same.
        const int dx = target.bounds.left - storedOn.bounds.left;
        const int dy = target.bounds.top - storedOn.bounds.top;
        stored = Inclusive(stored.left + dx, stored.top + dy, stored.right + dx, stored.bottom + dy);
        storedOn = target;
    }
    // In either case storedOn is now the screen the bar will be on, so a place partly outside it,
    // as after a change of resolution, is pulled in.
    stored.MoveInside(storedOn.bounds);
    // Inclusive edges again: 729 - 100 + 1 gives back the width 630.
    SetRect({stored.left, stored.top}, {stored.right - stored.left + 1, stored.bottom - stored.top + 1}, false);
    return true;
}

void GazeControlWindow::UpdatePlacement() {
    // From another thread the whole check runs again on the GUI thread; without a native window
    // the call does nothing.
    if (!IsGuiThread()) {
        if (hwnd)
            RunOnGuiThread(this, this, &GazeControlWindow::UpdatePlacement);
        return;
    }
    if (IsWindowShown(windows_.SettingsWindow())) {
        if (IsShown())
            Hide();
        return;
    }
    // A hidden bar is not shown here, only given its first place if it has none.
    if (!IsShown()) {
        MakeFloating();
        return;
    }
    // UpdateWindow paints the invalidated bar at once instead of waiting until the message queue
    // is otherwise empty.
    Invalidate();
    if (HWND window = hwnd)
        UpdateWindow(window);
}

int GazeControlWindow::OnHide() {
    // Stored before the base class handles the hide, while IsShown still holds as SavePlacement
    // requires.
    SavePlacement();
    return UIWindowsRoot::OnHide();
}

bool GazeControlWindow::OnDisplayChange(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    UIWindowsRoot::OnDisplayChange(wParam, lParam, result);
    // Sets the monitor again, since the screen that ActiveScreen names may have new bounds. The
    // message then counts as handled, whatever the base class answered.
    ApplySettings();
    *result = 0;
    return true;
}

// ---- Update notice ----

void GazeControlWindow::OnUpdateStateChanged() {
    UIWindowsButton* button = captionStrip ? captionStrip->FindChild<UIWindowsButton>(kUpdateCommand) : nullptr;
    ProgramUpdate* update = FollowedUpdate();
    if (!button)
        return;
    if (update && update->GetState() == ProgramUpdate::ReadyToInstall) {
        button->Show(ShowDefaultMode);
        // The ready state may be announced more than once; a second timer would overwrite the
        // first one's id, and that one could no longer be stopped.
        if (updateBlinkTimer == 0)
            updateBlinkTimer = StartTimer(this, kUpdateBlinkMs);
        // The first flash comes now; the later ones come from OnTimer.
        FlashUpdateButton();
    } else {
        button->Hide();
        StopTimerOf(updateBlinkTimer);
    }
}

void GazeControlWindow::FlashUpdateButton() {
    if (UIWindowsButton* button = captionStrip ? captionStrip->FindChild<UIWindowsButton>(kUpdateCommand) : nullptr)
        button->StartFlash();
}
