#include "gaze/CursorControl.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "core/Callback.h"
#include "core/LatencyStamps.h"
#include "core/Log.h"
#include "core/Rounding.h"
#include "core/ThreadCheck.h"
#include "gaze/HookPipe.h"
#include "gaze/MouseDevice.h"
#include "tracking/EyeTracker.h"

namespace {

constexpr unsigned kClickPressMs = 50;       // between a click's press and release
constexpr unsigned kDoubleClickGapMs = 100;  // between the two clicks of a double click
constexpr unsigned kClickAtPauseMs = 100;    // before and after the click of ClickAt
constexpr double kMaxStepPixels = 5000.0;    // longer jumps are cut into steps
constexpr DWORD kStepPauseMs = 10;
constexpr double kUserMoveThresholdPixels = 45.0;
// Absolute coordinates of the primary monitor, scaled to 0..65535.
constexpr DWORD kMoveFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_MOVE_NOCOALESCE | MOUSEEVENTF_ABSOLUTE;
static_assert(kMoveFlags == 0xA001);

constexpr MouseCommand Button(uint8_t flag, uint32_t delayMs = 0) {
    return {0, 0, flag, delayMs};
}

constexpr MouseCommand Pause(uint32_t delayMs) {
    return {0, 0, 0, delayMs};
}

double Distance(const Vector2<int>& a, const Vector2<int>& b) {
    return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
}

// p * 65535 / (size - 1), truncated toward zero. Points off the primary monitor give values below
// 0 or above 65535; 64-bit arithmetic keeps coordinates of wide desktops from overflowing.
LONG Normalise(int32_t coordinate, int32_t size) {
    const int64_t value = static_cast<int64_t>(coordinate) * 65535 / (static_cast<int64_t>(size) - 1);
    const int64_t lo = std::numeric_limits<LONG>::min();
    const int64_t hi = std::numeric_limits<LONG>::max();
    return static_cast<LONG>(value < lo ? lo : value > hi ? hi : value);
}

}  // namespace

CursorControl::CursorControl()
    : ownDevice_(std::make_unique<SystemMouse>()),
      device_(*ownDevice_),
      hookPipe_(HookPipe::Instance()),
      hookPipeIsSingleton_(true),
      tracker_(nullptr) {
    Start();
}

CursorControl::CursorControl(MouseDevice& device, HookPipe* hookPipe, EyeTracker* tracker)
    : device_(device), hookPipe_(hookPipe), hookPipeIsSingleton_(false), tracker_(tracker) {
    Start();
}

void CursorControl::Start() {
    latency::Prepare();
    // Everything the worker uses exists before it starts.
    wakeEvent_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!wakeEvent_) {
        const DWORD error = GetLastError();
        LogWin32Failure(L"Cursor control", L"CreateEventW for the wake event", error, logger::Severe);
    } else if (!worker_.Start(MakeDirectCallback(this, &CursorControl::RunWorker))) {
        LogLine(logger::Severe, L"Cursor control: the worker thread cannot be started.");
    }
    if (hookPipe_)
        hookPipe_->Listeners().Add(this, MakeDirectCallback(this, &CursorControl::OnHookEvent));
}

CursorControl::~CursorControl() {
    // The hook listener goes first: Remove waits for a delivery in flight, which may still queue a
    // release and signal the wake event.
    HookPipe* pipe = hookPipeIsSingleton_ ? HookPipe::Existing() : hookPipe_;
    if (pipe && pipe == hookPipe_)
        pipe->Listeners().Remove(this);
    worker_.Stop();
    // A press we made must not outlive us: the user would be left dragging everything they touch.
    if (leftButtonHeld_.load())
        SendButton(MouseCommand::LeftUp);
}

void CursorControl::Push(std::initializer_list<MouseCommand> commands) {
    {
        ScopedLock lock(queueLock_);
        queue_.insert(queue_.end(), commands);
    }
    Wake();
}

void CursorControl::Wake() {
    if (wakeEvent_)
        SetEvent(wakeEvent_.Get());
}

void CursorControl::MoveTo(const Vector2<int>& p) {
    {
        ScopedLock lock(queueLock_);
        if (lastRequestedTarget_ == p)
            return;
        lastRequestedTarget_ = p;
        queue_.push_back({p.x, p.y, MouseCommand::Move, 0});
    }
    Wake();
}

std::optional<Vector2<int>> CursorControl::LastRequestedTarget() const {
    ScopedLock lock(queueLock_);
    return lastRequestedTarget_;
}

void CursorControl::LeftClick() {
    Push({Button(MouseCommand::LeftDown, kClickPressMs), Button(MouseCommand::LeftUp)});
}

void CursorControl::RightClick() {
    Push({Button(MouseCommand::RightDown, kClickPressMs), Button(MouseCommand::RightUp)});
}

void CursorControl::DoubleClick() {
    Push({Button(MouseCommand::LeftDown, kClickPressMs), Button(MouseCommand::LeftUp, kDoubleClickGapMs),
          Button(MouseCommand::LeftDown, kClickPressMs), Button(MouseCommand::LeftUp)});
}

void CursorControl::LeftDown() {
    Push({Button(MouseCommand::LeftDown)});
}

void CursorControl::LeftUp() {
    Push({Button(MouseCommand::LeftUp)});
}

void CursorControl::Delay(unsigned milliseconds) {
    Push({Pause(milliseconds)});
}

void CursorControl::ClickAt(const Vector2<int>& p) {
    // The lock is recursive: the whole run stays together even though each part wakes the worker.
    ScopedLock lock(queueLock_);
    MoveTo(p);
    Push({Pause(kClickAtPauseMs)});
    LeftClick();
    Push({Pause(kClickAtPauseMs)});
}

bool CursorControl::HasPendingCommands() const {
    ScopedLock lock(queueLock_);
    return performing_ || !queue_.empty();
}

bool CursorControl::GetPointerPosition(Vector2<int>& out) const {
    return device_.GetPosition(out);
}

void CursorControl::ForgetRequestedTarget() {
    // The pointer is no longer where we last sent it: a gaze move to that point must go out again.
    ScopedLock lock(queueLock_);
    lastRequestedTarget_.reset();
}

Time CursorControl::GetLastUserActivity() const {
    ScopedLock lock(positionLock_);
    return lastUserActivity_;
}

EyeTracker* CursorControl::Tracker() const {
    return tracker_ ? tracker_ : EyeTracker::Existing();
}

bool CursorControl::DetectUserMove() {
    ScopedLock lock(positionLock_);
    Vector2<int> pointer;
    if (!device_.GetPosition(pointer))
        return false;
    if (Distance(pointer, lastInjected_) <= kUserMoveThresholdPixels ||
        Distance(pointer, lastReadBack_) <= kUserMoveThresholdPixels)
        return false;
    lastUserActivity_ = Time::Now();
    ForgetRequestedTarget();
    if (leftButtonHeld_.load())
        LeftUp();
    if (EyeTracker* tracker = Tracker())
        tracker->StartUserMouseHold();
    // Measured from here on, so the same user movement is not detected again.
    lastInjected_ = pointer;
    return true;
}

void CursorControl::OnHookEvent() {
    const uint32_t kind = hookPipe_->Current().kind;
    if (kind == HookMessage::MouseMove) {
        DetectUserMove();
        return;
    }
    if (kind != HookMessage::MouseButton && kind != HookMessage::LeftButtonUp)
        return;
    {
        // A button event away from our last injected point is the user's own.
        ScopedLock lock(positionLock_);
        Vector2<int> pointer;
        if (device_.GetPosition(pointer) && pointer != lastInjected_) {
            lastUserActivity_ = Time::Now();
            ForgetRequestedTarget();
        }
    }
    if (kind == HookMessage::LeftButtonUp)
        leftButtonHeld_.store(false);
}

void CursorControl::RunWorker() {
    TESSIVO_CHECK_THREAD(WorkerThread::Current() == &worker_);
    while (!worker_.StopRequested()) {
        std::optional<MouseCommand> command;
        {
            ScopedLock lock(queueLock_);
            if (!queue_.empty()) {
                command = queue_.front();
                queue_.pop_front();
            }
            performing_ = command.has_value();
        }
        if (command) {
            Perform(*command);
            WaitUnlessStopped(command->delayMs);
            continue;  // performing_ stays set until the queue is found empty, so there is no gap
        }
        // Signals that arrive while the queue is being drained are not lost: the queue is looked
        // at again before every wait.
        const HANDLE events[] = {worker_.StopEvent(), wakeEvent_.Get()};
        if (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_FAILED) {
            const DWORD error = GetLastError();
            LogWin32Failure(L"Cursor control", L"WaitForMultipleObjects", error, logger::Severe);
            return;
        }
    }
}

bool CursorControl::WaitUnlessStopped(DWORD milliseconds) {
    // A stop cuts a pause short, so shutdown never waits out a long delay.
    return WaitForSingleObject(worker_.StopEvent(), milliseconds) != WAIT_OBJECT_0;
}

void CursorControl::Perform(const MouseCommand& command) {
    // Fixed order whatever the combination: buttons first, then the move.
    for (uint8_t flag :
         {MouseCommand::LeftDown, MouseCommand::LeftUp, MouseCommand::RightDown, MouseCommand::RightUp}) {
        if (command.flags & flag)
            SendButton(flag);
    }
    if (command.flags & MouseCommand::Move)
        MoveAlongTo({command.x, command.y});
}

void CursorControl::SendButton(uint8_t flag) {
    // The command's button bits are the SendInput event flags.
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flag;
    if (!device_.Send(input)) {
        LogInjectionFailure(L"SendInput of a button", GetLastError());
        return;  // a press that did not happen holds nothing
    }
    if (flag == MouseCommand::LeftDown)
        leftButtonHeld_.store(true);
    else if (flag == MouseCommand::LeftUp)
        leftButtonHeld_.store(false);
}

void CursorControl::MoveAlongTo(const Vector2<int>& target) {
    // Steps of at most 5000 px, each measured again from the real pointer. A step that brought the
    // pointer no closer (a target off every monitor, where the pointer stops at the edge) ends the
    // walk with the target itself instead of stepping forever.
    double previousDistance = std::numeric_limits<double>::infinity();
    for (;;) {
        Vector2<int> point = target;
        bool lastStep = true;
        Vector2<int> pointer;
        if (device_.GetPosition(pointer)) {
            const double distance = Distance(pointer, target);
            if (distance > kMaxStepPixels && distance < previousDistance) {
                const double angle =
                    std::atan2(static_cast<double>(target.y) - pointer.y, static_cast<double>(target.x) - pointer.x);
                point = Vector2<int>(RoundToInt(pointer.x + kMaxStepPixels * std::cos(angle)),
                                     RoundToInt(pointer.y + kMaxStepPixels * std::sin(angle)));
                lastStep = false;
                previousDistance = distance;
            }
        }
        InjectMove(point);
        if (lastStep || !WaitUnlessStopped(kStepPauseMs))
            return;
    }
}

void CursorControl::InjectMove(const Vector2<int>& p) {
    const Vector2<int> screen = device_.PrimaryScreenSize();
    if (screen.x < 2 || screen.y < 2) {
        LogInjectionFailure(L"reading the primary monitor size", GetLastError());
        return;
    }
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = Normalise(p.x, screen.x);
    input.mi.dy = Normalise(p.y, screen.y);
    input.mi.dwFlags = kMoveFlags;

    // The move and its read-back are one step for DetectUserMove.
    ScopedLock lock(positionLock_);
    latency::Record(latency::MoveInjected);
    if (!device_.Send(input))
        LogInjectionFailure(L"SendInput of a move", GetLastError());
    Vector2<int> readBack;
    lastReadBack_ = device_.GetPosition(readBack) ? readBack : p;
    lastInjected_ = p;
}

void CursorControl::LogInjectionFailure(const wchar_t* what, DWORD error) {
    // Once: a refusing system (a secure desktop, a higher-integrity window) would refuse every move.
    if (injectionFailureLogged_)
        return;
    injectionFailureLogged_ = true;
    LogWin32Failure(L"Cursor control", what, error);
}
