// The window itself: construction, the refresh, the bound controls, tabs, lock, showing and
// closing. Profiles, shortcuts, actions and placement are in ConfigWindow*.cpp beside it.
#include "windows/ConfigWindow.h"

#include <algorithm>
#include <memory>

#include "core/Callback.h"
#include "core/ConfigStore.h"
#include "core/ResourceStrings.h"
#include "core/Rounding.h"
#include "core/TextIds.h"
#include "gaze/ProgramWindows.h"
#include "services/AutorunShortcut.h"
#include "services/ProgramUpdate.h"
#include "windows/FollowedUpdate.h"
#include "tracking/EyeTracker.h"
#include "ui/GuiThreadCall.h"
#include "ui/Palette.h"
#include "ui/RenderContext.h"
#include "ui/UiClock.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsCheckbox.h"
#include "ui/UIWindowsDwellIcon.h"
#include "ui/UIWindowsMessageBox.h"
#include "ui/UIWindowsOptionBox.h"
#include "ui/UIWindowsSlider.h"
#include "windows/ConfigWindowBindings.h"
#include "windows/ConfigWindowPages.h"
#include "windows/ConfigWindowTexts.h"
#include "windows/SharedServices.h"

using layoutrules::Percent;
using layoutrules::PercentCentred;
using layoutrules::Pixels;
using layoutrules::Stacked;

using configbinding::Binding;
using configbinding::Change;
using configbinding::ControlKind;
using configbinding::Group;
using configbinding::Reading;
using configbinding::ValueText;
using windowservices::Store;

namespace {

constexpr unsigned kWindowIcon = 101;
constexpr unsigned kLockedPicture = 210;
constexpr unsigned kUnlockedPicture = 209;
constexpr unsigned kAccessWarningTitle = 1131;
constexpr unsigned kAccessWarningText = 1132;
constexpr unsigned kMouseTabText = 1026;
constexpr unsigned kAccessTabText = 1028;
constexpr unsigned kShortcutsTabText = 1029;
constexpr unsigned kGeneralTabText = 1030;
constexpr unsigned kPreviewText = 1067;
constexpr int kCaptionHeight = 40;
constexpr Vector2<int> kMinimumSize{960, 760};

constexpr Color32i kConfigWhite{255, 255, 255, 255};
constexpr Color32i kPanelFrame = palette::kLightGrey;

// A shownOpacity of 0 counts as not set and gives 255. Passing the 0 on to FadeTo would hide the
// element that is meant to appear.
uint8_t ShownOpacity(const UIWindows& element) {
    return element.shownOpacity != 0 ? element.shownOpacity : 255;
}

// The text a slider shows beside its value; empty leaves the slider's text as it is.
StringW SliderValueText(ValueText format, int value) {
    // The stored number is formatted in the unit the user sees: at a DPI scale of 1.5 a stored 40
    // reads 60 px, and 1250 milliseconds read 1.25 s.
    switch (format) {
    case ValueText::None: break;
    case ValueText::Percent: return StringW(L"\t\t%d%%", value);
    case ValueText::ScreenPixels: return StringW(L"\t\t%d px", RoundToInt(value * RenderContext::GetDpiScale().x));
    case ValueText::Seconds: return StringW(L"\t\t%.2f s", value / 1000.0);
    }
    return StringW();
}

}  // namespace

// Sets up looks and flags only. Subscribing and building wait for OnCreate, which runs on the GUI
// thread.
ConfigWindow::ConfigWindow(ProgramWindows& windows) : windows_(windows) {
    windowClass.lpszClassName = L"ConfigWindow";
    frameFlags |= FrameCustom | FrameTopmostTool | FrameCloseHides | FrameHideWhenMinimised | FrameLayered;
    image.LoadIcon(kWindowIcon);
    const Vector2<double> dpi = RenderContext::GetDpiScale();
    // The top border serves as the caption strip, 60 px high at a scale of 1.5. Children start
    // below it, so the caption buttons use negative positions to reach into it.
    borderWidths = Rect<int>(0, RoundToInt(kCaptionHeight * dpi.y), 0, 0);
    backgroundColor = kConfigWhite;
    borderColor = palette::kAccent;
}

ConfigWindow::~ConfigWindow() {
    // Both subscriptions end before Close, so that no notice is marshalled to an object being
    // destroyed.
    if (ConfigStore* store = ConfigStore::Existing())
        store->changeListeners.Remove(this);
    if (ProgramUpdate* update = FollowedUpdate())
        update->observers.Remove(this);
    ForgetInstance(this);
    Close();
}

StringW ConfigWindow::GetWindowTitle() {
    return LocalizedText(textid::kProgramName).GetText();
}

// The panel has to exist before BuildPages, which adds to it. OnCreate also takes a set mainPanel
// as the sign that the tree is already built.
void ConfigWindow::BuildContents() {
    const Vector2<double> dpi = RenderContext::GetDpiScale();
    BuildCaptionButtons();

    auto panel = std::make_unique<UIWindows>();
    panel->layout.x = Pixels(0);
    panel->layout.y = Pixels(0);
    panel->layout.right = Pixels(0);
    panel->layout.bottom = Pixels(0);
    panel->backgroundColor = kConfigWhite;
    panel->borderColor = kPanelFrame;
    // No line at the top, where the panel meets the caption strip.
    panel->borderWidths = Rect<int>(1, 0, 1, 1);
    panel->Show(ShowDefaultMode);
    mainPanel = AddChild(std::move(panel));

    BuildPages();

    // 960 x 760 at a scale of 1.5 becomes 1440 x 1140.
    SetMinSize({RoundToInt(kMinimumSize.x * dpi.x), RoundToInt(kMinimumSize.y * dpi.y)});
    // A starting position only: OnCreate afterwards restores the stored place, if there is one.
    RECT desktop{};
    GetClientRect(GetDesktopWindow(), &desktop);
    CenterAt({static_cast<int>(desktop.left + desktop.right) / 2, static_cast<int>(desktop.top + desktop.bottom) / 2});
}

void ConfigWindow::OnCreate() {
    // Built on the GUI thread: elements shown or faded while the tree is being built would
    // otherwise be carried to a thread that is not there yet. Once: a closed window may start again.
    if (!mainPanel)
        BuildContents();
    // A refresh queued for the window before was dropped with its thread; this one refreshes.
    refreshQueued_ = false;
    // Added at each start of the window, because OnDestroy takes the subscription away again.
    Store().changeListeners.Add(this,
                                MakeMarshalledCallback<UIWindowsRoot>(this, this, &ConfigWindow::OnSettingsChanged));
    if (ProgramUpdate* update = FollowedUpdate())
        update->observers.Add(this,
                              MakeMarshalledCallback<UIWindowsRoot>(this, this, &ConfigWindow::OnUpdateStateChanged));
    // Called directly rather than queued, so the controls hold the stored values before the window
    // is placed.
    ApplySettings();
    // Without a stored place it opens centred at its minimum size, which must fit the screen too.
    if (!RestorePlacement())
        PlaceInsideWorkArea(GetRect());
    UIWindowsRoot::OnCreate();
}

void ConfigWindow::OnDestroy() {
    if (ConfigStore* store = ConfigStore::Existing())
        store->changeListeners.Remove(this);
    if (ProgramUpdate* update = FollowedUpdate())
        update->observers.Remove(this);
    UIWindowsRoot::OnDestroy();
}

// ---- Refresh ----

void ConfigWindow::SetChecked(int commandId, bool checked) {
    if (auto* box = FindChild<UIWindowsCheckbox>(commandId))
        box->SetChecked(checked);
}

void ConfigWindow::Select(int commandId, int value) {
    if (auto* box = FindChild<UIWindowsOptionBox>(commandId)) {
        box->SelectByValue(value);
        box->Invalidate();
    }
}

void ConfigWindow::SetSliderValue(int commandId, int value, const StringW& valueText) {
    auto* slider = FindChild<UIWindowsSlider>(commandId);
    if (!slider)
        return;
    // A drag in progress owns the thumb; the notice its own change caused must not pull it back.
    if (!slider->IsDragging())
        slider->SetValueSilently(value);
    // The text is replaced during a drag too, so the number keeps up with the thumb although the
    // value is not set.
    if (valueText.length > 0)
        slider->valueLabel = LocalizedText(valueText);
    slider->Invalidate();
}

void ConfigWindow::RefreshBound(const Binding& row) {
    ConfigStore& store = Store();
    // The row's kind decides how the stored value gets into the control. Controls are found by
    // command id, and those not found are passed over in silence.
    switch (row.kind) {
    case ControlKind::Checkbox:
        // Autorun is read from the start-up shortcut itself, not from a setting, so the box shows
        // what is really in place.
        SetChecked(row.command,
                   row.reading == Reading::AutorunLink ? AutorunShortcut::IsEnabled() : store.GetBool(row.setting));
        return;
    case ControlKind::OptionBox: {
        const int value = store.GetInt(row.setting);
        // A stored 0 means no language has been chosen; the box then shows the detected one, and
        // nothing is stored.
        Select(row.command,
               row.reading == Reading::LanguageOrDetected && value == 0 ? ResourceStrings::DetectLanguage() : value);
        return;
    }
    case ControlKind::Slider: {
        const int value = store.GetInt(row.setting);
        SetSliderValue(row.command, value, SliderValueText(row.valueText, value));
        return;
    }
    case ControlKind::ShortcutBox: ShowShortcutKey(store.GetInt(row.setting), row.command); return;
    // This one call also covers the image box, whose own row therefore does nothing.
    case ControlKind::ColourBox: RefreshPointLook(); return;
    case ControlKind::ImageBox: return;  // with the colour box
    }
}

void ConfigWindow::RefreshFromSettings() {
    // True means that the call has been passed to the GUI thread, where this method runs again
    // from the top; the elements below must not be touched from here.
    if (RunOnGuiThread(this, this, &ConfigWindow::RefreshFromSettings))
        return;
    for (const Binding& row : configbinding::Bindings())
        RefreshBound(row);
    RefreshProfileList();
    RefreshPreview();
    RefreshActivationGroups();

    const bool locked = Store().GetBool(ConfigLocked);
    SetLocked(locked);
    if (lockButton) {
        // The picture is replaced under the element lock, so code that takes the same lock cannot
        // meet it half exchanged.
        ScopedLock lock(elementLock);
        lockButton->captionImage = Image::FromIcon(locked ? kLockedPicture : kUnlockedPicture);
        lockButton->Invalidate();
    }
}

void ConfigWindow::RefreshPreview() {
    if (!previewIcon)
        return;
    ConfigStore& store = Store();
    const double dpiX = RenderContext::GetDpiScale().x;
    previewIcon->SetStyle(DwellStyleCircle);
    // The dwell values are the starting point. Blinking replaces size, delay and duration, a
    // switch replaces the size and keeps the dwell times, and an unknown method leaves the
    // preview's size and times as they were.
    EID size = MouseDwellSize;
    int delay = store.GetInt(MouseDwellStartDelay);
    int duration = store.GetInt(MouseDwellDuration);
    switch (store.GetInt(ActivationMethod)) {
    case 0: break;
    case 1: {
        size = MouseBlinkSize;
        delay = store.GetInt(MouseBlinkStartDelay);
        EyeTracker* tracker = EyeTracker::Existing();
        // The shortest accepted blink plus one second: a minimum of 200 ms previews as 1200 ms,
        // and without a tracker it is 1000 ms.
        duration = static_cast<int>((tracker ? tracker->blinkMinMs.load() : 0) + 1000);
        break;
    }
    case 2: size = MouseSwitchSize; break;
    default: return;
    }
    previewIcon->SetDiameter(RoundToInt(store.GetInt(size) * dpiX));
    // Clamped before the conversion, because a negative number would wrap round: -1 would become a
    // delay of 4294967295.
    previewIcon->delay = static_cast<uint32_t>(std::max(delay, 0));
    previewIcon->duration = static_cast<uint32_t>(std::max(duration, 0));
    // Starts the animation over, so the new times are seen from the beginning of a round.
    previewIcon->step = 0;
    previewIcon->Invalidate();
}

void ConfigWindow::RefreshActivationGroups() {
    const int method = Store().GetInt(ActivationMethod);
    // The order follows the values of the ActivationMethod setting: 0 dwell, 1 blink, 2 switch.
    // With a value outside these, all three groups fade out.
    UIWindows* groups[] = {dwellGroup, blinkGroup, switchGroup};
    for (int i = 0; i < 3; ++i) {
        if (!groups[i])
            continue;
        if (method == i) {
            // A group on its way out still counts as shown, so it has to be caught and faded back
            // in. A group already in the wanted state is left alone; otherwise each refresh would
            // restart its fade.
            if (!groups[i]->IsShown() || groups[i]->IsFadingOut())
                groups[i]->FadeTo(ShownOpacity(*groups[i]));
        } else if (groups[i]->IsShown() && !groups[i]->IsFadingOut()) {
            groups[i]->FadeTo(0);
        }
    }
}

void ConfigWindow::OnSettingsChanged() {
    // Merges a burst of notices: loading a profile that changes ten settings queues one refresh,
    // and the notices that come before it runs end here.
    if (refreshQueued_)
        return;
    refreshQueued_ = true;
    // release hands the callback over to PostCall, as it has to outlive this method until the
    // queue reaches it.
    if (PostCall(MakeMarshalledCallback<UIWindowsRoot>(this, this, &ConfigWindow::RunQueuedRefresh).release()))
        return;
    // Not queued (no window, or its queue is full): a flag left set would stop every later refresh.
    refreshQueued_ = false;
    // The elements can be refreshed directly only on their own thread; on another one, this notice
    // ends without a refresh.
    if (IsGuiThread())
        ApplySettings();
}

void ConfigWindow::RunQueuedRefresh() {
    // Cleared before the refresh: a change that arrives while it runs then queues another one
    // instead of being lost.
    refreshQueued_ = false;
    ApplySettings();
}

void ConfigWindow::ApplySettings() {
    RefreshFromSettings();
    ConfigStore& store = Store();
    // Gaze works in this window as soon as one of the two gaze features is on, for example
    // AccessButton 0 with OffScreenActivation 1.
    gazeActivationEnabled = store.GetInt(AccessButton) != 0 || store.GetInt(OffScreenActivation) != 0;
}

// ---- Commands ----

int ConfigWindow::OnCommand(UIWindowsControl* source, int commandId) {
    if (commandId < ProfileSelector || commandId > 156)
        return EventNotHandled;
    // CloseByCommand uses this mark to warn a user who has just turned off both ways of gaze
    // access.
    if (commandId == OffScreenBox || commandId == AccessButtonBox)
        accessSettingsTouched = true;
    switch (commandId) {
    case ProfileSelector: return ChooseProfile(source);
    case NewProfile: return CreateProfile(source);
    case DeleteProfile: return RemoveProfile(source);
    case TabGeneral:
    case TabCalibration:
    case TabMouse:
    case TabShortcuts:
    case TabAccess:
    // The update button opens the general tab, because the update box is on that page.
    case UpdateButton: return ShowTab(commandId == UpdateButton ? TabGeneral : commandId);
    case CloseWindow: return CloseByCommand(source);
    case HideButton: Hide(); return 0;
    case HelpButton: return OpenHelp();
    case AboutButton: windows_.OpenAboutWindow(); return 0;
    case CalibrateButton: return Calibrate(source);
    case ShortcutRecorder: return StoreRecordedKey(source);
    case LockButton: return ToggleLock();
    case InstallUpdate:
    case InstallNoticeAnswered: return OfferUpdateInstall(source);
    default: break;
    }
    // Commands without a case of their own belong to controls built from the binding table; the
    // same row that created the control says how to store its change.
    if (const Binding* row = configbinding::FindBinding(commandId))
        return ChangeBound(source, *row);
    return EventNotHandled;
}

int ConfigWindow::OnGazeCommand(UIWindowsControl* source, int commandId) {
    // By gaze this mode is not switched: a message that a helper is needed appears and the setting
    // stays as it is. A mouse click goes through OnCommand and does switch it.
    if (commandId == HighPerformanceBox) {
        const LocalizedText helperNeeded(textid::kHelperNeeded);
        const LocalizedText question(configtext::kHighPerformanceQuestion);
        ShowMessage(false, configtext::kHighPerformanceMode, LocalizedText(helperNeeded.GetText() + question.GetText()),
                    0);
        return 0;
    }
    return OnCommand(source, commandId);
}

int ConfigWindow::ChangeBound(UIWindowsControl* source, const Binding& row) {
    // StoreValue rows write their setting directly; the other rows need further steps and have a
    // method each.
    switch (row.change) {
    case Change::StoreValue: return StoreControlValue(source, row.setting);
    case Change::RecordKey:
        // The key arrives later as a ShortcutRecorder command that does not name its setting, so
        // the setting is remembered before the recorder opens.
        pendingShortcut = row.setting;
        OpenShortcutRecorder();
        return 0;
    case Change::PointLook: return ChangePointLook(source, row.command);
    case Change::ActiveScreen: return ChooseActiveScreen(source);
    case Change::Language: return ChooseLanguage(source);
    case Change::Autorun: return ToggleAutorun();
    case Change::HighPerformance: return SwitchHighPerformance(source);
    }
    return EventNotHandled;
}

int ConfigWindow::StoreControlValue(UIWindowsControl* source, EID id) {
    ConfigStore& store = Store();
    // The type of the control decides what is stored. A null source fails all three casts and ends
    // as not handled.
    if (auto* slider = dynamic_cast<UIWindowsSlider*>(source)) {
        // The store gets each new value at once, so the rest of the program follows the drag; only
        // the saving is spaced out.
        store.SetInt(id, slider->GetValue());
        SaveSliderChange(*slider);
        return 0;
    }
    if (auto* box = dynamic_cast<UIWindowsOptionBox*>(source)) {
        const UIWindowsOptionBox::Option* option = box->GetSelectedOption();
        // A box with nothing selected stores 0.
        store.SetInt(id, option ? option->value : 0);
    } else if (dynamic_cast<UIWindowsCheckbox*>(source)) {
        // Flips the stored value without reading the box; the refresh that follows the change sets
        // the tick to match the store.
        store.ToggleBool(id);
    } else {
        return EventNotHandled;
    }
    store.Save(true, true);
    // This save also covers a slider value that was still waiting.
    savePending_ = false;
    return 0;
}

void ConfigWindow::SaveSliderChange(const UIWindowsSlider& slider) {
    constexpr int64_t kDragSaveIntervalMs = 250;
    const Time now = UiNow();
    // During a drag, at least 250 ms lie between saves: after a save at 0 ms, changes at 100 and
    // 200 ms are only marked as pending and one at 260 ms is saved. A change outside a drag is
    // saved immediately.
    if (slider.IsDragging() && now.MillisecondsSince(lastDragSave_) < kDragSaveIntervalMs) {
        savePending_ = true;
        return;
    }
    lastDragSave_ = now;
    savePending_ = false;
    Store().Save(true, true);
}

void ConfigWindow::FlushPendingSave() {
    // Needed when the last step of a drag was held back and no later change saved it; OnHide calls
    // this.
    if (!savePending_)
        return;
    savePending_ = false;
    Store().Save(true, true);
}

int ConfigWindow::ShowTab(int tabCommand) {
    // The chosen page fades in while the other shown ones fade out, and pages already hidden are
    // skipped. The map filled by NewPage links the tab's command to its page.
    for (auto& [command, page] : tabPages) {
        UIWindowsButton* tab = FindChild<UIWindowsButton>(command);
        const bool chosen = command == tabCommand;
        if (tab)
            tab->SetStyle(chosen ? ButtonStyleSelected : ButtonStyleNormal);
        if (chosen)
            page->FadeTo(ShownOpacity(*page));
        else if (page->IsShown())
            page->FadeTo(0);
    }
    return 0;
}

int ConfigWindow::ToggleLock() {
    ConfigStore& store = Store();
    // The lock picture and the locked state of the controls are not set here; they follow from the
    // settings notice through RefreshFromSettings.
    store.ToggleBool(ConfigLocked);
    store.Save(true, true);
    // Read back after the toggle. Locking also turns the start-up calibration off, and unlocking
    // does not turn it on again.
    if (store.GetBool(ConfigLocked)) {
        store.SetBool(StartupCalibration, 0);
        store.Save(true, true);
    }
    return 0;
}

UIWindowsMessageBox* ConfigWindow::ShowMessage(bool withFirstButton, unsigned titleText, const LocalizedText& text,
                                               int commandId, unsigned secondButtonText) {
    auto* box =
        new UIWindowsMessageBox(withFirstButton, secondButtonText ? LocalizedText(secondButtonText) : LocalizedText());
    // From here the toolkit owns it and deletes it once it has faded out.
    ShowModal(box);
    if (titleText != 0)
        box->SetTitle(LocalizedText(titleText));
    box->SetText(text);
    // Owner and command id bring the answer back through this window's OnCommand with the box as
    // the source, which is how CloseByCommand recognises an answer.
    box->owner = this;
    box->commandId = commandId;
    box->Show(ShowDefaultMode);
    // The pointer is good only until the box has faded out, so callers must not keep it.
    return box;
}

// ---- Showing and closing ----

int ConfigWindow::OnShow() {
    // Noted before anything else, while the mode bar is still as the user left it;
    // HideAndRestoreModeBar goes by it when the window closes.
    modeBarWasVisible = IsWindowShown(windows_.ModeBar());
    UIWindowsRoot::OnShow();
    ApplySettings();
    // Both marks describe a single showing. Left set, they would bring up the warning or the
    // wizard at a close that changed nothing.
    profileChanged = false;
    accessSettingsTouched = false;
    return 0;
}

int ConfigWindow::OnHide() {
    // Saved here and not in CloseByCommand, because the hide button hides the window without going
    // through that method.
    SavePlacement();
    FlushPendingSave();
    // The root drops an open popup or message box here, after the current message is done.
    UIWindowsRoot::OnHide();
    windows_.UpdateModeBarPlacement();
    return 0;
}

int ConfigWindow::CloseByCommand(UIWindowsControl* source) {
    // Reached twice when a warning is needed: first from the close button, then with the message
    // box as the source. The first button of the box means the window stays open.
    auto* answer = dynamic_cast<UIWindowsMessageBox*>(source);
    if (answer && answer->GetResult() == MessageBoxFirstButton)
        return 0;
    ConfigStore& store = Store();
    // An answered warning goes on with the steps after it.
    if (!answer && accessSettingsTouched && store.GetInt(AccessButton) == 0 && store.GetInt(OffScreenActivation) == 0) {
        ShowMessage(true, kAccessWarningTitle, LocalizedText(kAccessWarningText), CloseWindow);
        // Cleared so that the warning comes once; closing again without touching those settings
        // goes straight on.
        accessSettingsTouched = false;
        return 0;
    }
    // A changed profile with start-up calibration on leads to the wizard, and the mode bar is not
    // brought back in that case.
    if (profileChanged && store.GetBool(StartupCalibration)) {
        Hide();
        windows_.OpenWizard(false);
        return 0;
    }
    HideAndRestoreModeBar();
    return 0;
}

void ConfigWindow::HideAndRestoreModeBar() {
    Hide();
    // A bar that was hidden when this window opened stays hidden and only has its placement
    // updated.
    if (modeBarWasVisible)
        windows_.ShowModeBar();
    else
        windows_.UpdateModeBarPlacement();
}

// ---- Page building ----

void ConfigWindow::BuildCaptionButtons() {
    struct CaptionButton {
        int command;
        unsigned picture;
    };
    constexpr CaptionButton kButtons[] = {
        {HideButton, 154}, {AboutButton, 130}, {HelpButton, 131}, {LockButton, 209}, {UpdateButton, 155}};
    // Positions grow leftwards from the right edge by width plus a 10-px gap: 0, 90, 180, 270 for
    // the lock and, as that is 90 wide, 370 for the update button.
    int fromRight = 0;
    for (const CaptionButton& entry : kButtons) {
        const bool isLock = entry.command == LockButton;
        const int width = isLock ? 90 : 80;
        auto button = std::make_unique<UIWindowsButton>();
        button->commandId = entry.command;
        button->owner = this;
        button->captionImage = Image::FromIcon(entry.picture);
        button->buttonFlags &= static_cast<uint8_t>(~ButtonShowCaption);
        // Alpha 0 in all four colours removes the button's face, leaving the tinted icon to be
        // seen.
        button->backgroundColor = {0, 0, 0, 0};
        button->borderColor = {0, 0, 0, 0};
        button->highlightColor = {0, 0, 0, 0};
        button->fillColor = {0, 0, 0, 0};
        button->tintImage = true;
        button->tintNormal = {32, 32, 32, 128};
        button->tintHighlighted = {255, 255, 255, 128};
        button->layout.right = Pixels(fromRight);
        // Negative positions lift the buttons out of the content into the caption strip. Most of
        // them span -40 to 0; the lock spans -45 to 5 and so sticks out by 5 at both ends.
        button->layout.y = {LayoutPixels, 0.0f, isLock ? -45 : -kCaptionHeight};
        button->layout.width = Pixels(width);
        button->layout.height = {LayoutPixels, 0.0f, isLock ? 50 : kCaptionHeight};
        fromRight += width + 10;
        // The window can still be hidden while its settings are locked.
        if (entry.command == HideButton)
            button->ignoreLock = true;
        // Gaze cannot operate the lock, so a stray look neither locks nor unlocks the settings.
        if (isLock)
            button->gazeBlocked = true;
        // Red in both states, and the one caption button not shown here; its place is kept free
        // all the same.
        if (entry.command == UpdateButton) {
            button->tintNormal = {255, 32, 32, 255};
            button->tintHighlighted = {255, 32, 32, 255};
            button->flashColor = {255, 255, 224, 255};
        } else {
            button->Show(ShowDefaultMode);
        }
        UIWindowsButton* added = AddChild(std::move(button));
        if (isLock)
            lockButton = added;
    }
}

void ConfigWindow::BuildPages() {
    auto content = std::make_unique<UIWindows>();
    configpages::Fill(*content);
    content->Show(ShowDefaultMode);
    contentPanel = mainPanel->AddChild(std::move(content));

    // Only as wide as the column: hit tests take the first child under the point, and a holder
    // over the whole panel would hide the pages from the mouse.
    auto holder = std::make_unique<UIWindows>();
    holder->layout.x = Pixels(0);
    holder->layout.y = Pixels(0);
    holder->layout.bottom = Pixels(0);
    holder->layout.width = Percent(25.0f);
    holder->Show(ShowDefaultMode);
    columnHolder = contentPanel->AddChild(std::move(holder));
    // Adds to columnHolder, so the holder has to be in the tree by now.
    BuildLeftColumn();

    BuildPage(TabCalibration, 10);
    BuildPage(TabMouse, 0);
    BuildPage(TabShortcuts, 0);
    BuildPage(TabGeneral, 0);
    BuildPage(TabAccess, 0);
}

UIWindows* ConfigWindow::NewPage(int tabCommand, int bottomPixels) {
    auto page = std::make_unique<UIWindows>();
    // Anchored on the right, next to the 25 % column: in a panel 1000 wide the column ends at 250
    // and the page runs from 255 to 995.
    page->layout.width = Percent(74.0f);
    page->layout.y = Pixels(5);
    page->layout.right = Pixels(5);
    page->layout.bottom = Pixels(bottomPixels);
    // The page visible at first; it has to agree with the tab that BuildLeftColumn marks as
    // selected.
    if (tabCommand == TabCalibration)
        page->Show(ShowDefaultMode);
    UIWindows* added = contentPanel->AddChild(std::move(page));
    // ShowTab goes through this map, so a page that is not entered here could never be faded in or
    // out.
    tabPages[tabCommand] = added;
    return added;
}

UIWindows* ConfigWindow::BuildLeftColumn() {
    auto column = std::make_unique<UIWindows>();
    configpages::Fill(*column);
    column->Show(ShowDefaultMode);
    UIWindows* left = columnHolder->AddChild(std::move(column));

    // Added first, because the tabs are stacked below whatever comes before them.
    profileBox = configpages::AddProfileHeader(*left, *this);

    struct Tab {
        int command;
        unsigned text;
        unsigned picture;
        bool textLeftCentred;
    };
    constexpr Tab kTabs[] = {{TabCalibration, configtext::kCalibration, 109, false},
                             {TabMouse, kMouseTabText, 121, false},
                             {TabAccess, kAccessTabText, 139, false},
                             {TabShortcuts, kShortcutsTabText, 122, true},
                             {TabGeneral, kGeneralTabText, 127, true}};
    bool first = true;
    for (const Tab& entry : kTabs) {
        auto tab = configpages::NewButton(entry.command, LocalizedText(entry.text), *this);
        tab->captionImage = Image::FromIcon(entry.picture);
        if (entry.textLeftCentred)
            tab->captionFont.SetAlignment(kAlignLeft | kAlignCentreY);
        tab->layout.x = Pixels(5);
        tab->layout.right = Pixels(5);
        // The first tab keeps 20 from the profile header and the later ones 5 from each other: 20
        // + 5 * 70 + 4 * 5 = 390 for the whole row of tabs.
        tab->layout.y = {LayoutStack, 0.0f, first ? 20 : 5};
        tab->layout.height = Pixels(70);
        tab->SetStyle(entry.command == TabCalibration ? ButtonStyleSelected : ButtonStyleNormal);
        left->AddChild(std::move(tab));
        first = false;
    }

    auto close = configpages::NewButton(CloseWindow, LocalizedText(textid::kOk), *this);
    close->layout.x = Pixels(5);
    close->layout.right = Pixels(5);
    close->layout.bottom = Pixels(10);
    close->layout.height = Pixels(60);
    // A locked window must still be closable, so this button stays active.
    close->ignoreLock = true;
    left->AddChild(std::move(close));
    return left;
}

void ConfigWindow::BuildPage(int tabCommand, int bottomPixels) {
    UIWindows& page = *NewPage(tabCommand, bottomPixels);
    // Table order is screen order for stacked controls, so moving a row in the table moves its
    // control on the page.
    for (const Binding& row : configbinding::Bindings()) {
        if (row.tab == tabCommand)
            configpages::AddBoundControl(GroupPanel(page, row), *this, row);
    }
    // Runs after the table's controls, since the calibrate button is stacked below the last of
    // them.
    switch (tabCommand) {
    case TabCalibration: BuildCalibrateButton(page); break;
    case TabMouse: BuildPreview(page); break;
    case TabGeneral: BuildUpdateBox(page); break;
    default: break;
    }
}

UIWindows& ConfigWindow::GroupPanel(UIWindows& page, const Binding& row) {
    struct GroupPanelPlace {
        Group group;
        // A pointer to the member, so that one loop can both test and fill the three group panels.
        UIWindows* ConfigWindow::*panel;
        int height;  // 0: down to bottom pixels above the page's bottom
        int bottom;
    };
    static constexpr GroupPanelPlace kPlaces[] = {{Group::Dwell, &ConfigWindow::dwellGroup, 0, 10},
                                                  {Group::Blink, &ConfigWindow::blinkGroup, 210, 0},
                                                  {Group::Switch, &ConfigWindow::switchGroup, 210, 0}};
    for (const GroupPanelPlace& place : kPlaces) {
        if (place.group != row.group)
            continue;
        // A reference to the member itself: the panel created below is then stored there, where
        // RefreshActivationGroups looks for it.
        UIWindows*& panel = this->*place.panel;
        // The first row of a group creates the panel on its page, and the following rows share it.
        if (!panel)
            panel = configpages::AddGroup(page, place.height, place.bottom);
        return *panel;
    }
    // Rows without a group panel go directly on the page.
    return page;
}

void ConfigWindow::BuildCalibrateButton(UIWindows& page) {
    auto calibrate = configpages::NewButton(CalibrateButton, LocalizedText(textid::kCalibrate), *this);
    calibrate->layout.right = Pixels(25);
    // 30 below the control added before it, so anything appended to the page earlier pushes the
    // button down.
    calibrate->layout.y = Stacked(30);
    calibrate->layout.width = Pixels(400);
    calibrate->layout.height = Pixels(60);
    page.AddChild(std::move(calibrate));
}

void ConfigWindow::BuildPreview(UIWindows& page) {
    auto preview = std::make_unique<UIWindows>();
    preview->layout.x = PercentCentred(66.0f);
    preview->layout.bottom = Pixels(10);
    preview->layout.width = Pixels(170);
    preview->layout.height = Pixels(170);
    preview->Show(ShowDefaultMode);
    UIWindows* panel = page.AddChild(std::move(preview));

    auto text = std::make_unique<UIWindowsStatic>();
    text->SetText(LocalizedText(kPreviewText));
    configpages::Fill(*text);
    text->captionFont.SetSize(22);
    text->captionFont.SetAlignment(kAlignCentre);
    text->Show(ShowDefaultMode);
    previewText = panel->AddChild(std::move(text));

    auto icon = std::make_unique<UIWindowsDwellIcon>();
    icon->layout.x = Pixels(5);
    // A margin of 5 on all sides leaves the icon 160 of the panel's 170. Its diameter and times
    // come from RefreshPreview, which runs with the first ApplySettings.
    icon->layout.y = Pixels(5);
    icon->layout.right = Pixels(5);
    icon->layout.bottom = Pixels(5);
    // Set before Show, so that the icon appears slightly transparent from the start.
    icon->shownOpacity = 160;
    icon->Show(ShowDefaultMode);
    previewIcon = panel->AddChild(std::move(icon));
    previewIcon->StartRepeating();
}

void ConfigWindow::BuildUpdateBox(UIWindows& page) {
    configpages::UpdateBoxParts parts = configpages::AddUpdateBox(page, *this);
    // The page owns the box and its texts; these pointers are kept so that later update notices
    // can reach them.
    updateBox = parts.box;
    updateVersionText = parts.version;
    updateDescriptionText = parts.description;
}
