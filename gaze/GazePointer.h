// The gaze pointer: what one tracker pass means for the mouse pointer and the dwell icon. A plain
// class with no window, no singleton and no system call: each step takes one frame (what the
// tracker and the pointer show now) and the typed settings, and answers with the actions (move
// the pointer, show, follow or hide the dwell icon, click). Its own state is the dwell in progress
// and the last blink already counted. The gaze overlay is its host: it reads the frame, runs the
// step on its GUI thread and hands the actions to cursor injection and the dwell display.
//
// The few questions that only the screen can answer (is the program's own window or the access
// button under a point, does The Grid 2 support take this gaze, where is the pointer) go to
// `Surroundings`, asked only when the step needs the answer.
//
// Threads: one owner thread (the overlay's GUI thread); no locks.
#pragma once

#include <cstdint>

#include "core/Time.h"
#include "gaze/GazeSettings.h"
#include "tracking/DwellJudge.h"
#include "tracking/GazeRecords.h"
#include "tracking/ScreenPoints.h"

// Everything a step looks at, read by the host just before it.
struct PointerFrame {
    Time now;
    bool gazeValid = false;
    TrackedPoint gaze;  // the filtered gaze point
    bool hasFixation = false;
    Fixation fixation;  // the newest one; tracked-screen coordinates
    bool hasBlink = false;
    BlinkEvent blink;               // the pending blink; tracked-screen coordinates
    int32_t msSinceValidGaze = -1;  // -1: never
    Time lastUserInput;             // the user's own last mouse move
    bool leftButtonHeld = false;    // as cursor injection last pressed it
    bool windowInTheWay = false;    // the wizard, the settings window or the mode bar is shown
    bool dwellIconVisible = false;
    bool dwellIconOurs = false;  // the pointer holds the dwell icon
};

// What a click sends, by the mouse mode.
enum class EPointerButtons : uint8_t { None, LeftClick, LeftDown, LeftUp, DoubleClick };
enum class EDwellIconAction : uint8_t { None, Start, Follow, Hide };

// The answer of a step, performed in this order: the move, the icon, the click.
struct PointerActions {
    bool move = false;
    VirtualPixel moveTo;
    EDwellIconAction icon = EDwellIconAction::None;
    TrackedPixel iconAt;
    bool click = false;
    VirtualPixel clickAt;  // the pointer goes here first, in every mode
    EPointerButtons buttons = EPointerButtons::None;
    bool clickSound = false;
};

class GazePointer {
public:
    class Surroundings {
    public:
        virtual bool IsOwnWindowAt(const VirtualPixel& p) = 0;
        virtual bool IsAccessButtonAt(const VirtualPixel& p) = 0;
        // The Grid 2 support snaps, clicks and parks the pointer itself while the gaze is on it.
        virtual bool GridTakesGaze() = 0;
        // False when the pointer's position cannot be read.
        virtual bool ReadPointer(VirtualPixel& out) = 0;

    protected:
        ~Surroundings() = default;
    };

    // Gaze lost this long drops a pending dwell.
    static constexpr int32_t kGazeLostMs = 80;

    PointerActions Step(const PointerFrame& frame, const GazeSettings& settings, const TrackedScreen& screen,
                        Surroundings& surroundings);
    // A click by gaze at a tracked-screen pixel (also the switch key's), by the mouse mode.
    static PointerActions ClickAt(const TrackedPixel& point, bool leftButtonHeld, const GazeSettings& settings,
                                  const TrackedScreen& screen);

    // A dwell in progress ends without a click (the host hides the icon).
    void DropDwell() { dwell_.Drop(); }
    bool IsDwellPending() const { return dwell_.IsRunning(); }

private:
    void FollowGaze(const PointerFrame& frame, const GazeSettings& settings, const TrackedScreen& screen,
                    Surroundings& surroundings, PointerActions& out);
    void DwellStep(const PointerFrame& frame, const GazeSettings& settings, const TrackedScreen& screen,
                   Surroundings& surroundings, PointerActions& out);
    void BlinkStep(const PointerFrame& frame, const GazeSettings& settings, const TrackedScreen& screen,
                   Surroundings& surroundings, PointerActions& out);
    static void AddClick(const TrackedPixel& point, bool leftButtonHeld, const GazeSettings& settings,
                         const TrackedScreen& screen, PointerActions& out);

    DwellJudge dwell_;
    Time lastBlinkTime_;  // the newest blink already counted
};
