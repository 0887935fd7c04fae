#include "ui/UIWindowsTrackingMonitor.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/LocalizedText.h"
#include "core/Rounding.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"
#include "ui/RenderContext.h"
#include "ui/UIWindowsRoot.h"
#include "ui/UIWindowsShapes.h"
#include "ui/UIWindowsStatic.h"
#include "ui/UiClock.h"

namespace {

constexpr Color32i kBackground{29, 29, 29, 255};
constexpr Color32i kSeenEye{255, 255, 255, 255};
constexpr Color32i kUnseenEye{128, 128, 128, 255};
constexpr Color32i kHintText{255, 255, 255, 255};
constexpr uint8_t kFrameAlpha = 120;
constexpr int kLayoutIntervalMs = 50;
constexpr int64_t kLostAfterMs = 201;
constexpr int64_t kHintAfterMs = 1001;
constexpr double kSmoothingStep = 0.25;
constexpr double kArrowThreshold = 0.3;
constexpr double kTooFar = 1.0;           // a distance rating of this magnitude puts the eye out of range
constexpr unsigned kLostEyesText = 1184;  // asks the user to sit in front of the screen
constexpr double kHintPoints = 36.0;

bool IsTracking(EyeTracker* tracker) {
    return tracker && tracker->Api() && tracker->GetState() == EyeTracker::Tracking;
}

void Smooth(Vector3<double>& smoothed, const Vector3<double>& latest) {
    if (smoothed.HasNaN()) {
        smoothed = latest;
    } else if (latest.IsValid()) {
        smoothed.x -= (smoothed.x - latest.x) * kSmoothingStep;
        smoothed.y -= (smoothed.y - latest.y) * kSmoothingStep;
        smoothed.z -= (smoothed.z - latest.z) * kSmoothingStep;
    }
}

bool AtUsableDistance(const TrackingStatusEye& eye) {
    return eye.positionRating.IsValid() && std::fabs(eye.positionRating.z) < kTooFar;
}

// The rating along one axis that asks for the largest move: the left eye's, or the right eye's
// when its magnitude is strictly larger; 0 when neither eye has a rating.
double LargestRating(const TrackingStatus& status, double Vector3<double>::*axis) {
    double v = 0.0;
    bool have = false;
    if (status.left.positionRating.IsValid()) {
        v = status.left.positionRating.*axis;
        have = true;
    }
    if (status.right.positionRating.IsValid()) {
        const double right = status.right.positionRating.*axis;
        if (!have || std::fabs(right) > std::fabs(v))
            v = right;
    }
    return v;
}

// Shows or hides a child at once, without a fade.
void SetShown(UIWindows* child, bool shown) {
    if (shown == child->IsShown())
        return;
    if (shown)
        child->Show(0);
    else
        child->Hide();
}

void SetColour(UIWindowsEllipse* circle, const Color32i& colour) {
    if (circle->shapeColor == colour)
        return;
    circle->shapeColor = colour;
    circle->Invalidate();
}

void PlaceArrow(UIWindowsArrow* arrow, const Vector2<int>& position, int32_t direction, const Color32i& colour) {
    if (arrow->position != position) {
        arrow->Invalidate();  // where it was
        arrow->SetPosition(position, true);
        arrow->Invalidate();
    }
    if (arrow->direction != direction || arrow->fillColor != colour) {
        arrow->direction = direction;
        arrow->fillColor = colour;
        arrow->Invalidate();
    }
    SetShown(arrow, true);
}

}  // namespace

UIWindowsTrackingMonitor::UIWindowsTrackingMonitor() {
    backgroundColor = kBackground;
    status.colour = {};
    leftCircle = AddChild(std::make_unique<UIWindowsEllipse>());
    rightCircle = AddChild(std::make_unique<UIWindowsEllipse>());
    leftCircle->shapeColor = rightCircle->shapeColor = kUnseenEye;
    horizontalArrow = AddChild(std::make_unique<UIWindowsArrow>());
    verticalArrow = AddChild(std::make_unique<UIWindowsArrow>());
    distanceArrow = AddChild(std::make_unique<UIWindowsArrow>());
    hint = AddChild(std::make_unique<UIWindowsStatic>());
    hint->captionFont.SetSize(kHintPoints);
    hint->captionFont.SetAlignment(kAlignCentre);
    hint->captionFont.SetColor(kHintText);
    // The frame comes last: it is drawn over the eyes and arrows.
    frame = AddChild(std::make_unique<UIWindowsStatic>());
    frame->SetBorder(Rect<int>(1, 1, 1, 1));
    frame->borderColor = {};
}

UIWindowsTrackingMonitor::~UIWindowsTrackingMonitor() {
    StopLayoutTimer();
}

void UIWindowsTrackingMonitor::DrawBackground(RenderContext* context, const Rect<int>& rect) {
    context->FillRect(rect, backgroundColor);
}

// ---- Reading the tracker ----

int UIWindowsTrackingMonitor::GazeTick() {
    // Hidden, it shows nothing: the tracker is not asked.
    if (!IsShown() || !AreAncestorsVisible())
        return UIWindows::GazeTick();
    EyeTracker* tracker = EyeTracker::Existing();
    // No manager yet at start-up, or its tracker interface gone: the same as not tracking.
    EyeTrackerAPI* api = tracker ? tracker->Api() : nullptr;
    if (!api || tracker->GetState() != EyeTracker::Tracking) {
        ForgetEyes();
        FadeOutHint();
    } else {
        const int32_t mode = api->getTrackingMode();
        const TrackingStatus newest = tracker->GetTrackingStatus();
        GazeSample latest;
        const bool haveSample = tracker->GetLatestSample(latest);
        const Time now = UiNow();

        ScopedLock lock(elementLock);
        leftExcluded = (mode & EyeTrackerAPI::TrackLeftEye) == 0;
        rightExcluded = (mode & EyeTrackerAPI::TrackRightEye) == 0;
        status = newest;
        FollowEye(status.left.relativePosition, leftExcluded, now, lastSeenLeft, leftLost, leftVisible);
        FollowEye(status.right.relativePosition, rightExcluded, now, lastSeenRight, rightLost, rightVisible);
        // The hint is due while every tracked eye has been unseen for more than a second.
        const bool leftLong = leftExcluded || now.MillisecondsSince(lastSeenLeft) >= kHintAfterMs;
        const bool rightLong = rightExcluded || now.MillisecondsSince(lastSeenRight) >= kHintAfterMs;
        hintDue = ticked && leftLong && rightLong;
        sample = haveSample ? latest : GazeSample();
        Smooth(smoothedLeft, status.left.relativePosition);
        Smooth(smoothedRight, status.right.relativePosition);
    }
    ticked = true;
    return UIWindows::GazeTick();
}

void UIWindowsTrackingMonitor::FollowEye(const Vector3<double>& position, bool excluded, Time now, Time& lastSeen,
                                         bool& lost, bool& visible) {
    if (position.IsValid()) {
        lastSeen = now;
        lost = false;
        visible = !excluded;
    } else if (now.MillisecondsSince(lastSeen) >= kLostAfterMs) {
        visible = false;
        lost = true;
    }
}

void UIWindowsTrackingMonitor::FadeOutHint() {
    if (!hint->IsShown() || hint->IsFadingOut())
        return;
    // A fade to 0 is not taken while a fade in has not yet begun to show anything.
    if (hint->currentOpacity == 0)
        hint->Hide();
    else
        hint->FadeTo(0);
}

void UIWindowsTrackingMonitor::ForgetEyes() {
    ScopedLock lock(elementLock);
    leftVisible = false;
    rightVisible = false;
    hintDue = false;
    sample = GazeSample();
    // A status kept from before would show a tracking quality there no longer is.
    status = TrackingStatus();
    status.colour = {};
}

// ---- Layout ----

int UIWindowsTrackingMonitor::OnShow() {
    // What it saw before it was hidden is old: the next tick starts afresh.
    ForgetEyes();
    smoothedLeft = smoothedRight = Vector3<double>{kNoValue, kNoValue, kNoValue};
    UIWindows::OnShow();
    UIWindowsRoot* root = GetRoot();
    if (layoutTimerId == 0 && root)
        layoutTimerId = root->StartTimer(this, kLayoutIntervalMs);
    return 0;
}

int UIWindowsTrackingMonitor::OnHide() {
    UIWindows::OnHide();
    StopLayoutTimer();
    return 0;
}

void UIWindowsTrackingMonitor::StopLayoutTimer() {
    if (layoutTimerId == 0)
        return;
    if (UIWindowsRoot* root = GetRoot())
        root->StopTimer(this, layoutTimerId);
    layoutTimerId = 0;
}

int UIWindowsTrackingMonitor::OnTimer(int timerId) {
    const bool layoutTick = layoutTimerId != 0 && timerId == layoutTimerId;
    // Only what the layout changes is drawn again: the children invalidate themselves.
    if (layoutTick)
        Layout();
    const int base = UIWindows::OnTimer(timerId);
    return layoutTick ? 0 : base;
}

double UIWindowsTrackingMonitor::CircleScale() const {
    double z = 0.0;
    if (!leftLost && !std::isnan(smoothedLeft.z))
        z += smoothedLeft.z;
    if (!rightLost && !std::isnan(smoothedRight.z))
        z += smoothedRight.z;
    return leftLost && rightLost ? 1.6 : 1.6 - 0.3 * z;
}

void UIWindowsTrackingMonitor::Layout() {
    // Showing and hiding the children lays this element out again: once is enough.
    if (inLayout_)
        return;
    inLayout_ = true;
    const int w = size.x;
    const int h = size.y;
    if (w > 0 && h > 0) {
        arrowLength = w / 5;
        const double scale = CircleScale();
        SetColour(leftCircle, leftVisible ? kSeenEye : kUnseenEye);
        SetColour(rightCircle, rightVisible ? kSeenEye : kUnseenEye);
        const int bandBottom = h - h * bottomPercent / 100;
        const int band = bandBottom - h * topPercent / 100;
        horizontalArrow->SetSize({w / 7, h / 12}, true);
        verticalArrow->SetSize({w / 7, h / 12}, true);
        distanceArrow->SetSize({w / 7, h / 24}, true);

        if (!leftVisible && !rightVisible) {
            for (UIWindows* shape : {static_cast<UIWindows*>(leftCircle), static_cast<UIWindows*>(rightCircle),
                                     static_cast<UIWindows*>(horizontalArrow), static_cast<UIWindows*>(verticalArrow),
                                     static_cast<UIWindows*>(distanceArrow)})
                SetShown(shape, false);
            if (hintDue && IsTracking(EyeTracker::Existing()))
                ShowHint(bandBottom, band);
        } else {
            SetShown(hint, false);
            PlaceCircles(scale);
            PlaceArrows(bandBottom, band);
        }

        frame->SetRect({0, 0}, {w, h}, true);
        // No status, no frame: the tracker is not tracking.
        const Color32i frameColour = status.colour.a == 0
                                         ? Color32i()
                                         : Color32i(status.colour.r, status.colour.g, status.colour.b, kFrameAlpha);
        if (frame->borderColor != frameColour) {
            frame->borderColor = frameColour;
            frame->Invalidate();
        }
        SetShown(frame, true);
    }
    UIWindows::Layout();
    inLayout_ = false;
}

void UIWindowsTrackingMonitor::PlaceCircles(double scale) {
    const int w = size.x;
    const int h = size.y;
    const int d = RoundToInt(std::min(w, h) * scale / 15.0);
    // The distance of at least one tracked eye must be usable for the eyes to be shown at all.
    const bool usableDistance =
        leftExcluded || AtUsableDistance(status.left) || rightExcluded || AtUsableDistance(status.right);
    struct Eye {
        UIWindowsEllipse* circle;
        const Vector3<double>& smoothed;
        bool left;
    };
    for (const Eye& eye : {Eye{leftCircle, smoothedLeft, true}, Eye{rightCircle, smoothedRight, false}}) {
        // An eye never seen has no place yet.
        bool shown = usableDistance && d > 0 && !eye.smoothed.HasNaN();
        if (shown) {
            const int x = RoundToInt(eye.smoothed.x * 0.5 * w + w / 2 - d / 2);
            const int y = RoundToInt(-eye.smoothed.y * 0.5 * h + h / 2 - d / 2);
            eye.circle->SetRect({x, y}, {d, d}, true);
            shown = eye.left ? x >= d : x + 2 * d <= w;
        }
        SetShown(eye.circle, shown);
    }
}

void UIWindowsTrackingMonitor::PlaceArrows(int bandBottom, int band) {
    const int w = size.x;
    const int h = size.y;
    const Color32i colour(255, std::min<uint8_t>(status.colour.g, 254), 0, 255);
    const int bottomLine = bandBottom - 2 * band / 100;
    const int distanceHeight = distanceArrow->size.y;

    const Vector2<int> horizontalSize = horizontalArrow->size;
    const double x = LargestRating(status, &Vector3<double>::x);
    if (x > kArrowThreshold)
        PlaceArrow(horizontalArrow, {w * 5 / 100, h / 2 - horizontalSize.y / 2}, UIWindowsArrow::Right, colour);
    else if (x < -kArrowThreshold)
        PlaceArrow(horizontalArrow, {w - w * 5 / 100 - horizontalSize.x, h / 2 - horizontalSize.y / 2},
                   UIWindowsArrow::Left, colour);
    else
        SetShown(horizontalArrow, false);

    const Vector2<int> verticalSize = verticalArrow->size;
    const double y = LargestRating(status, &Vector3<double>::y);
    if (y > kArrowThreshold)
        PlaceArrow(verticalArrow, {w / 2 - verticalSize.x / 2, h * 5 / 100}, UIWindowsArrow::Down, colour);
    else if (y < -kArrowThreshold)
        PlaceArrow(verticalArrow, {w / 2 - verticalSize.x / 2, bottomLine - verticalSize.y - distanceHeight},
                   UIWindowsArrow::Up, colour);
    else
        SetShown(verticalArrow, false);

    // Any step too near shows; too far needs the same margin as the other axes.
    const Vector2<int> distanceSize = distanceArrow->size;
    const Vector2<int> distancePosition{w / 2 - distanceSize.x / 2, bottomLine - distanceSize.y};
    const double z = LargestRating(status, &Vector3<double>::z);
    if (z > kArrowThreshold)
        PlaceArrow(distanceArrow, distancePosition, UIWindowsArrow::DownNarrowingShaft, colour);
    else if (z < 0.0)
        PlaceArrow(distanceArrow, distancePosition, UIWindowsArrow::UpWideningShaft, colour);
    else
        SetShown(distanceArrow, false);
}

void UIWindowsTrackingMonitor::ShowHint(int bandBottom, int band) {
    const int w = size.x;
    const int h = size.y;
    const Vector2<int> hintSize{w * 3 / 4, h};
    hint->SetRect({w / 2 - hintSize.x / 2, bandBottom - 2 * band / 100 - hintSize.y - distanceArrow->size.y - 5},
                  hintSize, true);
    hint->captionFont.SetColor(kHintText);
    hint->SetText(LocalizedText(kLostEyesText));
    // One fade in per loss: a hint already shown or on its way in is left alone.
    if (!hint->IsShown() || hint->IsFadingOut())
        hint->FadeIn();
}
