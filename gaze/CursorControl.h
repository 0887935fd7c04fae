// Cursor injection: the one place that produces synthesized mouse input. Producers on any thread
// queue `MouseCommand`s; a worker of its own performs them in order with SendInput and waits after
// each for the delay it carries. Because the program moves the pointer itself, it also tells the
// user's own mouse from its injected moves: it keeps the last point it injected and the position
// read back right after, records the user's last mouse activity (the gaze pointer pauses after it)
// and remembers whether it holds the left button down, so that a held button is released as soon
// as the user takes the mouse.
//
// Locks: positionLock_ before queueLock_ (only DetectUserMove nests them); the worker never holds
// queueLock_ while it injects or waits.
#pragma once

#include <windows.h>

#include <atomic>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>

#include "core/CriticalSection.h"
#include "core/Singleton.h"
#include "core/Time.h"
#include "core/UniqueHandle.h"
#include "core/Vector.h"
#include "core/WorkerThread.h"
#include "gaze/MouseCommand.h"

class EyeTracker;
class HookPipe;
class MouseDevice;

class CursorControl : public Singleton<CursorControl> {
public:
    // The system's mouse; listens to the hook pipe singleton (creating it when needed) and holds
    // the tracker manager's gaze actions, when there is one, while the user moves the mouse.
    CursorControl();
    // On a device of the caller's; hookPipe and tracker may be null. Both must outlive this object.
    CursorControl(MouseDevice& device, HookPipe* hookPipe, EyeTracker* tracker);
    // Commands still queued are dropped; a held left button is not released.
    ~CursorControl();
    CursorControl(const CursorControl&) = delete;
    CursorControl& operator=(const CursorControl&) = delete;

    // Producers, callable from any thread. A producer of several commands queues them together.
    // Nothing when p is the last point asked for and the user has not moved the mouse since.
    void MoveTo(const Vector2<int>& p);
    void LeftClick();
    void RightClick();
    void DoubleClick();
    void LeftDown();
    void LeftUp();
    void Delay(unsigned milliseconds);
    // Move (unless p is the last point asked for), pause, click, pause, as one run in the queue.
    void ClickAt(const Vector2<int>& p);

    bool IsLeftButtonHeld() const { return leftButtonHeld_.load(); }
    // The last point MoveTo asked for; none after the user moved the mouse.
    std::optional<Vector2<int>> LastRequestedTarget() const;
    // True while commands wait in the queue or one is being performed (its pause included).
    bool HasPendingCommands() const;
    // Where the pointer is now; false when it cannot be read.
    bool GetPointerPosition(Vector2<int>& out) const;
    Time GetLastUserActivity() const;

    // True when the pointer is far from both the last injected point and the position read back
    // after it: the user moved the mouse. Records the activity, forgets the last point asked for,
    // releases a held left button and holds the tracker manager's gaze actions.
    bool DetectUserMove();
    // Listener of the hook pipe, on its reader thread: reads the pipe's current message.
    void OnHookEvent();

private:
    void Start();  // the worker, then the hook listener
    void Push(std::initializer_list<MouseCommand> commands);
    void Wake();
    void ForgetRequestedTarget();
    void RunWorker();
    void Perform(const MouseCommand& command);
    void SendButton(uint8_t flag);
    void MoveAlongTo(const Vector2<int>& target);
    void InjectMove(const Vector2<int>& p);
    bool WaitUnlessStopped(DWORD milliseconds);
    void LogInjectionFailure(const wchar_t* what, DWORD error);
    EyeTracker* Tracker() const;

    std::unique_ptr<MouseDevice> ownDevice_;  // the system mouse, for the program's instance
    MouseDevice& device_;
    HookPipe* hookPipe_;
    bool hookPipeIsSingleton_;
    EyeTracker* tracker_;  // null: the tracker manager singleton, when it exists

    std::optional<Vector2<int>> lastRequestedTarget_;  // under queueLock_; none after the user's move
    bool performing_ = false;                          // under queueLock_; a command popped, not yet done
    Vector2<int> lastInjected_;                        // under positionLock_
    Vector2<int> lastReadBack_;                        // under positionLock_
    Time lastUserActivity_;                            // under positionLock_; 0 until the user's first activity
    std::atomic<bool> leftButtonHeld_{false};
    bool injectionFailureLogged_ = false;  // worker only

    std::deque<MouseCommand> queue_;
    mutable CriticalSection queueLock_;
    WorkerThread worker_;
    UniqueEvent wakeEvent_;  // auto-reset: one signal releases one wait
    mutable CriticalSection positionLock_;
};
