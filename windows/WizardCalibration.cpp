// The wizard's calibration sequence. The tracker runs the calibration and reports the point it
// wants looked at; the wizard moves the target there, shrinks it to a pulse, and accepts the point
// at the display's animation notices (automatically, or once the user pressed Space). A point that
// the tracker does not take after three attempts is regrown and skipped. When the tracker reports
// no point any more and calls itself calibrated, the wizard saves the calibration under the
// profile's name and closes. Everything here runs on the wizard's GUI thread.
#include <cmath>

#include "core/ConfigStore.h"
#include "gaze/ProgramWindows.h"
#include "tracking/EyeTrackerAPI.h"
#include "ui/ClickSound.h"
#include "ui/UIWindowsCalibration.h"
#include "windows/WizardWindow.h"
#include "windows/SharedServices.h"

using windowservices::Store;

namespace {

using Transition = UIWindowsCalibration::ETransitionType;

constexpr Vector2<int> kTargetSize{150, 150};
constexpr Vector2<int> kPulseSize{10, 10};
constexpr int kTravelMs = 1000;
constexpr int kTravelResizeMs = 100;
constexpr int kPulseMs = 1000;
constexpr int kRegrowMs = 500;
constexpr int32_t kAttemptsBeforeSkipping = 3;
constexpr int32_t kCentredMethod = 2;
constexpr uint8_t kDimmedBehind = 128;

constexpr wchar_t kEsc = 27;
constexpr wchar_t kSpace = 32;
constexpr wchar_t kEnter = 13;

constexpr int32_t kEndedPointMark = -1;

Color32i PointColour(int32_t setting) {
    const auto channel = [setting](int shift) { return static_cast<uint8_t>((setting >> shift) & 0xFF); };
    return {channel(16), channel(8), channel(0), 255};
}

}  // namespace

EyeTracker::CalibrationPoint ReadCalibrationPoint(EyeTracker& tracker) {
    EyeTracker::CalibrationPoint point = tracker.GetLastCalibrationPoint();
    if (point.number == kEndedPointMark) {
        tracker.ReplaceLastCalibrationPointNumber(kEndedPointMark, 0);
        point.number = 0;
    }
    return point;
}

void WizardWindow::PrepareCalibrationDisplay() {
    setupPage->FadeTo(0);
    calibrationPage->FadeIn();
    // Immediately, which also ends the pulse of the last calibration: a target still taken for
    // pulsing would accept the next first point the moment it arrived, before it shrank.
    calibrationDisplay->ResizeTo(kTargetSize, UIWindowsCalibration::TransitionImmediate, 0);
    const Vector2<int> client = GetClientSize();
    Vector2<int> start{client.x / 2, client.y / 2};
    if (Store().GetInt(CalibrationMethod) != kCentredMethod)
        start.y = static_cast<int>(std::trunc(client.y * -0.3)) + client.y / 2;
    calibrationDisplay->SetPosition(start);
    ApplyPointLook();
    calibrationDisplay->ShowPoint();
}

void WizardWindow::ApplyPointLook() {
    ConfigStore& store = Store();
    switch (store.GetInt(CalibrationPointType)) {
    case 0: calibrationDisplay->SetPointType(CalibrationPointCircle); break;
    case 1: calibrationDisplay->SetPointType(CalibrationPointCrosshair); break;
    case 2: calibrationDisplay->SetPointType(CalibrationPointStar); break;
    case 3:
        if (calibrationDisplay->SetPointImage(store.GetString(CalibrationPointImage)) != 0)
            calibrationDisplay->SetPointType(CalibrationPointCircle);
        break;
    default: break;
    }
    calibrationDisplay->SetColors(PointColour(store.GetInt(CalibrationPointColor)), {255, 255, 255, 255});
}

void WizardWindow::StartCalibrationHere() {
    if (!setupPage)
        return;
    const int32_t method = Store().GetInt(CalibrationMethod);
    if (method > 0) {
        setupPage->Hide();
        calibrationPage->Show(ShowDefaultMode);
        acceptRequested = false;
        calibrating = false;
        PrepareCalibrationDisplay();
    }
    EyeTracker* tracker = EyeTracker::Existing();
    EyeTrackerAPI* api = tracker ? tracker->Api() : nullptr;
    if (api)
        api->calibrate(method > 0 ? method : EyeTrackerAPI::kUserZeroPointCalibration);
    if (method > 0)
        return;
    calibrating = false;
    Hide();
    if (standalone)
        standalone = false;
    else
        windows_.ShowModeBar();
    if (api)
        api->saveCalibration(CalibrationName());
    PlayCalibrationSound();
}

void WizardWindow::DrivePoints(EyeTracker& tracker, EyeTrackerAPI& api) {
    const EyeTracker::CalibrationPoint point = ReadCalibrationPoint(tracker);
    if (point.number != 0) {
        redoAwaitingReport_ = false;
        ShowPoint(point);
        return;
    }
    if (redoPoint != 0) {
        if (redoAwaitingReport_ || api.getCalibrationStatus() != EyeTrackerAPI::Calibrated)
            return;
        const int32_t next = NextFlaggedPoint(api, redoPoint + 1);
        if (next != 0)
            RecalibrateFrom(api, next);
        else
            redoPoint = 0;
        return;
    }
    if (!calibrating || api.getCalibrationStatus() != EyeTrackerAPI::Calibrated)
        return;
    // The end waits for the calibration page to finish fading in.
    const bool fading =
        calibrationPage->fadeTimer != 0 && calibrationPage->currentOpacity != calibrationPage->targetOpacity;
    if (calibrationPage->IsShown() && !fading)
        FinishCalibration(api);
}

void WizardWindow::ShowPoint(const EyeTracker::CalibrationPoint& point) {
    if (!calibrating)
        shownPoint = 0;
    calibrating = true;
    // A point of the same number at another place is a new report too: the tracker's device may
    // announce the first point of a calibration it primes before the real one.
    const Vector2<int> place{point.x, point.y};
    if (point.number != shownPoint || place != shownPlace_) {
        calibrationDisplay->MoveTo(place, UIWindowsCalibration::TransitionSmooth, kTravelMs);
        shownPoint = point.number;
        shownPlace_ = place;
        acceptAttempts = 0;
        pointShrunk = false;
        pointAccepted = false;
    }
    if (calibrationDisplay->IsTravelling()) {
        calibrationDisplay->ResizeTo(kTargetSize, UIWindowsCalibration::TransitionLinear, kTravelResizeMs);
        return;
    }
    if (!calibrationDisplay->IsResizing() && !pointShrunk) {
        acceptRequested = false;
        pointShrunk = true;
        calibrationDisplay->ResizeTo(kPulseSize, UIWindowsCalibration::TransitionPulse, kPulseMs);
        if (Store().GetBool(CalibrationSound))
            PlayCalibrationSound();
    }
}

void WizardWindow::FinishCalibration(EyeTrackerAPI& api) {
    redoPoint = 0;
    calibrating = false;
    calibrationPage->Hide();
    FadeTo(0);
    if (standalone) {
        standalone = false;
    } else {
        if (UIWindowsRoot* dimmingBox = windows_.DimmingBox())
            dimmingBox->FadeTo(kDimmedBehind);
        windows_.ShowModeBar();
    }
    api.saveCalibration(CalibrationName());
}

void WizardWindow::AbandonCalibration(EyeTracker& tracker) {
    calibrating = false;
    acceptRequested = false;
    redoPoint = 0;
    redoAwaitingReport_ = false;
    // The tracker announces nothing when a calibration stops short: the point it reported last
    // would otherwise start the sequence again on the next tick, and every button would stay dead.
    const EyeTracker::CalibrationPoint point = tracker.GetLastCalibrationPoint();
    if (point.number != 0)
        tracker.ReplaceLastCalibrationPointNumber(point.number, 0);
    shownPoint = 0;
    // At once rather than faded: a page fade sharing its timer with the target's animation could
    // stall halfway and leave the calibration page over the set-up page.
    calibrationPage->Hide();
    setupPage->StopFade();
    setupPage->FadeIn();
    setupPage->FinishFade();
}

bool WizardWindow::InCalibration() const {
    return calibrating || redoPoint != 0 || (calibrationPage && calibrationPage->IsShown());
}

void WizardWindow::StopCalibrationOnHide(EyeTrackerAPI* api) {
    EyeTracker* tracker = EyeTracker::Existing();
    if (!setupPage || !tracker || !InCalibration())
        return;
    if (api && api->getCalibrationStatus() == EyeTrackerAPI::Calibrating)
        api->abortCalibration();
    AbandonCalibration(*tracker);
}

int32_t WizardWindow::NextFlaggedPoint(EyeTrackerAPI& api, int32_t from) {
    const int32_t mask = api.getTrackingMode();
    for (int32_t number = from; number <= kLastQualityPoint; ++number) {
        CalibrationQuality quality;
        if (!api.getCalibrationQuality(number, &quality))
            continue;
        if ((quality.left.flag != 0 && (mask & EyeTrackerAPI::TrackLeftEye)) ||
            (quality.right.flag != 0 && (mask & EyeTrackerAPI::TrackRightEye)))
            return number;
    }
    return 0;
}

void WizardWindow::RecalibrateFrom(EyeTrackerAPI& api, int32_t point) {
    shownPoint = 0;
    redoPoint = point;
    redoAwaitingReport_ = true;
    if (!api.recalibratePoint(point))
        redoAwaitingReport_ = false;  // no report will come: the status stays, and the search goes on
}

void WizardWindow::OnCalibrationAnimation() {
    EyeTracker* tracker = EyeTracker::Existing();
    EyeTrackerAPI* api = tracker ? tracker->Api() : nullptr;
    if (!api || !calibrationDisplay)
        return;
    const EyeTracker::CalibrationPoint point = ReadCalibrationPoint(*tracker);
    if (point.number == 0 || calibrationDisplay->IsTravelling())
        return;
    // A report the tick has not shown yet is the next point, and the pulse still running is the
    // last one's: accepting now would take a point the user never saw.
    if (point.number != shownPoint || Vector2<int>{point.x, point.y} != shownPlace_)
        return;
    const Transition sizeTransition = calibrationDisplay->GetSizeTransition();
    if (sizeTransition == UIWindowsCalibration::TransitionPulse) {
        // A tracker slow to report its next point would take a second accept for that point,
        // which the user has not seen yet.
        if (pointAccepted || (!Store().GetBool(AutoAcceptPoints) && !acceptRequested))
            return;
        ++acceptAttempts;
        if (acceptAttempts == kAttemptsBeforeSkipping)
            calibrationDisplay->ResizeTo(kTargetSize, UIWindowsCalibration::TransitionLinear, kRegrowMs);
        else
            pointAccepted = api->acceptCalibrationPoint();
        acceptRequested = false;
    } else if (acceptAttempts >= kAttemptsBeforeSkipping && sizeTransition == UIWindowsCalibration::TransitionLinear) {
        calibrationDisplay->ResizeTo(kTargetSize, UIWindowsCalibration::TransitionImmediate, 0);
        api->abortCalibrationPoint();
    }
}

int WizardWindow::OnChar(wchar_t ch) {
    EyeTracker* tracker = EyeTracker::Existing();
    EyeTrackerAPI* api = tracker ? tracker->Api() : nullptr;
    if (api && api->getCalibrationStatus() == EyeTrackerAPI::Calibrating) {
        switch (ch) {
        case kEsc:
            api->abortCalibration();
            AbandonCalibration(*tracker);
            return 0;
        case kSpace: acceptRequested = true; return 0;
        case kEnter: api->abortCalibrationPoint(); return 0;
        default: break;
        }
    }
    return UIWindowsRoot::OnChar(ch);
}
