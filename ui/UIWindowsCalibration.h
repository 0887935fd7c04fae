// The calibration display: the area of the wizard's calibration page on which the one target
// point travels to where the tracker wants the user to look, shrinks there and pulses while the
// tracker samples. It only draws; the wizard drives it from its own threads and listens to
// `animationEvent`, which fires when an animation reaches its end or a pulse its peak.
//
// Moves and resizes are animated on a 20 ms root timer by the curves of `ETransitionType`. The
// changing operations run on the GUI thread of the element's root: called elsewhere they are sent
// there and waited for (starting the thread when needed). Every field below is guarded by the
// element's lock; the cursor is hidden over the shown display.
#pragma once

#include <cstdint>

#include "core/CallbackList.h"
#include "core/Color.h"
#include "core/StringW.h"
#include "core/Time.h"
#include "core/Vector.h"
#include "ui/UIWindows.h"
#include "ui/UIWindowsCalibrationPoint.h"

class UIWindowsCalibration : public UIWindows {
public:
    // How an animation moves from its start to its target over its duration.
    enum ETransitionType : int32_t {
        TransitionImmediate = 1,  // no animation of its own: the target is taken at once, whatever the duration
        TransitionLinear = 2,
        TransitionPulse = 3,   // a resize keeps swinging between start and target, a period of two durations
        TransitionSmooth = 4,  // sinusoidal ease in and out
    };

    // One animated quantity of the point: its centre or its size.
    struct Track {
        Vector2<int> current;
        Vector2<int> start;
        Vector2<int> target;
        Time startTime;  // 0: no animation
        Time endTime;
        ETransitionType transition = TransitionImmediate;
    };

    UIWindowsCalibration();
    ~UIWindowsCalibration() override;

    using UIWindows::SetPosition;
    using UIWindows::SetSize;

    int OnSetCursor(const Vector2<int>& point) override;
    int OnTimer(int timerId) override;
    int OnShow() override;
    int OnHide() override;

    // Results: 0, or kCalibrationPointFailed when the point could not be updated.
    int ShowPoint();
    // Place the point's centre (in this element's coordinates) or its size at once.
    int SetPosition(const Vector2<int>& centre);
    int SetSize(const Vector2<int>& pointSize);
    // second is kept, not drawn.
    int SetColors(const Color32i& point, const Color32i& second);
    int MoveTo(const Vector2<int>& target, ETransitionType transition, int ms);
    int ResizeTo(const Vector2<int>& target, ETransitionType transition, int ms);
    bool IsResizing();
    // Meant for the root's GUI thread, where they update the point under the lock.
    int SetPointType(int newShape);
    int SetPointImage(const StringW& path);
    bool ApplyToPoint(bool reloadImage);

    // What the wizard asks between its steps: a move is under way, and the curve of the last resize.
    bool IsTravelling();
    ETransitionType GetSizeTransition();

    // The fraction of the way from start to target at the elapsed fraction t of the duration.
    static double TransitionFraction(ETransitionType transition, double t);

    CallbackList animationEvent;
    int32_t animTimerId = 0;
    Track centre;
    // At rest at its size: a target apart from the size would keep every later timer running.
    Track extent{{32, 32}, {32, 32}, {32, 32}, Time(), Time(), TransitionImmediate};
    Color32i pointColor{255, 160, 0, 255};
    Color32i secondColor{255, 255, 255, 255};
    int32_t shape = CalibrationPointCircle;
    UIWindowsCalibrationPoint* point = nullptr;  // the one child, owned through the tree
    StringW imagePath;
    Time lastNoticeTime;

private:
    // Starts a move or resize of track toward target on an animated curve.
    int Animate(Track& track, const Vector2<int>& target, ETransitionType transition, int ms);
    bool IsPending(const Track& track) const;
    void StartAnimationTimer();
    void StopAnimationTimer();
    // One animation tick under the lock; true when animationEvent is due.
    bool Step(Time now);
};
