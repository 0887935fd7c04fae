// Building blocks for the controls' tests: a root window that records the commands its controls
// report, a recorder of the two process-wide activation lists, a way to wait until everything
// posted to a root so far has run, and a gaze rig that feeds the process-wide tracker manager with
// samples as a tracker would and runs its pass.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "TreeSupport.h"
#include "core/Callback.h"
#include "core/CriticalSection.h"
#include "core/ScreenInfo.h"
#include "core/Time.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"
#include "ui/UIWindowsControl.h"
#include "ui/UIWindowsDwellOverlay.h"

namespace controltest {

// The X pointer over a test window would send it mouse messages of its own.
inline void ParkPointer() {
    SetCursorPos(1910, 1070);
}

// The dwell overlay is made once and kept for the whole test program, whose end closes it with every
// root: one made per suite, just after the suite before had destroyed its windows, now and then
// deadlocked two threads inside the X library under Wine. As it outlives each test, a control of an
// earlier test, which may have lived at the same address, must no longer hold its icon. False when
// it still does after the wait.
inline bool FreeTheDwellOverlay() {
    UIWindowsDwellOverlay* overlay = UIWindowsDwellOverlay::Existing();
    if (!overlay)
        return true;
    overlay->Hide(nullptr);
    return WaitUntil([&] { return !overlay->IsOwner(nullptr); });
}

// One report a control made to its command receiver.
struct Report {
    std::string kind;  // "command" or "gaze"
    UIWindowsControl* source;
    int commandId;
    bool operator==(const Report&) const = default;
};

// Reports are written on GUI threads and read by the test.
class ReportLog {
public:
    void Add(const Report& report) {
        ScopedLock lock(lock_);
        reports_.push_back(report);
    }
    std::vector<Report> Reports() {
        ScopedLock lock(lock_);
        return reports_;
    }
    size_t Count() {
        ScopedLock lock(lock_);
        return reports_.size();
    }
    void Clear() {
        ScopedLock lock(lock_);
        reports_.clear();
    }

private:
    CriticalSection lock_;
    std::vector<Report> reports_;
};

// A window that hears the commands of the controls without an owner. Gaze commands are recorded
// and then handed on as the toolkit does (to OnCommand).
class CommandRoot : public treetest::TestRoot {
public:
    CommandRoot(int x, int y, int w, int h) : TestRoot(x, y, w, h) { gazeActivationEnabled = true; }
    ~CommandRoot() override { Close(); }

    // Waits until every message posted to the window before this call has been handled: a posted
    // message of its own comes after them.
    bool FlushPosted() {
        const LPARAM mark = ++flushesPosted_;
        if (!PostMessageW(hwnd, kFlushMessage, 0, mark))
            return false;
        return WaitUntil([&] { return flushesSeen_.load() >= mark; });
    }
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        if (msg != kFlushMessage)
            return TestRoot::HandleMessage(msg, wParam, lParam, result);
        flushesSeen_ = lParam;
        *result = 0;
        return true;
    }

    int OnCommand(UIWindowsControl* source, int commandId) override {
        log.Add({"command", source, commandId});
        return 0;
    }
    int OnGazeCommand(UIWindowsControl* source, int commandId) override {
        log.Add({"gaze", source, commandId});
        return TestRoot::OnGazeCommand(source, commandId);
    }

    ReportLog log;

private:
    static constexpr UINT kFlushMessage = WM_APP + 1;
    LPARAM flushesPosted_ = 0;
    std::atomic<LPARAM> flushesSeen_{0};
};

// Subscribes to both activation lists for its lifetime and records the controls announced.
class ActivationRecorder {
public:
    ActivationRecorder() {
        ControlActivatedEvent.Add(this, MakeDirectCallback(this, &ActivationRecorder::OnActivated, nullptr));
        ControlGazeActivatedEvent.Add(this, MakeDirectCallback(this, &ActivationRecorder::OnGazeActivated, nullptr));
    }
    ~ActivationRecorder() {
        ControlActivatedEvent.Remove(this);
        ControlGazeActivatedEvent.Remove(this);
    }

    void OnActivated(UIWindowsControl* control) {
        ScopedLock lock(lock_);
        activated_.push_back(control);
    }
    void OnGazeActivated(UIWindowsControl* control) {
        ScopedLock lock(lock_);
        gazeActivated_.push_back(control);
    }
    std::vector<UIWindowsControl*> Activated() {
        ScopedLock lock(lock_);
        return activated_;
    }
    std::vector<UIWindowsControl*> GazeActivated() {
        ScopedLock lock(lock_);
        return gazeActivated_;
    }

private:
    CriticalSection lock_;
    std::vector<UIWindowsControl*> activated_;
    std::vector<UIWindowsControl*> gazeActivated_;
};

// A tracker interface that tracks a monitor whose top-left corner is at origin (virtual-screen
// pixels), so that tracked-screen and screen coordinates differ.
class OffsetScreenApi : public EyeTrackerAPI {
public:
    explicit OffsetScreenApi(const Vector2<int>& origin) {
        ScreenInfo screen = getScreen();
        const int width = screen.bounds.right - screen.bounds.left;
        const int height = screen.bounds.bottom - screen.bounds.top;
        screen.bounds.left = origin.x;
        screen.bounds.top = origin.y;
        screen.bounds.right = origin.x + width;
        screen.bounds.bottom = origin.y + height;
        setScreen(screen);
    }
    int32_t initialize() override { return 1; }
    int32_t shutdown() override { return 1; }
};

// The process-wide tracker manager, fed as the adapter would feed it: one sample every 10 ms on a
// time line of its own. Nothing reaches the controls until Pass runs the manager's pass, which
// derives the fixations and blinks and ticks every subscribed window (as the worker does).
class GazeRig {
public:
    static constexpr int kSampleMs = 10;
    static inline const Vector2<int> kTrackedOrigin{40, 30};

    // trackedOrigin: the tracked monitor's top-left corner on the screen.
    explicit GazeRig(uint8_t method, const Vector2<int>& trackedOrigin = kTrackedOrigin)
        : tracker(EyeTracker::Instance()), origin_(trackedOrigin) {
        tracker->smoothing = 0.0;
        tracker->ClearBuffers();
        tracker->SetApi(std::make_unique<OffsetScreenApi>(trackedOrigin));
        tracker->activationFlags = 0;
        tracker->SetActivationMethodFlags(method);
        tracker->switchRequest = 0;
        tracker->dwellStartDelayMs = 100;
        tracker->dwellDurationMs = 200;
        tracker->blinkMinMs = 50;
        tracker->blinkMaxMs = 500;
        tracker->idleDelayMs = 60000;
    }
    ~GazeRig() {
        tracker->SetApi(nullptr);
        tracker->ClearBuffers();
        tracker->activationFlags = 0;
        tracker->switchRequest = 0;
    }

    // Eyes on screenPoint (virtual-screen pixels) for ms milliseconds.
    void Look(const Vector2<int>& screenPoint, int ms) {
        const Vector2<double> tracked(screenPoint.x - origin_.x, screenPoint.y - origin_.y);
        Feed(tracked, ms);
    }
    // Eyes closed for ms milliseconds.
    void Close(int ms) { Feed(Vector2<double>(NAN, NAN), ms); }
    // The worker's pass: fixations, blink and gaze point from the samples, then the windows' ticks.
    void Pass() { tracker->RunPass(); }

    // Sets the dwell overlay's icon up as the gaze layer does: its countdown follows the clock over
    // the rig's dwell, so it runs until the test ages the dwell. The toolkit's default counts steps
    // of real timers and ends on its own half a second after the dwell's start, which a loaded
    // machine reaches before a test on its own clock has aged the dwell: the icon has gone, and
    // the due dwell is spent without an activation.
    bool CountDownTheDwellIconOnTheClock() {
        UIWindowsDwellOverlay* overlay = UIWindowsDwellOverlay::Instance();
        return overlay && treetest::GuiCall::On(overlay, [&] {
                   UIWindowsDwellIcon* icon = overlay->icon;
                   icon->step = 0;
                   icon->delay = tracker->dwellStartDelayMs.load();
                   icon->duration = tracker->dwellDurationMs.load();
               });
    }

    Fixation LastFixation() {
        Fixation fixation;
        EXPECT_TRUE(tracker->GetLastFixation(fixation));
        return fixation;
    }

    EyeTracker* tracker;

private:
    void Feed(const Vector2<double>& point, int ms) {
        for (int elapsed = 0; elapsed < ms; elapsed += kSampleMs) {
            GazeSample sample;
            now_ = now_ + kSampleMs;
            sample.deviceTime = static_cast<int64_t>(now_.microseconds);
            sample.receiveTime = now_;
            sample.left = sample.right = point;
            sample.leftEyePosition = Vector3<double>(-30.0, 0.0, 600.0);
            sample.rightEyePosition = Vector3<double>(30.0, 0.0, 600.0);
            sample.leftPupil = sample.rightPupil = 3.5;
            tracker->OnGazeSample(sample);
        }
    }

    Vector2<int> origin_;
    Time now_ = Time::Now();
};

// The middle of an element, in its window's coordinates, read on the window's GUI thread.
inline Vector2<int> CentreOf(UIWindowsRoot& root, UIWindows* element) {
    Vector2<int> centre;
    treetest::GuiCall::On(&root, [&] {
        const Vector2<int> at = element->GetPositionInRoot();
        centre = {at.x + element->size.x / 2, at.y + element->size.y / 2};
    });
    return centre;
}

}  // namespace controltest
