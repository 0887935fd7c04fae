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
#include "ui/UIWindowsColorBox.h"
#include "ui/UIWindowsImageBox.h"
#include "ui/UIWindowsDwellIcon.h"
#include "ui/UIWindowsMessageBox.h"
#include "ui/UIWindowsOptionBox.h"
#include "ui/UIWindowsSlider.h"
#include "windows/ConfigWindowPages.h"
#include "windows/SharedServices.h"

using layoutrules::Percent;
using layoutrules::PercentCentred;
using layoutrules::Pixels;
using layoutrules::Stacked;

using windowservices::Store;

namespace {

constexpr unsigned kWindowIcon = 101;
constexpr unsigned kLockedPicture = 210;
constexpr unsigned kUnlockedPicture = 209;
constexpr unsigned kAccessWarningTitle = 1131;
constexpr unsigned kAccessWarningText = 1132;
constexpr int kCaptionHeight = 40;
constexpr Vector2<int> kMinimumSize{960, 760};

constexpr Color32i kConfigWhite{255, 255, 255, 255};
constexpr Color32i kPanelFrame = palette::kLightGrey;

uint8_t ShownOpacity(const UIWindows& element) {
    return element.shownOpacity != 0 ? element.shownOpacity : 255;
}

}  // namespace

const std::map<int, EID>& ConfigWindow::ControlSettings() {
    static const std::map<int, EID> settings{
        {128, MouseBlinkStartDelay}, {122, MouseMoveSmoothing}, {124, MouseDwellSize},       {127, MouseBlinkSize},
        {136, MouseSwitchSize},      {125, MouseDwellDuration}, {126, MouseDwellStartDelay}, {134, AccessButtonSize},
        {131, OffScreenActivation},  {133, AccessButton},       {113, CalibrationMethod},    {118, TrackingMode},
        {123, ActivationMethod},     {119, AutoAcceptPoints},   {117, CalibrationSound},     {120, StartupCalibration},
        {132, BlinkActivation},      {130, Language},           {152, HighPerformanceMode},  {146, ConfigLocked},
    };
    return settings;
}

ConfigWindow::ConfigWindow() {
    windowClass.lpszClassName = L"ConfigWindow";
    frameFlags |= FrameCustom | FrameTopmostTool | FrameCloseHides | FrameHideWhenMinimised | FrameLayered;
    image.LoadIcon(kWindowIcon);
    const Vector2<double> dpi = RenderContext::GetDpiScale();
    borderWidths = Rect<int>(0, RoundToInt(kCaptionHeight * dpi.y), 0, 0);
    backgroundColor = kConfigWhite;
    borderColor = palette::kAccent;
}

ConfigWindow::~ConfigWindow() {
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
    panel->borderWidths = Rect<int>(1, 0, 1, 1);
    panel->Show(ShowDefaultMode);
    mainPanel = AddChild(std::move(panel));

    BuildPages();

    SetMinSize({RoundToInt(kMinimumSize.x * dpi.x), RoundToInt(kMinimumSize.y * dpi.y)});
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
    Store().changeListeners.Add(this,
                                MakeMarshalledCallback<UIWindowsRoot>(this, this, &ConfigWindow::OnSettingsChanged));
    if (ProgramUpdate* update = FollowedUpdate())
        update->observers.Add(this,
                              MakeMarshalledCallback<UIWindowsRoot>(this, this, &ConfigWindow::OnUpdateStateChanged));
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
    if (valueText.length > 0)
        slider->valueLabel = LocalizedText(valueText);
    slider->Invalidate();
}

void ConfigWindow::RefreshFromSettings() {
    if (RunOnGuiThread(this, this, &ConfigWindow::RefreshFromSettings))
        return;
    ConfigStore& store = Store();
    const Vector2<double> dpi = RenderContext::GetDpiScale();

    SetChecked(AutoAcceptBox, store.GetBool(AutoAcceptPoints));
    SetChecked(StartupCalibrationBox, store.GetBool(StartupCalibration));
    const std::pair<int, EID> sizes[] = {
        {DwellSizeSlider, MouseDwellSize}, {BlinkSizeSlider, MouseBlinkSize}, {SwitchSizeSlider, MouseSwitchSize}};
    for (const auto& [command, id] : sizes) {
        const int value = store.GetInt(id);
        SetSliderValue(command, value, StringW(L"\t\t%d px", RoundToInt(value * dpi.x)));
    }
    Select(ActivationMethodBox, store.GetInt(ActivationMethod));
    Select(CalibrationMethodBox, store.GetInt(CalibrationMethod));
    Select(PointTypeBox, store.GetInt(CalibrationPointType));
    SetChecked(CalibrationSoundBox, store.GetBool(CalibrationSound));
    RefreshPointLook();
    Select(TrackingModeBox, store.GetInt(TrackingMode));
    const std::pair<int, EID> times[] = {{DwellDurationSlider, MouseDwellDuration},
                                         {DwellDelaySlider, MouseDwellStartDelay},
                                         {BlinkDelaySlider, MouseBlinkStartDelay}};
    for (const auto& [command, id] : times) {
        const int value = store.GetInt(id);
        SetSliderValue(command, value, StringW(L"\t\t%.2f s", value / 1000.0));
    }
    RefreshProfileList();
    for (int id = ShortcutKeycodePause; id <= ShortcutKeycodeActivate; ++id)
        ShowShortcutKey(store.GetInt(static_cast<EID>(id)), FirstShortcutBox + (id - ShortcutKeycodePause));
    RefreshPreview();
    Select(ActiveScreenBox, store.GetInt(ActiveScreen));
    const int language = store.GetInt(Language);
    Select(LanguageBox, language != 0 ? language : ResourceStrings::DetectLanguage());
    SetChecked(OffScreenBox, store.GetBool(OffScreenActivation));
    Select(AccessButtonBox, store.GetInt(AccessButton));
    SetSliderValue(AccessButtonSizeSlider, store.GetInt(AccessButtonSize), StringW());
    SetChecked(BlinkActivationBox, store.GetBool(BlinkActivation));
    RefreshActivationGroups();
    SetChecked(AutorunBox, AutorunShortcut::IsEnabled());
    SetChecked(HighPerformanceBox, store.GetBool(HighPerformanceMode));

    const bool locked = store.GetBool(ConfigLocked);
    SetLocked(locked);
    if (lockButton) {
        ScopedLock lock(elementLock);
        lockButton->captionImage = Image::FromIcon(locked ? kLockedPicture : kUnlockedPicture);
        lockButton->Invalidate();
    }
    const int smoothing = store.GetInt(MouseMoveSmoothing);
    SetSliderValue(SmoothingSlider, smoothing, StringW(L"\t\t%d%%", smoothing));
}

void ConfigWindow::RefreshPreview() {
    if (!previewIcon)
        return;
    ConfigStore& store = Store();
    const double dpiX = RenderContext::GetDpiScale().x;
    previewIcon->SetStyle(DwellStyleCircle);
    EID size = MouseDwellSize;
    int delay = store.GetInt(MouseDwellStartDelay);
    int duration = store.GetInt(MouseDwellDuration);
    switch (store.GetInt(ActivationMethod)) {
    case 0: break;
    case 1: {
        size = MouseBlinkSize;
        delay = store.GetInt(MouseBlinkStartDelay);
        EyeTracker* tracker = EyeTracker::Existing();
        duration = static_cast<int>((tracker ? tracker->blinkMinMs.load() : 0) + 1000);
        break;
    }
    case 2: size = MouseSwitchSize; break;
    default: return;
    }
    previewIcon->SetDiameter(RoundToInt(store.GetInt(size) * dpiX));
    previewIcon->delay = static_cast<uint32_t>(std::max(delay, 0));
    previewIcon->duration = static_cast<uint32_t>(std::max(duration, 0));
    previewIcon->step = 0;
    previewIcon->Invalidate();
}

void ConfigWindow::RefreshActivationGroups() {
    const int method = Store().GetInt(ActivationMethod);
    UIWindows* groups[] = {dwellGroup, blinkGroup, switchGroup};
    for (int i = 0; i < 3; ++i) {
        if (!groups[i])
            continue;
        if (method == i) {
            if (!groups[i]->IsShown() || groups[i]->IsFadingOut())
                groups[i]->FadeTo(ShownOpacity(*groups[i]));
        } else if (groups[i]->IsShown() && !groups[i]->IsFadingOut()) {
            groups[i]->FadeTo(0);
        }
    }
}

void ConfigWindow::OnSettingsChanged() {
    if (refreshQueued_)
        return;
    refreshQueued_ = true;
    if (PostCall(MakeMarshalledCallback<UIWindowsRoot>(this, this, &ConfigWindow::RunQueuedRefresh).release()))
        return;
    // Not queued (no window, or its queue is full): a flag left set would stop every later refresh.
    refreshQueued_ = false;
    if (IsGuiThread())
        ApplySettings();
}

void ConfigWindow::RunQueuedRefresh() {
    refreshQueued_ = false;
    ApplySettings();
}

void ConfigWindow::ApplySettings() {
    RefreshFromSettings();
    ConfigStore& store = Store();
    gazeActivationEnabled = store.GetInt(AccessButton) != 0 || store.GetInt(OffScreenActivation) != 0;
}

// ---- Commands ----

int ConfigWindow::OnCommand(UIWindowsControl* source, int commandId) {
    if (commandId < ProfileSelector || commandId > 156)
        return EventNotHandled;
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
    case UpdateButton: return ShowTab(commandId == UpdateButton ? TabGeneral : commandId);
    case CloseWindow: return CloseByCommand(source);
    case HideButton: Hide(); return 0;
    case HelpButton: return OpenHelp();
    case AboutButton: ProgramWindows::Current().OpenAboutWindow(); return 0;
    case PointTypeBox:
    case PointColourBox:
    case PointImageBox: return ChangePointLook(source, commandId);
    case CalibrateButton: return Calibrate(source);
    case ActiveScreenBox: return ChooseActiveScreen(source);
    case LanguageBox: return ChooseLanguage(source);
    case ShortcutRecorder: return StoreRecordedKey(source);
    case AutorunBox: return ToggleAutorun();
    case LockButton: return ToggleLock();
    case HighPerformanceBox: return SwitchHighPerformance(source);
    case InstallUpdate:
    case InstallNoticeAnswered: return OfferUpdateInstall(source);
    default: break;
    }
    if (commandId >= FirstShortcutBox && commandId <= LastShortcutBox) {
        pendingShortcut = static_cast<EID>(ShortcutKeycodePause + (commandId - FirstShortcutBox));
        OpenShortcutRecorder();
        return 0;
    }
    if (ControlSettings().count(commandId))
        return ChangeBoundSetting(source, commandId);
    return EventNotHandled;
}

int ConfigWindow::OnGazeCommand(UIWindowsControl* source, int commandId) {
    if (commandId == HighPerformanceBox) {
        ShowMessage(false, 1178, LocalizedText(LocalizedText(1181).GetText() + LocalizedText(1179).GetText()), 0);
        return 0;
    }
    return OnCommand(source, commandId);
}

int ConfigWindow::ChangeBoundSetting(UIWindowsControl* source, int commandId) {
    const EID id = ControlSettings().at(commandId);
    ConfigStore& store = Store();
    if (auto* slider = dynamic_cast<UIWindowsSlider*>(source)) {
        store.SetInt(id, slider->GetValue());
        SaveSliderChange(*slider);
        return 0;
    }
    if (auto* box = dynamic_cast<UIWindowsOptionBox*>(source)) {
        const UIWindowsOptionBox::Option* option = box->GetSelectedOption();
        store.SetInt(id, option ? option->value : 0);
    } else if (dynamic_cast<UIWindowsCheckbox*>(source)) {
        store.ToggleBool(id);
    } else {
        return EventNotHandled;
    }
    store.Save(true, true);
    savePending_ = false;
    return 0;
}

void ConfigWindow::SaveSliderChange(const UIWindowsSlider& slider) {
    constexpr int64_t kDragSaveIntervalMs = 250;
    const Time now = UiNow();
    if (slider.IsDragging() && now.MillisecondsSince(lastDragSave_) < kDragSaveIntervalMs) {
        savePending_ = true;
        return;
    }
    lastDragSave_ = now;
    savePending_ = false;
    Store().Save(true, true);
}

void ConfigWindow::FlushPendingSave() {
    if (!savePending_)
        return;
    savePending_ = false;
    Store().Save(true, true);
}

int ConfigWindow::ShowTab(int tabCommand) {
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
    store.ToggleBool(ConfigLocked);
    store.Save(true, true);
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
    box->owner = this;
    box->commandId = commandId;
    box->Show(ShowDefaultMode);
    return box;
}

// ---- Showing and closing ----

int ConfigWindow::OnShow() {
    modeBarWasVisible = IsWindowShown(ProgramWindows::Current().ModeBar());
    UIWindowsRoot::OnShow();
    ApplySettings();
    profileChanged = false;
    accessSettingsTouched = false;
    return 0;
}

int ConfigWindow::OnHide() {
    SavePlacement();
    FlushPendingSave();
    // The root drops an open popup or message box here, after the current message is done.
    UIWindowsRoot::OnHide();
    ProgramWindows::Current().UpdateModeBarPlacement();
    return 0;
}

int ConfigWindow::CloseByCommand(UIWindowsControl* source) {
    auto* answer = dynamic_cast<UIWindowsMessageBox*>(source);
    if (answer && answer->GetResult() == MessageBoxFirstButton)
        return 0;
    ConfigStore& store = Store();
    // An answered warning goes on with the steps after it.
    if (!answer && accessSettingsTouched && store.GetInt(AccessButton) == 0 && store.GetInt(OffScreenActivation) == 0) {
        ShowMessage(true, kAccessWarningTitle, LocalizedText(kAccessWarningText), CloseWindow);
        accessSettingsTouched = false;
        return 0;
    }
    if (profileChanged && store.GetBool(StartupCalibration)) {
        Hide();
        ProgramWindows::Current().OpenWizard(false);
        return 0;
    }
    HideAndRestoreModeBar();
    return 0;
}

void ConfigWindow::HideAndRestoreModeBar() {
    Hide();
    if (modeBarWasVisible)
        ProgramWindows::Current().ShowModeBar();
    else
        ProgramWindows::Current().UpdateModeBarPlacement();
}

// ---- Page building ----

void ConfigWindow::BuildCaptionButtons() {
    struct CaptionButton {
        int command;
        unsigned picture;
    };
    constexpr CaptionButton kButtons[] = {
        {HideButton, 154}, {AboutButton, 130}, {HelpButton, 131}, {LockButton, 209}, {UpdateButton, 155}};
    int fromRight = 0;
    for (const CaptionButton& entry : kButtons) {
        const bool isLock = entry.command == LockButton;
        const int width = isLock ? 90 : 80;
        auto button = std::make_unique<UIWindowsButton>();
        button->commandId = entry.command;
        button->owner = this;
        button->captionImage = Image::FromIcon(entry.picture);
        button->buttonFlags &= static_cast<uint8_t>(~ButtonShowCaption);
        button->backgroundColor = {0, 0, 0, 0};
        button->borderColor = {0, 0, 0, 0};
        button->highlightColor = {0, 0, 0, 0};
        button->fillColor = {0, 0, 0, 0};
        button->tintImage = true;
        button->tintNormal = {32, 32, 32, 128};
        button->tintHighlighted = {255, 255, 255, 128};
        button->layout.right = Pixels(fromRight);
        button->layout.y = {LayoutPixels, 0.0f, isLock ? -45 : -kCaptionHeight};
        button->layout.width = Pixels(width);
        button->layout.height = {LayoutPixels, 0.0f, isLock ? 50 : kCaptionHeight};
        fromRight += width + 10;
        if (entry.command == HideButton)
            button->ignoreLock = true;
        if (isLock)
            button->gazeBlocked = true;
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
    BuildLeftColumn();

    BuildCalibrationPage(*NewPage(TabCalibration, 10));
    BuildMousePage(*NewPage(TabMouse, 0));
    BuildShortcutsPage(*NewPage(TabShortcuts, 0));
    BuildGeneralPage(*NewPage(TabGeneral, 0));
    BuildAccessPage(*NewPage(TabAccess, 0));
}

UIWindows* ConfigWindow::NewPage(int tabCommand, int bottomPixels) {
    auto page = std::make_unique<UIWindows>();
    page->layout.width = Percent(74.0f);
    page->layout.y = Pixels(5);
    page->layout.right = Pixels(5);
    page->layout.bottom = Pixels(bottomPixels);
    if (tabCommand == TabCalibration)
        page->Show(ShowDefaultMode);
    UIWindows* added = contentPanel->AddChild(std::move(page));
    tabPages[tabCommand] = added;
    return added;
}

UIWindows* ConfigWindow::BuildLeftColumn() {
    auto column = std::make_unique<UIWindows>();
    configpages::Fill(*column);
    column->Show(ShowDefaultMode);
    UIWindows* left = columnHolder->AddChild(std::move(column));

    profileBox = configpages::AddProfileHeader(*left, *this);

    struct Tab {
        int command;
        unsigned text;
        unsigned picture;
        bool textLeftCentred;
    };
    constexpr Tab kTabs[] = {{TabCalibration, 1000, 109, false},
                             {TabMouse, 1026, 121, false},
                             {TabAccess, 1028, 139, false},
                             {TabShortcuts, 1029, 122, true},
                             {TabGeneral, 1030, 127, true}};
    bool first = true;
    for (const Tab& entry : kTabs) {
        auto tab = configpages::NewButton(entry.command, LocalizedText(entry.text), *this);
        tab->captionImage = Image::FromIcon(entry.picture);
        if (entry.textLeftCentred)
            tab->captionFont.SetAlignment(kAlignLeft | kAlignCentreY);
        tab->layout.x = Pixels(5);
        tab->layout.right = Pixels(5);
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
    close->ignoreLock = true;
    left->AddChild(std::move(close));
    return left;
}

void ConfigWindow::BuildCalibrationPage(UIWindows& page) {
    configpages::AddOptionBox(page, *this, CalibrationMethodBox, 1037, 1038,
                              {{0, 1032, 110}, {1, 1033, 111}, {2, 1034, 112}, {5, 1035, 113}, {9, 1036, 114}});
    configpages::AddOptionBox(page, *this, PointTypeBox, 1044, 1043,
                              {{0, 1039, 147}, {1, 1040, 148}, {2, 1041, 149}, {3, 1042, 152}});
    // The colour box and the image box share one row: the refresh shows one of them.
    auto colour = std::make_unique<UIWindowsColorBox>();
    colour->commandId = PointColourBox;
    colour->owner = this;
    colour->SetText(LocalizedText(1045));
    colour->captionFont.SetSize(22);
    colour->SetPopupTitle(LocalizedText(1046));
    configpages::ApplyRowLayout(*colour);
    page.AddChild(std::move(colour));
    auto picture = std::make_unique<UIWindowsImageBox>();
    picture->commandId = PointImageBox;
    picture->owner = this;
    picture->SetText(LocalizedText(1047));
    picture->captionFont.SetSize(22);
    picture->SetDialogTitle(LocalizedText(1048));
    configpages::ApplyRowLayout(*picture);
    page.AddChild(std::move(picture));
    configpages::AddSeparator(page);
    configpages::AddCheckbox(page, *this, CalibrationSoundBox, 1049, true);
    configpages::AddOptionBox(page, *this, TrackingModeBox, 1054, 1053,
                              {{0, 1050, 140}, {1, 1051, 141}, {2, 1052, 142}});
    configpages::AddCheckbox(page, *this, AutoAcceptBox, 1055, true);
    configpages::AddCheckbox(page, *this, StartupCalibrationBox, 1056, true);

    auto calibrate = configpages::NewButton(CalibrateButton, LocalizedText(1057), *this);
    calibrate->layout.right = Pixels(25);
    calibrate->layout.y = Stacked(30);
    calibrate->layout.width = Pixels(400);
    calibrate->layout.height = Pixels(60);
    page.AddChild(std::move(calibrate));
}

void ConfigWindow::BuildMousePage(UIWindows& page) {
    configpages::AddSlider(page, *this, SmoothingSlider, 1117, 0, 75, true);
    configpages::AddOptionBox(page, *this, ActivationMethodBox, 1062, 1061,
                              {{0, 1058, 145}, {1, 1059, 144}, {2, 1060, 146}});

    dwellGroup = configpages::AddGroup(page, 0, 10);
    configpages::AddSlider(*dwellGroup, *this, DwellSizeSlider, 1063, 10, 160, true);
    configpages::AddSlider(*dwellGroup, *this, DwellDelaySlider, 1064, 0, 1000, true);
    configpages::AddSlider(*dwellGroup, *this, DwellDurationSlider, 1065, 400, 2000, true);
    blinkGroup = configpages::AddGroup(page, 210, 0);
    configpages::AddSlider(*blinkGroup, *this, BlinkSizeSlider, 1063, 10, 160, true);
    configpages::AddSlider(*blinkGroup, *this, BlinkDelaySlider, 1064, 100, 500, true);
    switchGroup = configpages::AddGroup(page, 210, 0);
    configpages::AddSlider(*switchGroup, *this, SwitchSizeSlider, 1063, 10, 160, true);
    configpages::AddShortcutBox(*switchGroup, *this, LastShortcutBox, 1066, true);
    configpages::AddSeparator(*switchGroup);

    auto preview = std::make_unique<UIWindows>();
    preview->layout.x = PercentCentred(66.0f);
    preview->layout.bottom = Pixels(10);
    preview->layout.width = Pixels(170);
    preview->layout.height = Pixels(170);
    preview->Show(ShowDefaultMode);
    UIWindows* panel = page.AddChild(std::move(preview));

    auto text = std::make_unique<UIWindowsStatic>();
    text->SetText(LocalizedText(1067));
    configpages::Fill(*text);
    text->captionFont.SetSize(22);
    text->captionFont.SetAlignment(kAlignCentre);
    text->Show(ShowDefaultMode);
    previewText = panel->AddChild(std::move(text));

    auto icon = std::make_unique<UIWindowsDwellIcon>();
    icon->layout.x = Pixels(5);
    icon->layout.y = Pixels(5);
    icon->layout.right = Pixels(5);
    icon->layout.bottom = Pixels(5);
    icon->shownOpacity = 160;
    icon->Show(ShowDefaultMode);
    previewIcon = panel->AddChild(std::move(icon));
    previewIcon->StartRepeating();
}

void ConfigWindow::BuildShortcutsPage(UIWindows& page) {
    constexpr std::pair<int, unsigned> kBoxes[] = {{137, 1009}, {138, 1010}, {139, 1011}, {140, 1068},
                                                   {141, 1000}, {143, 1069}, {142, 1070}};
    for (const auto& [command, caption] : kBoxes) {
        configpages::AddShortcutBox(page, *this, command, caption, false);
        configpages::AddSeparator(page);
    }
}

void ConfigWindow::BuildGeneralPage(UIWindows& page) {
    configpages::AddCheckbox(page, *this, AutorunBox, 1071, true);
    configpages::AddOptionBox(page, *this, ActiveScreenBox, 1075, 1074, {{0, 1072, 0}, {1, 1073, 0}});
    UIWindowsOptionBox* languages = configpages::AddOptionBox(page, *this, LanguageBox, 1077, 1076, {}, false);
    const std::tuple<int, const wchar_t*, unsigned> kLanguages[] = {{1, L"English UK", 204},
                                                                    {8, L"English US", 208},
                                                                    {2, L"Deutsch", 201},
                                                                    {3, L"\u4e2d\u56fd", 203},
                                                                    {4, L"\u05e2\u05d1\u05e8\u05d9\u05ea", 202},
                                                                    {7, L"Svenska", 206},
                                                                    {6, L"Fran\u00e7ais", 205},
                                                                    {5, L"Norsk", 207}};
    for (const auto& [value, name, picture] : kLanguages)
        languages->AddOption(value, LocalizedText(name), Image::FromIcon(picture));
    configpages::AddSeparator(page);
    configpages::AddCheckbox(page, *this, HighPerformanceBox, 1178, true);

    configpages::UpdateBoxParts parts = configpages::AddUpdateBox(page, *this);
    updateBox = parts.box;
    updateVersionText = parts.version;
    updateDescriptionText = parts.description;
}

void ConfigWindow::BuildAccessPage(UIWindows& page) {
    configpages::AddCheckbox(page, *this, OffScreenBox, 1078, true);
    configpages::AddOptionBox(page, *this, AccessButtonBox, 1085, 1084,
                              {{0, 1079, 0}, {1, 1082, 0}, {2, 1083, 0}, {3, 1080, 0}, {4, 1081, 0}});
    configpages::AddSlider(page, *this, AccessButtonSizeSlider, 1086, 0, 225, true);
    UIWindowsCheckbox* blink = configpages::AddCheckbox(page, *this, BlinkActivationBox, 1087, false);
    blink->Hide();
}
