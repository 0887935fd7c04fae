// The base of everything a user operates: buttons, labels with actions, check boxes, sliders,
// lists, edits. A control tells its owner (or, without one, its root) about activations through
// `OnCommand`, or `OnGazeCommand` when the gaze activated it; it lights up while the mouse or the
// gaze is on it and fades out afterwards; and its `GazeTick`, which the root runs on its GUI thread
// after every pass of the tracker manager, activates it when the user's gaze rests on it for the
// dwell time, blinks at it or presses the switch key, depending on the activation method.
//
// Every activation is announced to the whole program on two process-wide lists whose subscribers
// receive the activated control as their one argument (`UIWindowsControl*`); a subscriber learns
// what was activated from `DescribeUsage`, not from the control's class.
//
// GUI thread only, like every element.
#pragma once

#include <cstdint>

#include "core/CallbackList.h"
#include "core/LocalizedText.h"
#include "core/Rect.h"
#include "core/StringW.h"
#include "core/Time.h"
#include "core/Vector.h"
#include "tracking/DwellJudge.h"
#include "tracking/GazeRecords.h"
#include "ui/UIWindows.h"

class EyeTracker;

// Activation by mouse, touch or keyboard (`UIWindowsControl::Activate`).
extern CallbackList ControlActivatedEvent;
// Activation by gaze (`UIWindowsControl::GazeActivate`).
extern CallbackList ControlGazeActivatedEvent;

// Bits of `UIWindowsControl::controlFlags`.
constexpr uint8_t ControlEnabled = 0x01;
constexpr uint8_t ControlHovered = 0x02;      // the mouse is over the control
constexpr uint8_t ControlInHoverList = 0x04;  // the root will tell it when the mouse leaves
constexpr uint8_t ControlGazeEnabled = 0x08;

// What an activation tells the usage records, as plain data. Each text says whether the program
// wrote it or the user gave it (a profile name): the user's texts never leave the machine.
struct ControlUsage {
    enum class Kind : uint8_t { NotRecorded, Button, Checkbox, List, Slider };
    struct Text {
        StringW text;
        bool fromUser = false;

        static Text Of(const LocalizedText& text) { return {text.GetText(), text.IsFromUser()}; }
    };

    Kind kind = Kind::NotRecorded;
    Text name;             // the caption; for a list its title
    Text item;             // a list's chosen item
    bool checked = false;  // a check box's state as the activation is announced
    int32_t value = 0;     // a slider's value
};

class UIWindowsControl : public UIWindows {
public:
    UIWindowsControl();
    // Takes the dwell icon down with it when it holds the icon.
    ~UIWindowsControl() override;

    int OnMouseMove(const Vector2<int>& point) override;
    int OnMouseLeave() override;
    int GazeTick() override;
    int CancelDwell() override;
    int OnTimer(int timerId) override;
    int OnHide() override;

    // Where a dwell aims, relative to the control, for a gaze at gazeRelative; false: no dwell.
    // The middle by default; controls with several targets choose by the gaze.
    virtual bool GetDwellPoint(const Vector2<int>& gazeRelative, Vector2<int>& out);
    // Activation by mouse, touch or keyboard: the event list, then the owner's OnCommand.
    virtual void Activate();
    // Activation by gaze: the event list, then the owner's OnGazeCommand.
    virtual void GazeActivate();
    // Whether the control lights up now: under the gaze or under the mouse.
    virtual bool IsHot();
    // This control for the usage records; only buttons, check boxes, lists and sliders are recorded.
    virtual ControlUsage DescribeUsage() { return {}; }

    void SetEnabled(bool enabled);
    bool IsGazeBlocked() const;
    void HighlightOn();
    void StartHighlightFade();

    bool HasControlFlag(uint8_t bit) const { return (controlFlags & bit) != 0; }
    bool IsEnabled() const { return HasControlFlag(ControlEnabled); }
    bool IsDwelling() const { return dwell.IsRunning(); }
    // The control's screen rectangle grown by `dwellMargins`.
    Rect<int> GetDwellArea();

    UIWindows* owner = nullptr;  // not owned; null: the root hears the commands
    int32_t commandId = 0;       // 0 also keeps the control from ever being hot
    // Grow the screen rectangle into the dwell area; by default one pixel smaller at right and bottom.
    Rect<int> dwellMargins{0.0, 0.0, -1.0, -1.0};
    uint8_t highlightStep = 30;  // highlight fade per 20 ms tick
    bool gazeBlocked = false;
    bool ignoreLock = false;  // gaze activation works while the control is locked
    uint8_t controlFlags = ControlEnabled | ControlGazeEnabled;
    uint8_t highlightLevel = 0;  // 255: fully highlighted
    int32_t highlightTimer = 0;
    DwellJudge dwell;         // the dwell on the fixation the gaze rests on
    Time handledBlinkTime;    // the last blink already counted
    Vector2<int> dwellPoint;  // relative to the control

protected:
    // The command receiver: the owner, else the root.
    UIWindows* CommandTarget();

private:
    // What the tracker manager says this tick. Its points are tracked-screen pixels; adding
    // screenOrigin (the tracked monitor's top-left corner) makes them virtual-screen pixels.
    struct GazeView {
        Vector2<double> gaze;
        Fixation fixation;
        Vector2<double> screenOrigin;
    };

    // False without a tracker interface, gaze point or fixation.
    bool ReadGaze(EyeTracker& tracker, GazeView& view);
    // The window, the control and the user let the gaze activate it now.
    bool MayTakeGaze(EyeTracker& tracker);
    void RunGazeActivation();
    // Starts a dwell for the fixation; false when the control cannot take one now.
    bool StartDwell(EyeTracker& tracker, const GazeView& view);
    // Activates when the activation method's moment has come.
    void ContinueDwell(EyeTracker& tracker, const GazeView& view);
    // The fixation left the dwell area.
    void LeaveDwell();
    // A precondition failed (or the dwell is cancelled): a running dwell ends.
    void AbandonDwell();
    void HideDwellIcon();
    // Hides the icon when this control may hold it (dwelling, or recorded as its owner).
    void ReleaseDwellIcon();
    void StopHighlightTimer();
    // Shown, with every ancestor, and not behind a modal element.
    bool IsShownInScope();
    bool IsOwnWindowAt(const Vector2<int>& screenPoint);
};
