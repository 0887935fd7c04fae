/*
 * Turns one frame into a set of pointer actions, which are only returned here, not performed. Step
 * sends valid gaze through FollowGaze, whose first checks can end the step with no action at all.
 * Past them it decides the move, then leaves the click to DwellStep or BlinkStep. Both end in
 * AddClick, which ClickAt also uses without a frame. Between steps only the dwell in progress and
 * the time of the last counted blink are kept.
 */
#include "gaze/GazePointer.h"

#include <cmath>

PointerActions GazePointer::Step(const PointerFrame& frame, const GazeSettings& settings, const TrackedScreen& screen,
                                 Surroundings& surroundings) {
    PointerActions out;
    if (frame.gazeValid) {
        FollowGaze(frame, settings, screen, surroundings, out);
    } else if (frame.dwellIconVisible && frame.msSinceValidGaze >= kGazeLostMs) {
        // A gap of 79 ms keeps the dwell and 80 ms ends it; -1, for no valid gaze ever, stays
        // below the limit.
        out.icon = EDwellIconAction::Hide;
        dwell_.Drop();
    }
    return out;
}

void GazePointer::FollowGaze(const PointerFrame& frame, const GazeSettings& settings, const TrackedScreen& screen,
                             Surroundings& surroundings, PointerActions& out) {
    const EMouseMode mode = settings.mouseMode;
    if (frame.leftButtonHeld && mode != EMouseMode::LeftDrag)
        return;
    if (frame.windowInTheWay || mode == EMouseMode::Paused)
        return;
    // A user input stamped later than this frame gives a negative value and also holds the pointer
    // back.
    const int64_t sinceUser = frame.now.MillisecondsSince(frame.lastUserInput);
    if (sinceUser < 0 || sinceUser < settings.idleDelayMs)
        return;
    if (surroundings.GridTakesGaze())
        return;

    const VirtualPixel target = screen.ToVirtualInside(frame.gaze);
    VirtualPixel pointer;
    if (!surroundings.ReadPointer(pointer) ||
        std::hypot(static_cast<double>(pointer.xy.x) - target.xy.x, static_cast<double>(pointer.xy.y) - target.xy.y) >
            static_cast<double>(settings.deadAreaPx)) {
        // With a dead area of 10 px, an offset of (6, 8) is exactly 10 and leaves the pointer
        // alone, while (6, 9) moves it. An unreadable position counts as far away.
        out.move = true;
        out.moveTo = target;
    }

    if (!ClicksByGaze(mode) || !frame.hasFixation) {
        // A blink seen now must not click later, when clicking is switched on.
        if (frame.hasBlink)
            lastBlinkTime_ = frame.blink.time;
        return;
    }
    switch (settings.activationMethod) {
    case EActivationMethod::Dwell: DwellStep(frame, settings, screen, surroundings, out); break;
    case EActivationMethod::Blink: BlinkStep(frame, settings, screen, surroundings, out); break;
    default: break;  // the switch key clicks from the hook pipe
    }
}

void GazePointer::DwellStep(const PointerFrame& frame, const GazeSettings& settings, const TrackedScreen& screen,
                            Surroundings& surroundings, PointerActions& out) {
    const VirtualPixel point = screen.ToVirtualInside({frame.fixation.centre});
    const TrackedPixel onScreen = screen.ToTracked(point);

    // The start time tells one fixation from another. A new one only starts the icon and returns,
    // so its click can come from a later step at the earliest.
    if (!dwell_.Belongs(frame.fixation.start)) {
        // The program's own windows and the access button do their own gaze activation; the
        // fixation is looked at again on the next step.
        if (surroundings.IsOwnWindowAt(point) || surroundings.IsAccessButtonAt(point))
            return;
        out.icon = EDwellIconAction::Start;
        out.iconAt = onScreen;
        dwell_.Start(frame.fixation.start, frame.now);
        return;
    }

    // While the pointer does not hold the icon, the dwell neither follows nor clicks, however long
    // it has run.
    if (!frame.dwellIconOurs)
        return;
    // Icon and click get the same pixel, taken from this frame's fixation centre.
    out.icon = EDwellIconAction::Follow;
    out.iconAt = onScreen;
    if (!dwell_.IsDue(frame.now, settings.dwell))
        return;
    dwell_.Spend();
    AddClick(onScreen, frame.leftButtonHeld, settings, screen, out);
}

void GazePointer::BlinkStep(const PointerFrame& frame, const GazeSettings& settings, const TrackedScreen& screen,
                            Surroundings& surroundings, PointerActions& out) {
    if (!frame.hasBlink || frame.blink.time == lastBlinkTime_)
        return;
    // Counted before the access button test, so a blink on that button is used up, unlike a
    // fixation there, which is tried again.
    lastBlinkTime_ = frame.blink.time;
    const TrackedPixel point = screen.Round({frame.blink.point});
    if (surroundings.IsAccessButtonAt(screen.ToVirtual(point)))
        return;
    AddClick(point, frame.leftButtonHeld, settings, screen, out);
}

// None of FollowGaze's conditions are checked here, so the caller decides whether a click is due.
PointerActions GazePointer::ClickAt(const TrackedPixel& point, bool leftButtonHeld, const GazeSettings& settings,
                                    const TrackedScreen& screen) {
    PointerActions out;
    AddClick(point, leftButtonHeld, settings, screen, out);
    return out;
}

void GazePointer::AddClick(const TrackedPixel& point, bool leftButtonHeld, const GazeSettings& settings,
                           const TrackedScreen& screen, PointerActions& out) {
    // Set even in modes that send no button, because the host still has to bring the pointer to
    // clickAt.
    out.click = true;
    out.clickAt = screen.ToVirtualOnScreen(point);
    out.clickSound = settings.activationMethod == EActivationMethod::Blink;
    switch (settings.mouseMode) {
    case EMouseMode::LeftClick: out.buttons = EPointerButtons::LeftClick; break;
    // A second activation while dragging drops what is dragged: nothing else releases the button.
    case EMouseMode::LeftDrag:
        out.buttons = leftButtonHeld ? EPointerButtons::LeftUp : EPointerButtons::LeftDown;
        break;
    case EMouseMode::DoubleClick: out.buttons = EPointerButtons::DoubleClick; break;
    default: break;  // move only
    }
}
