// The head-position guide: a dark square that shows where the tracker sees the user's eyes, so the
// user can sit in front of the tracker correctly. Each eye is a circle placed by the eye's position
// and sized by its distance (white while the eye is seen, grey once it has been missing for more
// than 200 ms); arrows say which way to move when the head is off-centre, too near or too far; a
// frame in the tracking status colour shows the tracking quality; and a hint asks the user to sit
// in front of the screen once the eyes have been missing for more than a second.
//
// GUI thread only. While shown, it reads the tracker manager on every gaze tick of its window and
// lays itself out on a 50 ms timer; only what a layout changed is drawn again. Without a tracker
// manager, a tracker interface or tracking, it shows the empty square.
#pragma once

#include <cstdint>

#include "core/Time.h"
#include "core/Vector.h"
#include "tracking/GazeRecords.h"
#include "ui/UIWindows.h"

class UIWindowsArrow;
class UIWindowsEllipse;
class UIWindowsStatic;

class UIWindowsTrackingMonitor : public UIWindows {
public:
    UIWindowsTrackingMonitor();
    ~UIWindowsTrackingMonitor() override;

    void DrawBackground(RenderContext* context, const Rect<int>& rect) override;
    int GazeTick() override;
    int OnTimer(int timerId) override;
    int OnShow() override;
    int OnHide() override;
    void Layout() override;

    int32_t topPercent = 0;     // height kept free at the top, in percent of the height
    int32_t bottomPercent = 0;  // height kept for the hint at the bottom, in percent
    TrackingStatus status;      // the newest tracking status; colour alpha 0 while not tracking
    GazeSample sample;          // the newest gaze sample
    Time lastSeenLeft;          // when each eye last had a valid relative position
    Time lastSeenRight;
    bool leftVisible = false;  // seen within 200 ms and tracked
    bool rightVisible = false;
    bool leftLost = false;  // unseen for more than 200 ms
    bool rightLost = false;
    bool leftExcluded = false;  // the tracking mode leaves the eye out
    bool rightExcluded = false;
    bool hintDue = false;  // an eye has been unseen for more than a second
    bool ticked = false;
    double arrowLength = 0.0;  // W / 5, kept by the layout
    int32_t layoutTimerId = 0;
    Vector3<double> smoothedLeft{kNoValue, kNoValue, kNoValue};
    Vector3<double> smoothedRight{kNoValue, kNoValue, kNoValue};

    // Children, owned by the tree.
    UIWindowsEllipse* leftCircle = nullptr;
    UIWindowsEllipse* rightCircle = nullptr;
    UIWindowsArrow* horizontalArrow = nullptr;
    UIWindowsArrow* verticalArrow = nullptr;
    UIWindowsArrow* distanceArrow = nullptr;
    UIWindowsStatic* hint = nullptr;
    UIWindowsStatic* frame = nullptr;

private:
    // Whether the eye is seen now; lastSeen, lost, visible and the hint follow.
    void FollowEye(const Vector3<double>& position, bool excluded, Time now, Time& lastSeen, bool& lost, bool& visible);
    void ForgetEyes();
    void FadeOutHint();
    void StopLayoutTimer();
    // The circles' size factor from the distance of the eyes that are not lost.
    double CircleScale() const;
    void PlaceCircles(double scale);
    void PlaceArrows(int bandBottom, int band);
    void ShowHint(int bandBottom, int band);

    bool inLayout_ = false;
};
