/*
 * Builds and runs the calibration wizard: a set-up page with the tracking picture, results and
 * buttons, and a calibration page that holds the target. Requests to open it go to the window's
 * GUI thread, where OpenHere shows the window and then picks the page. Each GazeTick compares the
 * tracker's state with the last one seen, refreshes the controls on a change, and then drives the
 * calibration points. Button commands arrive in OnCommand, which swallows them while a calibration
 * is showing points. The pages are made in OnCreate, so methods that may run earlier test
 * setupPage first.
 */
#include "windows/WizardWindow.h"

#include <algorithm>
#include <memory>

#include "core/ConfigStore.h"
#include "core/TextIds.h"
#include "core/ThreadCheck.h"
#include "gaze/ProgramWindows.h"
#include "tracking/EyeTrackerAPI.h"
#include "tracking/ProfileCalibration.h"
#include "ui/ClickSound.h"
#include "ui/GuiThreadCall.h"
#include "ui/Palette.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsCalibration.h"
#include "ui/UIWindowsImage.h"
#include "ui/UIWindowsMessageBox.h"
#include "ui/UIWindowsProgressIndicator.h"
#include "ui/UIWindowsTrackingMonitor.h"
#include "windows/EyeTrackingStatusStatic.h"
#include "windows/SharedServices.h"

using windowservices::Store;
using windowservices::TrackerApi;

namespace {

constexpr unsigned kTitleText = 1004;
// Indexed in step with kMethodPictures, kMethodCommands and kMethods: a method's entries must sit
// at the same place in all four.
constexpr unsigned kMethodTexts[4] = {textid::kOnePoint, textid::kTwoPoints, textid::kFivePoints, textid::kNinePoints};
constexpr unsigned kNoAutoAcceptText = 1155;
constexpr unsigned kCloseText = 1164;
constexpr unsigned kImproveText = 1165;
constexpr unsigned kProfileText = 1173;
constexpr unsigned kKeysText = 1182;

constexpr unsigned kSettingsPicture = 102;
constexpr unsigned kCalibratePicture = 109;
constexpr unsigned kMethodPictures[4] = {111, 112, 113, 114};
constexpr unsigned kResultPicture = 149;
constexpr unsigned kClosePicture = 151;
constexpr unsigned kImprovePicture = 156;
constexpr unsigned kLockPicture = 210;

constexpr Color32i kWizardWhite{255, 255, 255, 255};
constexpr Color32i kGoodPoint{255, 255, 0, 255};
constexpr Color32i kBadPoint = palette::kGrey;
constexpr uint8_t kWizardFadeStep = 15;

// What OpenHere does once the window is shown. OpenPlain adds nothing, since OnShow already brings
// up the set-up page.
enum OpenMode : int32_t { OpenPlain, OpenAtSetup, OpenAtCalibration };

using layoutrules::Percent;
using layoutrules::PercentCentred;
using layoutrules::Pixels;
using layoutrules::Stacked;

void FillWhole(UIWindows& element) {
    element.layout.x = element.layout.y = element.layout.right = element.layout.bottom = Pixels(0);
}

// Ownership moves into the parent; the pointer returned is only borrowed, and is what members such
// as setupPage keep.
template <typename T>
T* AddShownPart(UIWindows& parent, std::unique_ptr<T> child) {
    T* added = parent.AddChild(std::move(child));
    added->Show(ShowDefaultMode);
    return added;
}

// A state not listed here, an unknown one included, counts as not busy, so FollowTrackerState
// fades the progress indicator out for it.
bool IsBusyState(int32_t state) {
    switch (state) {
    case EyeTracker::DriverInstalling:
    case EyeTracker::DeviceBooting:
    case EyeTracker::Connecting1:
    case EyeTracker::Connecting2:
    case EyeTracker::Connecting3: return true;
    default: return false;
    }
}

}  // namespace

WizardWindow::WizardWindow(ProgramWindows& windows) : windows_(windows) {
    windowClass.lpszClassName = L"WizardWindow";
    frameFlags |= FrameLayered | FrameTopmostTool | FrameCloseHides;
    backgroundColor = palette::kGrey;
    fadeStep = kWizardFadeStep;
    // 60 % of the desktop, centred, until the first opening covers the whole monitor.
    RECT desktop{};
    GetClientRect(GetDesktopWindow(), &desktop);
    const int left = static_cast<int>(desktop.left);
    const int top = static_cast<int>(desktop.top);
    const int w = static_cast<int>(desktop.right) - left;
    const int h = static_cast<int>(desktop.bottom) - top;
    // Whole-number fifths: a desktop of 1920 by 1080 gives a corner at 384, 216 and a size of 1152
    // by 648. Taking the margin off twice keeps the window centred even when a side does not
    // divide by five.
    position = {left + w / 5, top + h / 5};
    size = {w - 2 * (w / 5), h - 2 * (h / 5)};
}

WizardWindow::~WizardWindow() {
    // The callback added in BuildCalibrationPage points to this object, so it is taken off before
    // the teardown. The display is null when OnCreate never ran.
    if (calibrationDisplay)
        calibrationDisplay->animationEvent.Remove(this);
    ForgetInstance(this);
    // Closed here rather than left to the base destructor, from which virtual calls would no
    // longer reach this class's overrides.
    UIWindowsRoot::Close();
}

// Built from the settings at each call, so a load or save goes to the profile that is current at
// that moment.
StringW WizardWindow::CalibrationName() {
    return profilecalibration::CalibrationName(Store().GetString(CurrentUserProfile));
}

StringW WizardWindow::GetWindowTitle() {
    return LocalizedText(kTitleText).GetText();
}

// Buttons are not kept in members but found by command id at each use; the callers test the result
// for null.
UIWindowsButton* WizardWindow::Button(int commandId) {
    return FindChild<UIWindowsButton>(commandId);
}

void WizardWindow::OnCreate() {
    // A closed window started again keeps the elements it made the first time.
    if (!setupPage) {
        BuildSetupPage();
        BuildCalibrationPage();
        // Comes after the builders because it writes to the profile label, the lock icon and the
        // method buttons.
        RefreshFromSettings();
    }
    UIWindowsRoot::OnCreate();
}

// Sets setupPage first. Other methods take a non-null setupPage to mean that the whole wizard is
// built, calibrationPage included, so the two builders must stay together in OnCreate.
void WizardWindow::BuildSetupPage() {
    auto page = std::make_unique<UIWindows>();
    FillWhole(*page);
    page->slideDistance = 0;
    setupPage = AddShownPart(*this, std::move(page));

    auto monitor = std::make_unique<UIWindowsTrackingMonitor>();
    FillWhole(*monitor);
    monitor->bottomPercent = 15;
    trackingMonitor = AddShownPart(*setupPage, std::move(monitor));

    auto profile = std::make_unique<UIWindowsStatic>();
    profile->layout.x = PercentCentred(50.0f);
    profile->layout.y = Stacked(5);
    profile->layout.width = Percent(100.0f);
    profile->layout.height = Percent(15.0f);
    profile->captionFont.SetColor(kWizardWhite);
    profile->captionFont.SetSize(60.0);
    profile->captionFont.SetAlignment(kAlignCentre);
    profileLabel = AddShownPart(*setupPage, std::move(profile));

    auto panel = std::make_unique<UIWindows>();
    panel->layout.x = Pixels(5);
    panel->layout.y = Stacked(5);
    panel->layout.width = Percent(30.0f);
    panel->layout.height = Percent(5.0f);
    resultPanel = AddShownPart(*setupPage, std::move(panel));
    resultPanel->SetOpacity(128);
    // The loop variable is a reference to the slot, so assigning it at the end fills resultIcons
    // itself.
    for (UIWindowsImage*& icon : resultIcons) {
        auto image = std::make_unique<UIWindowsImage>();
        image->layout.x = Stacked(5);
        image->layout.y = Pixels(5);
        image->layout.width = Percent(10.0f);
        image->layout.bottom = Pixels(5);
        image->SetImage(Image::FromIcon(kResultPicture));
        // Lets ShowCalibrationResults colour the one picture for good or bad points through
        // tintColor.
        image->tintImage = true;
        icon = AddShownPart(*resultPanel, std::move(image));
    }

    auto lock = std::make_unique<UIWindowsImage>();
    lock->layout.right = Pixels(20);
    lock->layout.y = Pixels(20);
    lock->layout.width = Pixels(100);
    lock->layout.height = Pixels(100);
    lock->SetImage(Image::FromIcon(kLockPicture));
    lockIcon = AddShownPart(*setupPage, std::move(lock));
    lockIcon->SetOpacity(50);

    auto status = std::make_unique<EyeTrackingStatusStatic>();
    status->alwaysShow = false;
    status->layout.x = PercentCentred(50.0f);
    status->layout.y = PercentCentred(50.0f);
    status->layout.width = Percent(100.0f);
    status->layout.height = Percent(15.0f);
    status->captionFont.SetColor(kWizardWhite);
    status->captionFont.SetAlignment(kAlignCentre);
    status->slideDistance = 0;
    statusLabel = AddShownPart(*setupPage, std::move(status));

    auto busy = std::make_unique<UIWindowsProgressIndicator>();
    busy->layout.x = PercentCentred(50.0f);
    busy->layout.y = PercentCentred(70.0f);
    busy->layout.width = Percent(20.0f);
    busy->layout.height = Percent(20.0f);
    busy->slideDistance = 0;
    progressIndicator = AddShownPart(*setupPage, std::move(busy));

    auto makeButton = [](int commandId, unsigned picture, unsigned text) {
        auto button = std::make_unique<UIWindowsButton>();
        button->commandId = commandId;
        button->captionImage = Image::FromIcon(picture);
        button->SetText(LocalizedText(text));
        return button;
    };
    // Both columns are alike but for the edge they keep to, chosen by which layout field receives
    // the margin.
    auto column = [&](bool right) {
        auto holder = std::make_unique<UIWindows>();
        (right ? holder->layout.right : holder->layout.x) = Pixels(5);
        holder->layout.bottom = Pixels(5);
        holder->layout.width = Percent(15.0f);
        holder->layout.height = Percent(30.0f);
        return AddShownPart(*setupPage, std::move(holder));
    };
    UIWindows* left = column(false);
    AddShownPart(*left, makeButton(kImproveCommand, kImprovePicture, kImproveText));
    AddShownPart(*left, makeButton(kSettingsCommand, kSettingsPicture, textid::kSettings));
    left->ArrangeChildrenInColumn();
    UIWindows* right = column(true);
    // Stays disabled until FollowTrackerState sees the tracker in its Tracking state.
    AddShownPart(*right, makeButton(kCalibrateCommand, kCalibratePicture, textid::kCalibrate))->SetEnabled(false);
    AddShownPart(*right, makeButton(kCloseCommand, kClosePicture, kCloseText));
    right->ArrangeChildrenInColumn();

    auto row = std::make_unique<UIWindows>();
    row->layout.x = PercentCentred(50.0f);
    row->layout.bottom = Pixels(5);
    row->layout.width = Percent(60.0f);
    row->layout.height = Percent(15.0f);
    UIWindows* methods = AddShownPart(*setupPage, std::move(row));
    for (size_t i = 0; i < std::size(kMethodCommands); ++i)
        AddShownPart(*methods, makeButton(kMethodCommands[i], kMethodPictures[i], kMethodTexts[i]));
    methods->ArrangeChildrenInRow();
}

void WizardWindow::BuildCalibrationPage() {
    auto page = std::make_unique<UIWindows>();
    FillWhole(*page);
    page->backgroundColor = palette::kGrey;
    page->fadeStep = kWizardFadeStep;
    page->slideDistance = 0;
    calibrationPage = AddShownPart(*this, std::move(page));

    auto display = std::make_unique<UIWindowsCalibration>();
    FillWhole(*display);
    calibrationDisplay = AddShownPart(*calibrationPage, std::move(display));
    // These notices, not the gaze tick, accept or skip a point. The destructor removes the
    // callback under the same key, this.
    calibrationDisplay->animationEvent.Add(
        this, MakeMarshalledCallback<UIWindowsRoot>(this, this, &WizardWindow::OnCalibrationAnimation));
    // AddShownPart has just shown the page, which would cover the set-up page; it stays hidden
    // until a calibration is prepared.
    calibrationPage->Hide();
}

// Opening. The visible flag is tested, the monitor chosen and the window shown on the GUI thread:
// choosing the monitor takes the element lock, which a paint holds while it waits for other GUI
// threads. Posted, so a caller on another window's GUI thread never waits for this one.

void WizardWindow::Open() {
    // When the call is not posted, it is made directly; the other public entry points below fall
    // back in the same way.
    if (!PostToGuiThread(this, this, &WizardWindow::OpenHere, OpenPlain, false))
        OpenHere(OpenPlain, false);
}

void WizardWindow::OpenSetup(bool standaloneOpen) {
    if (!PostToGuiThread(this, this, &WizardWindow::OpenHere, OpenAtSetup, standaloneOpen))
        OpenHere(OpenAtSetup, standaloneOpen);
}

void WizardWindow::OpenCalibration(bool standaloneOpen) {
    if (!PostToGuiThread(this, this, &WizardWindow::OpenHere, OpenAtCalibration, standaloneOpen))
        OpenHere(OpenAtCalibration, standaloneOpen);
}

void WizardWindow::OpenHere(int32_t mode, bool standaloneOpen) {
    TESSIVO_CHECK_THREAD(IsGuiThread());
    // A wizard already open ignores the request whatever its mode, so a second request cannot
    // restart a calibration in progress.
    if (IsShown() && !IsFadingOut())
        return;
    // A wizard still fading out after its last use is gone for the user: it opens afresh.
    FinishFade();
    SetMonitor(Store().GetInt(ActiveScreen));
    Show(ShowFullMonitor);  // its OnShow clears standalone
    // Before the calibration starts: a zero-point calibration ends within it and must already know
    // whether to bring the mode bar back.
    standalone = standaloneOpen;
    if (mode == OpenAtSetup)
        ShowSetupPageHere();
    else if (mode == OpenAtCalibration)
        StartCalibrationHere();
}

void WizardWindow::ResetCalibrationPage() {
    if (!PostToGuiThread(this, this, &WizardWindow::ResetCalibrationPageHere))
        ResetCalibrationPageHere();
}

// What it resets is on the set-up page: the Improve button and the result icons. Before OnCreate
// has run there is nothing to reset.
void WizardWindow::ResetCalibrationPageHere() {
    if (!setupPage)
        return;
    if (UIWindowsButton* improve = Button(kImproveCommand))
        improve->SetEnabled(false);
    for (UIWindowsImage* icon : resultIcons)
        icon->FadeTo(0);
}

void WizardWindow::ShowSetupPage() {
    if (!RunOnGuiThread(this, this, &WizardWindow::ShowSetupPageHere))
        ShowSetupPageHere();
}

void WizardWindow::ShowSetupPageHere() {
    if (!setupPage)
        return;
    // Both pages fill the window, so one is hidden before the other is shown.
    calibrationPage->Hide();
    setupPage->Show(ShowDefaultMode);
}

// Starts without the question that Calibrate puts to the user when points are not accepted
// automatically.
void WizardWindow::StartCalibration() {
    if (!RunOnGuiThread(this, this, &WizardWindow::StartCalibrationHere))
        StartCalibrationHere();
}

// Brings the profile label, the method buttons and the lock in line with the stored settings. It
// does not watch the store, so it must be called after a change, as OnCommand does for the method.
void WizardWindow::RefreshFromSettings() {
    TESSIVO_CHECK_THREAD(OnGuiThreadOrDetached());
    ConfigStore& store = Store();
    const StringW profile = store.GetString(CurrentUserProfile);
    if (profile == StringW(L"default")) {
        profileLabel->SetText(LocalizedText(L""));
        profileLabel->FadeTo(0);
    } else {
        profileLabel->SetText(LocalizedText(kProfileText).SetArg(0, profile));
        profileLabel->FadeIn();
    }
    const int32_t method = store.GetInt(CalibrationMethod);
    // A stored method that matches no entry of kMethods leaves all four buttons in the normal
    // style.
    for (size_t i = 0; i < std::size(kMethodCommands); ++i)
        if (UIWindowsButton* button = Button(kMethodCommands[i]))
            button->SetStyle(kMethods[i] == method ? ButtonStyleSelected : ButtonStyleNormal);
    const bool configLocked = store.GetBool(ConfigLocked);
    SetLocked(configLocked);
    if (configLocked)
        lockIcon->Show(ShowDefaultMode);
    else
        lockIcon->Hide();
}

// Counts the points by quality and lays the totals on the icons. An icon therefore stands for one
// more good or bad point, not for a particular point number.
void WizardWindow::ShowCalibrationResults() {
    EyeTracker* tracker = EyeTracker::Existing();
    EyeTrackerAPI* api = TrackerApi();
    // Results are shown only while the tracker is tracking; in any other state the old ones are
    // cleared and Improve is disabled.
    if (!tracker || !api || tracker->GetState() != EyeTracker::Tracking) {
        ResetCalibrationPageHere();
        return;
    }
    const int32_t mask = api->getTrackingMode();
    const bool leftTracked = (mask & EyeTrackerAPI::TrackLeftEye) != 0;
    const bool rightTracked = (mask & EyeTrackerAPI::TrackRightEye) != 0;
    size_t good = 0;
    size_t bad = 0;
    bool anyRecord = false;
    for (int32_t point = 1; point <= kLastQualityPoint; ++point) {
        CalibrationQuality quality;
        // A point without a quality record counts neither as good nor as bad.
        if (!api->getCalibrationQuality(point, &quality))
            continue;
        anyRecord = true;
        // A flag of 0 is the good value, and one tracked eye that has it is enough: with both eyes
        // tracked, left 0 and right 1 count as good. With only the right eye tracked, the same
        // point is bad.
        if ((quality.left.flag == 0 && leftTracked) || (quality.right.flag == 0 && rightTracked))
            ++good;
        else
            ++bad;
    }
    if (UIWindowsButton* improve = Button(kImproveCommand))
        improve->SetEnabled(anyRecord && bad > 0);
    // Up to 13 points share nine icons: good ones first, then as many bad ones as still fit.
    const size_t goodShown = std::min(good, kResultIconCount);
    // The subtraction cannot wrap below zero, because goodShown is capped at the icon count. Six
    // good and five bad points give six good icons and three bad ones; ten good and three bad give
    // nine good icons and no bad one.
    const size_t badShown = std::min(bad, kResultIconCount - goodShown);
    for (size_t i = 0; i < kResultIconCount; ++i) {
        UIWindowsImage* icon = resultIcons[i];
        if (i < goodShown + badShown) {
            icon->tintColor = i < goodShown ? kGoodPoint : kBadPoint;
            icon->Invalidate();
            icon->FadeIn();
        } else {
            icon->FadeTo(0);
        }
    }
}

int WizardWindow::OnShow() {
    UIWindowsRoot::OnShow();
    ConfigStore& store = Store();
    store.SetBool(StartedByUser, 1);
    // Forgetting the last state makes the next GazeTick take any state but None as a change. The
    // Calibrate button, the progress indicator and the results are thus refreshed at each opening,
    // even if the tracker's state stayed the same.
    lastTrackerState = EyeTracker::None;
    // Read at each showing, so a change to either setting takes effect the next time the wizard
    // opens.
    gazeActivationEnabled = store.GetInt(AccessButton) != 0 || store.GetInt(OffScreenActivation) != 0;
    // OpenHere sets the flag again once Show has returned; a wizard shown in another way counts as
    // not standalone.
    standalone = false;
    if (setupPage) {
        calibrationPage->Hide();
        setupPage->Show(ShowDefaultMode);
        Layout();
        RefreshFromSettings();
    }
    return 0;
}

int WizardWindow::OnHide() {
    // The window is closed only at shutdown, after the tracker interface was shut down: its
    // hiding then asks nothing of the tracker.
    EyeTrackerAPI* api = IsClosing() ? nullptr : TrackerApi();
    // Called with a null interface too: it then skips the abort but still clears the sequence, so
    // the next showing does not resume it.
    StopCalibrationOnHide(api);
    // Comes after the stop, which aborts a calibration still running. When the interface then
    // reports an empty calibration name, the current profile's calibration is loaded; methods of 0
    // or less skip this.
    if (api && Store().GetInt(CalibrationMethod) > 0 && api->getCalibrationName().length == 0)
        api->loadCalibration(CalibrationName());
    return UIWindowsRoot::OnHide();
}

int WizardWindow::GazeTick() {
    if (IsShown() && setupPage) {
        if (EyeTracker* tracker = EyeTracker::Existing()) {
            EyeTrackerAPI* api = tracker->Api();
            // The state is followed first: when tracking has stopped, this abandons the
            // calibration and clears the last reported point before DrivePoints could show it. It
            // copes with a null interface, whereas DrivePoints needs one.
            FollowTrackerState(*tracker, api);
            if (api)
                DrivePoints(*tracker, *api);
        }
    }
    return UIWindowsRoot::GazeTick();
}

void WizardWindow::FollowTrackerState(EyeTracker& tracker, EyeTrackerAPI* api) {
    const int32_t state = tracker.GetState();
    // Everything below happens once per change of state, so the fades are not started again at
    // every tick.
    if (state == lastTrackerState)
        return;
    lastTrackerState = state;
    if (IsBusyState(state))
        progressIndicator->FadeIn();
    else
        progressIndicator->FadeTo(0);
    if (UIWindowsButton* calibrate = Button(kCalibrateCommand))
        calibrate->SetEnabled(state == EyeTracker::Tracking);
    // Points cannot be taken without tracking. A tracker lost in the middle of a calibration
    // brings the user back to the set-up page.
    if (state != EyeTracker::Tracking && (calibrating || calibrationPage->IsShown()))
        AbandonCalibration(tracker);
    ShowCalibrationResults();
    // While the status is unknown the request stays pending and is looked at again at the next
    // change of state. Any known status clears it, but only NotCalibrated leads to a load, so a
    // calibration already in place is not replaced.
    if (calibrationLoadPending && api) {
        const int32_t status = api->getCalibrationStatus();
        if (status != EyeTrackerAPI::CalibrationUnknown) {
            calibrationLoadPending = false;
            if (status == EyeTrackerAPI::NotCalibrated)
                api->loadCalibration(CalibrationName());
        }
    }
}

int WizardWindow::OnCommand(UIWindowsControl* source, int commandId) {
    // Relies on the ids forming one unbroken run that ends with the four method commands. The
    // named cases take the others, so only method ids reach the default branch.
    const bool buttonCommand = commandId >= kCloseCommand && commandId <= kMethodCommands[3];
    if (!buttonCommand)
        return EventNotHandled;
    // The flag turns true with the first point the tracker reports. From then on a button press is
    // consumed without effect, which keeps a stray click from hiding the window or changing the
    // method halfway.
    if (calibrating)
        return 0;
    EyeTrackerAPI* api = TrackerApi();
    switch (commandId) {
    case kCloseCommand: CloseByButton(api); break;
    case kSettingsCommand:
        Hide();
        windows_.OpenSettingsWindow();
        break;
    case kImproveCommand: Improve(api); break;
    case kCalibrateCommand: Calibrate(source); break;
    default: {
        // The ids count up from the first method's, so the third method's button gives index 2.
        const int32_t method = kMethods[commandId - kMethodCommands[0]];
        Store().SetInt(CalibrationMethod, method);
        Store().Save(false, true);
        RefreshFromSettings();
        break;
    }
    }
    return 0;
}

// Holds back just one case, a calibration by points that are not accepted automatically; every
// other gaze command takes the same path as a click.
int WizardWindow::OnGazeCommand(UIWindowsControl* source, int commandId) {
    if (commandId == kCalibrateCommand && !calibrating && Store().GetInt(CalibrationMethod) > 0 &&
        !Store().GetBool(AutoAcceptPoints)) {
        // A person who calibrates by gaze cannot press Space: only say who must help.
        AskBeforeCalibrating(true);
        return 0;
    }
    return OnCommand(source, commandId);
}

void WizardWindow::AskBeforeCalibrating(bool byGaze) {
    auto* box = new UIWindowsMessageBox(!byGaze, byGaze ? LocalizedText() : LocalizedText(textid::kContinue));
    ShowModal(box);
    StringW text = LocalizedText(kNoAutoAcceptText).GetText();
    text += L"\n";
    text += LocalizedText(textid::kHelperNeeded).GetText();
    text += LocalizedText(kKeysText).GetText();
    box->SetText(LocalizedText(text));
    // The answer by mouse comes back as Calibrate; the hint for gaze starts nothing.
    box->commandId = byGaze ? 0 : kCalibrateCommand;
    box->Show(ShowDefaultMode);
}

// Without automatic acceptance this runs twice for one calibration. The button's call opens the
// message box and returns; the box's answer then comes back through OnCommand with the box itself
// as the source.
void WizardWindow::Calibrate(UIWindowsControl* source) {
    // A redo left over would make DrivePoints search for the next flagged point instead of
    // finishing this calibration.
    redoPoint = 0;
    ConfigStore& store = Store();
    const int32_t method = store.GetInt(CalibrationMethod);
    if (method > 0 && !store.GetBool(AutoAcceptPoints)) {
        // The cast tells the two calls apart: it gives null for the Calibrate button and the box
        // for its answer.
        auto* answer = dynamic_cast<UIWindowsMessageBox*>(source);
        if (!answer) {
            AskBeforeCalibrating(false);
            return;
        }
        // Only the second button goes on; any other result leaves the set-up page as it was.
        if (answer->GetResult() != MessageBoxSecondButton)
            return;
    }
    // Prepared before the tracker starts, so the target is back at full size when the first point
    // is read. The flag stays false until ShowPoint sees that point.
    if (method > 0) {
        acceptRequested = false;
        calibrating = false;
        PrepareCalibrationDisplay();
    }
    EyeTrackerAPI* api = TrackerApi();
    // A zero-point calibration the user asks for counts as a real one, to be saved.
    const bool started = api && api->calibrate(method > 0 ? method : EyeTrackerAPI::kUserZeroPointCalibration);
    // Having no tracker interface counts as a failed start as well.
    if (!started) {
        calibrationPage->Hide();
        calibrating = false;
        acceptRequested = false;
        // The preparation faded the set-up page out: it comes back rather than an empty grey page.
        setupPage->FadeIn();
        return;
    }
    // A zero-point calibration shows no points and is over when calibrate returns, so the wizard
    // finishes here rather than in DrivePoints. OnHide does not reload the stored calibration for
    // such a method, so the save keeps the one just made.
    if (method <= 0) {
        calibrating = false;
        Hide();
        windows_.ShowModeBar();
        api->saveCalibration(CalibrationName());
        PlayCalibrationSound();
    }
}

// Starts only the first flagged point. DrivePoints moves on to the next flagged number each time
// the tracker calls itself calibrated again, until none is left.
void WizardWindow::Improve(EyeTrackerAPI* api) {
    const int32_t first = api ? NextFlaggedPoint(*api, 1) : 0;
    // Nothing to calibrate again: nothing changes, rather than a calibration page that waits forever.
    if (first == 0)
        return;
    acceptRequested = false;
    calibrating = false;
    PrepareCalibrationDisplay();
    RecalibrateFrom(*api, first);
}

void WizardWindow::CloseByButton(EyeTrackerAPI* api) {
    // Closing without any calibration starts a provisional one; an existing calibration is left
    // alone.
    if (api && api->getCalibrationStatus() == EyeTrackerAPI::NotCalibrated)
        api->calibrate(EyeTrackerAPI::kProvisionalCalibration);
    Hide();
    // The flag is used up by this closing: a standalone wizard leaves the mode bar as it is.
    if (standalone)
        standalone = false;
    else
        windows_.ShowModeBar();
}
