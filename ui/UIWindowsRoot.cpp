// The root's life: construction, the GUI thread and its window, message dispatch, marshalled calls,
// timers, the modal element, hover and capture. Window geometry, styles, the custom frame and the
// render pass are in UIWindowsRootFrame.cpp; the message handlers in UIWindowsRootMessages.cpp.
#include "ui/UIWindowsRoot.h"

#include <imm.h>

#include <algorithm>

#include "core/Callback.h"
#include "core/Log.h"
#include "core/MessageWait.h"
#include "core/ModuleFiles.h"
#include "core/ThreadCheck.h"
#include "tracking/EyeTracker.h"
#include "ui/DwmFunctions.h"
#include "ui/GuiThreadCall.h"
#include "ui/KeptLayeredPicture.h"
#include "ui/LayeredContentWindow.h"
#include "ui/MonitorArea.h"
#include "ui/RenderContext.h"
#include "ui/RootWindowRegistry.h"

namespace {

constexpr int kDefaultIconId = 32512;

bool IsSignalled(const UniqueEvent& event) {
    return event && WaitForSingleObject(event.Get(), 0) == WAIT_OBJECT_0;
}

void ResetOrCreate(UniqueEvent& event) {
    if (event)
        ResetEvent(event.Get());
    else
        event.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

}  // namespace

UIWindowsRoot::UIWindowsRoot()
    : screen(0),
      keptPicture_(std::make_unique<KeptLayeredPicture>()),
      contentWindow_(std::make_unique<LayeredContentWindow>()) {
    windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &UIWindowsRoot::WindowProc;
    // The root pointer; a pointer needs more than the 4 bytes of a 32-bit window long on x86_64.
    windowClass.cbWndExtra = sizeof(LONG_PTR);
    windowClass.hInstance = GetOwnModuleHandle();
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kDefaultIconId));
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = L"Root Window";
    marshalQueue.SetRepeating(MakeDirectCallback(this, &UIWindowsRoot::RunQueuedGazeTick));

    font.SetSize(15.0);
    font.SetAlignment(kAlignLeft | kAlignCentreY);

    RootWindowRegistry::Instance().Add(this);
    DWORD face = GetSysColor(COLOR_BTNFACE);
    backgroundColor = {GetRValue(face), GetGValue(face), GetBValue(face), 255};
    position = {kUnset, kUnset};
    size = {kUnset, kUnset};
    // `screen` was measured for monitor 0 above, which is what SetMonitor(0) would do now.
}

UIWindowsRoot::~UIWindowsRoot() {
    TESSIVO_CHECK_THREAD(!IsGuiThread());  // a thread cannot join itself
    marshalQueue.DropAll();
    RootWindowRegistry::Instance().Remove(this);
    Close();
    // Modal elements belong to the toolkit: those still referred to go with the root.
    for (UIWindows* modal : {std::exchange(modalElement, nullptr), std::exchange(previousModalElement, nullptr)})
        if (modal && std::find(retired.begin(), retired.end(), modal) == retired.end())
            retired.push_back(modal);
    for (UIWindows* element : std::exchange(retired, {})) {
        // Cut loose first: hiding its shown children would otherwise be carried to this root's GUI
        // thread, which would start a new window for a root that is going away.
        if (element->parent == this && !HasChild(element))
            element->parent = nullptr;
        element->Destroy();
    }
    renderContext.reset();
}

// ---- GUI thread ----

int UIWindowsRoot::Start() {
    if (IsGuiThread())
        return 0;
    closed = false;
    StartForCall();
    return 0;
}

bool UIWindowsRoot::NeedsThread() const {
    // A thread whose window could not be made is replaced at the next call. A window that went on
    // its own thread (WM_CLOSE) is not: calls to it are dropped until its own Show or Start.
    return !thread.HasThread() || (creationFailed && hwnd == nullptr);
}

bool UIWindowsRoot::StartForCall() {
    if (IsGuiThread())
        return true;
    {
        ScopedLock lock(threadLock);
        if (closed)
            return false;
        // Start replaces a thread whose window is gone, however it went.
        // (A thread that could not make its window is ending by itself: it is joined at once.)
        const bool ended = thread.HasThread() && hwnd == nullptr && (creationFailed || IsSignalled(threadEnded));
        if (!thread.HasThread() || ended) {
            thread.Stop();
            creationFailed = false;
            ResetOrCreate(windowTried);
            ResetOrCreate(threadEnded);
            if (!windowTried || !threadEnded) {
                LogWin32Failure(L"Root window", L"CreateEventW", GetLastError());
                return false;
            }
            if (!thread.Start(MakeDirectCallback(this, &UIWindowsRoot::ThreadMain))) {
                LogWin32Failure(L"Root window", L"starting the GUI thread", GetLastError());
                return false;
            }
        }
    }
    // Waits out the window's creation (OnCreate included); the thread may send to this one meanwhile.
    WaitHandlingSentMessages(windowTried.Get());
    return true;
}

void UIWindowsRoot::ThreadMain() {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (!GetClassInfoExW(windowClass.hInstance, windowClass.lpszClassName, &existing)) {
        // The first root of a class name decides its icon.
        WNDCLASSEXW registered = windowClass;
        if (image.width > 0 && image.height > 0) {
            if (HICON icon = image.CreateIcon()) {
                registered.hIcon = icon;
                registered.hIconSm = icon;
            }
        }
        if (!RegisterClassExW(&registered)) {
            DWORD error = GetLastError();
            if (error != ERROR_CLASS_ALREADY_EXISTS)
                LogWin32Failure(L"Root window", L"RegisterClassExW", error);
        }
    }
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    ImmDisableIME(0);

    // A window made before its first Show (a marshalled call, a window started at once) is made
    // with its frame's extended styles too: a layered one drawn before that Show would otherwise
    // update a window that is not layered, which the system refuses, and show nothing.
    {
        ScopedLock lock(elementLock);
        exStyle |= FrameExStyle();
    }
    // Unset values are INT_MIN, which is CW_USEDEFAULT.
    StringW title = GetWindowTitle();
    HWND created = CreateWindowExW(exStyle, windowClass.lpszClassName, title.CStr(), style, position.x, position.y,
                                   size.x, size.y, nullptr, nullptr, windowClass.hInstance, this);
    creationFailed = !created;
    if (!created) {
        LogWin32Failure(L"Root window", L"CreateWindowExW", GetLastError());
    } else {
        windowDpi = WindowDpi(created);
        UnsetPlacementFromWindow();
    }
    SetEvent(windowTried.Get());

    if (created) {
        MSG msg;
        // Ends with WM_QUIT (OnDestroy) or, should a window skip that, once the window is gone.
        while (hwnd != nullptr && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            DispatchDueTimers();
        }
    }
    // Calls posted while the window was going away never got their message; a gaze tick among
    // them would otherwise count as queued for ever, and the next window would get no ticks.
    marshalQueue.DropAll();
    gazeTickQueued = false;
    SetEvent(threadEnded.Get());
}

// A timer's message is made only when the queue holds nothing else, so a thread that is never
// idle (gaze ticks, marshalled calls, input under load) would never see one: after each message
// the timers that are due are fetched by asking for them alone. Bounded, so timers that come due
// again while they run cannot hold the queue. Asking is a request to the window manager, and no
// timer comes due more often than every USER_TIMER_MINIMUM, so a thread asks at most that often.
void UIWindowsRoot::DispatchDueTimers() {
    constexpr int kMostTimersPerMessage = 8;
    const ULONGLONG now = GetTickCount64();
    if (now - lastTimerLook_ < USER_TIMER_MINIMUM)
        return;
    lastTimerLook_ = now;
    MSG timer;
    for (int i = 0; i < kMostTimersPerMessage && hwnd != nullptr; ++i) {
        if (!PeekMessageW(&timer, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
            break;
        DispatchMessageW(&timer);
    }
}

void UIWindowsRoot::UnsetPlacementFromWindow() {
    // A window made at the platform's default place learns where that is, so it paints and lays out.
    bool unsetPosition = position.x == kUnset || position.y == kUnset;
    bool unsetSize = size.x == kUnset || size.y == kUnset;
    RECT r;
    if ((!unsetPosition && !unsetSize) || !GetWindowRect(hwnd, &r))
        return;
    if (unsetPosition)
        position = {static_cast<int>(r.left), static_cast<int>(r.top)};
    if (unsetSize)
        SetWindowSize({static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top)});
}

void UIWindowsRoot::Close() {
    closed = true;
    if (IsGuiThread()) {
        CloseWindowHere();
        return;
    }
    ScopedLock lock(threadLock);
    if (!thread.HasThread())
        return;
    // A window still being made is waited for, so it is closed and not left behind.
    WaitHandlingSentMessages(windowTried.Get());
    if (hwnd)
        RunOnGuiThread(this, this, &UIWindowsRoot::CloseWindowHere);
    // The ending thread may still send to this one: its end is awaited handling sent messages.
    WaitHandlingSentMessages(threadEnded.Get());
    thread.Stop();
}

void UIWindowsRoot::CloseWindowHere() {
    TESSIVO_CHECK_THREAD(OnGuiThreadOrDetached());
    // Set before the hide: a window's OnHide learns that the program around it may be gone.
    closing_ = true;
    Hide();
    if (HWND window = hwnd)
        DestroyWindow(window);
    closing_ = false;
}

void UIWindowsRoot::CloseAll() {
    RootWindowRegistry& registry = RootWindowRegistry::Instance();
    for (UIWindowsRoot* root : registry.Snapshot())
        root->Close();
    ScopedLock lock(registry.Lock());
    while (UIWindowsRoot* root = registry.TakeLast())
        delete root;
}

void UIWindowsRoot::LoadDwmFunctions() {
    ::LoadDwmFunctions();
}

LRESULT CALLBACK UIWindowsRoot::WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    UIWindowsRoot* root = nullptr;
    if (msg == WM_NCCREATE) {
        root = static_cast<UIWindowsRoot*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(root));
        if (root)
            root->hwnd = window;
    } else {
        root = reinterpret_cast<UIWindowsRoot*>(GetWindowLongPtrW(window, 0));
    }
    if (!root)
        return DefWindowProcW(window, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        root->hwnd = nullptr;
        SetWindowLongPtrW(window, 0, 0);
        return DefWindowProcW(window, msg, wParam, lParam);
    }
    LRESULT result = 0;
    if (root->HandleMessage(msg, wParam, lParam, &result))
        return result;
    return DefWindowProcW(window, msg, wParam, lParam);
}

bool UIWindowsRoot::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (auto dwmDefWindowProc = Dwm().defWindowProc) {
        LRESULT dwmResult = 0;
        if (dwmDefWindowProc(hwnd, msg, wParam, lParam, &dwmResult)) {
            *result = dwmResult;
            return true;
        }
    }
    switch (msg) {
    case WM_PAINT: return OnPaint(wParam, lParam, result);
    case WM_ERASEBKGND: return OnEraseBackground(wParam, lParam, result);
    case WM_POWERBROADCAST: return OnPowerBroadcast(wParam, lParam, result);
    case WM_DEVICECHANGE: return OnDeviceChange(wParam, lParam, result);
    case WM_INPUT: return OnInput(wParam, lParam, result);
    case WM_GETMINMAXINFO: return OnGetMinMaxInfo(wParam, lParam, result);
    case WM_DISPLAYCHANGE: return OnDisplayChange(wParam, lParam, result);
    case WM_DPICHANGED: return OnDpiChanged(wParam, lParam, result);
    case WM_WINDOWPOSCHANGING: return OnWindowPosChanging(wParam, lParam, result);
    case WM_WINDOWPOSCHANGED: return OnWindowPosChanged(wParam, lParam, result);
    case WM_CREATE: return OnCreateMessage(wParam, lParam, result);
    case WM_DESTROY: return OnDestroyMessage(wParam, lParam, result);
    case WM_SIZE: return OnSize(wParam, lParam, result);
    case WM_ACTIVATE: return OnActivate(wParam, lParam, result);
    case WM_TIMER: return OnTimerMessage(wParam, lParam, result);
    case WM_NCMOUSEMOVE: return OnNcMouseMove(wParam, lParam, result);
    case WM_NCLBUTTONDOWN: return OnNcLButtonDown(wParam, lParam, result);
    case WM_NCLBUTTONUP: return OnNcLButtonUp(wParam, lParam, result);
    case WM_NCMOUSELEAVE: return OnNcMouseLeave(wParam, lParam, result);
    case WM_NCPAINT: return OnNcPaint(wParam, lParam, result);
    case WM_NCACTIVATE: return OnNcActivate(wParam, lParam, result);
    case WM_MOUSEMOVE: return OnMouseMoveMessage(wParam, lParam, result);
    case WM_NCCALCSIZE: return OnNcCalcSize(wParam, lParam, result);
    case WM_NCHITTEST: return OnNcHitTest(wParam, lParam, result);
    case WM_SYSKEYDOWN: return OnSysKeyDown(wParam, lParam, result);
    case WM_SYSKEYUP: return OnSysKeyUp(wParam, lParam, result);
    case WM_KEYDOWN: return OnKeyDownMessage(wParam, lParam, result);
    case WM_KEYUP: return OnKeyUpMessage(wParam, lParam, result);
    case WM_CHAR: return OnCharMessage(wParam, lParam, result);
    case WM_LBUTTONDOWN: return OnLButtonDownMessage(wParam, lParam, result);
    case WM_LBUTTONUP: return OnLButtonUpMessage(wParam, lParam, result);
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return OnRButtonMessage(wParam, lParam, result);
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return OnMButtonMessage(wParam, lParam, result);
    case WM_SETCURSOR: return OnSetCursorMessage(wParam, lParam, result);
    case WM_MOUSELEAVE: return OnMouseLeaveMessage(wParam, lParam, result);
    case WM_CAPTURECHANGED: return OnCaptureChangedMessage(wParam, lParam, result);
    case WM_CLOSE: return OnClose(wParam, lParam, result);
    case WM_MARSHALLED_CALL: return OnMarshalledCall(wParam, lParam, result);
    case WM_SETFOCUS: return OnSetFocusMessage(wParam, lParam, result);
    case WM_KILLFOCUS: return OnKillFocusMessage(wParam, lParam, result);
    case WM_CUT: return OnCutMessage(wParam, lParam, result);
    case WM_COPY: return OnCopyMessage(wParam, lParam, result);
    case WM_PASTE: return OnPasteMessage(wParam, lParam, result);
    default: return false;
    }
}

void UIWindowsRoot::OnCreate() {
    TakeGazeTicks(EyeTracker::Existing());
}

void UIWindowsRoot::TakeGazeTicks(EyeTracker* tracker) {
    if (!tracker)
        return;
    ticksWanted_ = HasBehaviour(WindowTicksWhileHidden) || IsShown();
    // Every tick of the tracker manager runs the tree's GazeTick on this GUI thread.
    tracker->listeners.Add(this, MakeDirectCallback(this, &UIWindowsRoot::QueueGazeTick));
}

// GazeTick reads the tracker's state as it is when it runs, so a tick queued behind another adds
// nothing; and a queue that never empties, when ticks come faster than a loaded thread draws,
// would hold back the window's timers (and with them every fade) for as long as the ticks come.
void UIWindowsRoot::QueueGazeTick() {
    if (!ticksWanted_.load(std::memory_order_relaxed) || gazeTickQueued.exchange(true))
        return;
    // The tick's queue node is reused: a tick allocates nothing.
    if (!marshalQueue.PostRepeating(hwnd))
        gazeTickQueued = false;
}

void UIWindowsRoot::RunQueuedGazeTick() {
    gazeTickQueued = false;
    if (ticksWanted_)
        GazeTick();
}

void UIWindowsRoot::OnDestroy() {
    if (EyeTracker* tracker = EyeTracker::Existing())
        tracker->listeners.Remove(this);
    PostQuitMessage(-1);
}

// ---- Marshalled calls ----

bool UIWindowsRoot::DeliverCallback(Callback* cb, bool async) {
    if (NeedsThread())
        StartForCall();
    return marshalQueue.Deliver(cb, async, thread.ThreadId(), hwnd);
}

bool UIWindowsRoot::PostCall(Callback* cb) {
    return marshalQueue.Post(cb, hwnd);
}

bool UIWindowsRoot::SendCall(Callback* cb) {
    return marshalQueue.Send(cb, hwnd);
}

bool UIWindowsRoot::OnMarshalledCall(WPARAM wParam, LPARAM, LRESULT* result) {
    *result = 0;
    auto windowGone = [](const void* root) { return static_cast<const UIWindowsRoot*>(root)->hwnd == nullptr; };
    return marshalQueue.RunQueued(static_cast<DWORD>(wParam), windowGone, this);
}

// ---- Timers ----

// Timers belong to the GUI thread: SetTimer takes only windows of the calling thread.
int UIWindowsRoot::StartTimer(UIWindows* element, int ms) {
    TESSIVO_CHECK_THREAD(OnGuiThreadOrDetached());
    int id = timerRecords.Start(hwnd, element, ms);
    if (id == 0 && hwnd)
        LogWin32Failure(L"Root window", L"SetTimer", GetLastError());
    return id;
}

int UIWindowsRoot::StartExclusiveTimer(UIWindows* element, int ms) {
    TESSIVO_CHECK_THREAD(OnGuiThreadOrDetached());
    int id = timerRecords.StartExclusive(hwnd, element, ms);
    if (id == 0 && hwnd)
        LogWin32Failure(L"Root window", L"SetTimer", GetLastError());
    return id;
}

bool UIWindowsRoot::StopTimer(UIWindows* element, int id) {
    TESSIVO_CHECK_THREAD(OnGuiThreadOrDetached());
    return timerRecords.Stop(hwnd, element, id);
}

bool UIWindowsRoot::OnTimerMessage(WPARAM wParam, LPARAM, LRESULT*) {
    const int id = static_cast<int>(wParam);
    timerRecords.Fire(hwnd, id, [id](UIWindows* element) { element->OnTimer(id); });
    return false;
}

// ---- Element references ----

void UIWindowsRoot::ForgetElement(UIWindows* element) {
    timerRecords.Forget(hwnd, element);
    ScopedLock lock(elementLock);
    std::erase(hoverList, element);
    std::erase(retired, element);
    if (captureElement == element)
        ReleaseCapture();
    if (focusElement == element)
        focusElement = nullptr;
    if (modalElement == element || previousModalElement == element) {
        if (modalElement == element)
            modalElement = nullptr;
        if (previousModalElement == element)
            previousModalElement = nullptr;
        Invalidate();
    }
}

void UIWindowsRoot::DestroyLater(UIWindows* element) {
    if (!element || std::find(retired.begin(), retired.end(), element) != retired.end())
        return;
    retired.push_back(element);
    // Dropped without a window: the destructor deletes what is still waiting.
    PostCall(MakeMarshalledCallback(this, this, &UIWindowsRoot::DestroyRetired).release());
}

void UIWindowsRoot::DestroyRetired() {
    for (UIWindows* element : std::exchange(retired, {}))
        element->Destroy();
}

// ---- Modal element ----

void UIWindowsRoot::ShowModal(UIWindows* element) {
    if (!element || RunOnGuiThread(this, this, &UIWindowsRoot::ShowModal, element))
        return;
    ScopedLock lock(elementLock);
    if (element == modalElement)
        return;
    while (!hoverList.empty()) {
        UIWindows* hovered = hoverList.back();
        hoverList.pop_back();
        hovered->OnMouseLeave();
    }
    if (UIWindows* replaced = std::exchange(modalElement, nullptr))
        FadeOutModal(replaced);
    modalElement = element;
    element->parent = this;
    if (element->shownOpacity == 0)
        element->shownOpacity = 255;
    element->FadeTo(element->shownOpacity);
    Invalidate();
}

void UIWindowsRoot::EndModal(UIWindows* element) {
    TESSIVO_CHECK_THREAD(OnGuiThreadOrDetached());
    ScopedLock lock(elementLock);
    if (element && element == modalElement) {
        modalElement = nullptr;
        if (element->currentOpacity > 0 || element->IsShown())
            FadeOutModal(element);
    } else if (element && element == previousModalElement) {
        if (element->currentOpacity == 0)
            previousModalElement = nullptr;
        else
            element->FadeTo(0);
    }
    Invalidate();
}

void UIWindowsRoot::FadeOutModal(UIWindows* element) {
    // Only one element fades out at a time: one taken over while still fading would never be deleted.
    if (previousModalElement && previousModalElement != element)
        DestroyLater(std::exchange(previousModalElement, nullptr));
    previousModalElement = element;
    // One still fading in from nothing has nothing to fade out: it is hidden (and goes) at once.
    if (element->currentOpacity > 0)
        element->FadeTo(0);
    else
        element->Hide();
}

UIWindows* UIWindowsRoot::ChildAt(const Vector2<int>& point, bool recursive) {
    UIWindows* modal = modalElement;
    if (!modal)
        return UIWindows::ChildAt(point, recursive);
    bool inside = modal->IsShown() && point.x >= modal->position.x && point.x < modal->position.x + modal->size.x &&
                  point.y >= modal->position.y && point.y < modal->position.y + modal->size.y;
    if (!inside)
        return nullptr;
    return recursive ? modal->ChildAt({point.x - modal->position.x, point.y - modal->position.y}, true) : modal;
}

void UIWindowsRoot::ChildrenAt(const Vector2<int>& point, bool recursive, std::vector<UIWindows*>& out) {
    UIWindows* modal = modalElement;
    if (!modal) {
        UIWindows::ChildrenAt(point, recursive, out);
        return;
    }
    if (ChildAt(point, false) != modal)
        return;
    if (recursive)
        modal->ChildrenAt({point.x - modal->position.x, point.y - modal->position.y}, true, out);
    else
        out.push_back(modal);
}

// ---- Hover and capture ----

void UIWindowsRoot::AddHover(UIWindows* element) {
    if (hoverList.empty() && hwnd) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&track);
    }
    if (element) {
        ScopedLock lock(elementLock);
        hoverList.push_back(element);
    }
}

void UIWindowsRoot::RemoveHover(UIWindows* element) {
    ScopedLock lock(elementLock);
    auto found = std::find(hoverList.begin(), hoverList.end(), element);
    if (found != hoverList.end())
        hoverList.erase(found);
}

void UIWindowsRoot::LeaveHoveredExcept(const std::vector<UIWindows*>& stillUnder) {
    ScopedLock lock(elementLock);
    // By index from the end: a leaving element may change the list.
    for (size_t i = hoverList.size(); i-- > 0;) {
        if (i >= hoverList.size())
            continue;
        UIWindows* hovered = hoverList[i];
        if (std::find(stillUnder.begin(), stillUnder.end(), hovered) != stillUnder.end())
            continue;
        hoverList.erase(hoverList.begin() + static_cast<ptrdiff_t>(i));
        hovered->OnMouseLeave();
    }
}

int UIWindowsRoot::OnMouseLeave() {
    ScopedLock lock(elementLock);
    bool taken = false;
    while (!hoverList.empty()) {
        UIWindows* hovered = hoverList.back();
        hoverList.pop_back();
        if (hovered->OnMouseLeave() == 0)
            taken = true;
    }
    return taken ? 0 : EventNotHandled;
}

void UIWindowsRoot::SetCapture(UIWindows* element) {
    captureElement = element;
    if (hwnd)
        ::SetCapture(hwnd);
}

void UIWindowsRoot::ReleaseCapture() {
    captureElement = nullptr;
    ::ReleaseCapture();
}

// ---- Element slots ----

int UIWindowsRoot::GazeTick() {
    if (UIWindows* modal = modalElement)
        modal->GazeTick();
    return UIWindows::GazeTick();
}

int UIWindowsRoot::OnShow() {
    UIWindows::OnShow();
    ticksWanted_ = true;
    GazeTick();
    return 0;
}

int UIWindowsRoot::OnHide() {
    UIWindows::OnHide();
    // A hidden window shows nothing the gaze could act on, and keeps no picture.
    ticksWanted_ = HasBehaviour(WindowTicksWhileHidden);
    ReleasePicture();
    ScopedLock lock(elementLock);
    if (UIWindows* forgotten = std::exchange(modalElement, nullptr)) {
        // Hidden with the window, so what it holds (an edit's count, the focus) ends now; nothing
        // refers to it any more: it goes as a modal element goes after its fade.
        forgotten->Hide();
        DestroyLater(forgotten);
        Invalidate();
    }
    return 0;
}

int UIWindowsRoot::OnChar(wchar_t ch) {
    if (focusElement) {
        int taken = focusElement->OnChar(ch);
        if (taken != EventNotHandled)
            return taken;
    }
    if (HasFrame(FrameEscCloses) && ch == 27) {
        if (modalElement)
            EndModal(modalElement);
        else if (!HasFrame(FrameCloseHides))
            CloseWindow(hwnd);  // minimises
        else
            FadeTo(0);
        return 0;
    }
    return EventNotHandled;
}

void UIWindowsRoot::Invalidate() {
    pictureStale_ = true;
    if (HWND window = hwnd)
        InvalidateRect(window, nullptr, FALSE);
}

void UIWindowsRoot::SetCurrentOpacity(uint8_t alpha) {
    if (!HasFrame(FrameLayered)) {
        UIWindows::SetCurrentOpacity(alpha);
        return;
    }
    if (alpha == currentOpacity)
        return;
    currentOpacity = alpha;
    if (HWND window = hwnd)
        InvalidateRect(window, nullptr, FALSE);
}

void UIWindowsRoot::Layout() {
    TESSIVO_CHECK_THREAD(OnGuiThreadOrDetached());
    if (UIWindows* modal = modalElement)
        modal->CenterAt({size.x / 2, size.y / 2});
    UIWindows::Layout();
}

StringW UIWindowsRoot::GetWindowTitle() {
    return StringW();
}
