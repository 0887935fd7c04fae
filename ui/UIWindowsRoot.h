// The top of an element tree: one Win32 window and the GUI thread that creates it and runs its
// message loop. Every top-level window of the program derives from it.
//
// The GUI thread and the window come into being on first use: the first `Show`, `FadeTo` or
// marshalled call runs `Start`. Window messages become calls of the handler slots below and of the
// element slots of the tree; every paint draws the whole tree with Direct2D (a layered window that
// names its content, only that). Other threads reach
// the root only through marshalled calls (`SendCall` waits, `PostCall` does not), which run in order
// on the GUI thread; a call to a root without a window is dropped. One modal element at a time is
// shown centred over the dimmed window; the toolkit deletes it after it has faded out.
//
// A paint holds the root's element lock, then the render context's locks (ui/RenderContext.h, where
// the whole lock order is) until the picture is on the screen, and Direct2D draws of all roots take
// turns under one process-wide draw lock. So nothing done under a root's element lock or inside a
// draw may wait for another GUI thread (a marshalled SendCall, Show, Hide, SendMessage): that
// thread may itself be waiting to paint.
//
// The DPI factor (ui/DpiScale.h) is the process's until the window moves to a monitor of another
// DPI (WM_DPICHANGED): from then on its GUI thread, where the tree is laid out and drawn, has that
// monitor's factor. Values a window computed from the factor while it was built (outside the
// layout, apart from the caption strip) keep the old one.
//
// A derived window that overrides handler slots calls `Close` in its own destructor, so that no
// message reaches it while it is being taken apart.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "core/Callback.h"
#include "core/MarshalQueue.h"
#include "core/ScreenInfo.h"
#include "core/StringW.h"
#include "core/UniqueHandle.h"
#include "core/WorkerThread.h"
#include "ui/ElementTimers.h"
#include "ui/Font.h"
#include "ui/UIWindows.h"

class EyeTracker;
class KeptLayeredPicture;
class LayeredContentWindow;
class RenderContext;

// Bits of `UIWindowsRoot::frameFlags`.
constexpr uint8_t FrameCustom = 0x01;             // the toolkit draws frame and caption; all is client area
constexpr uint8_t FrameGlass = 0x02;              // the DWM frame extends over the whole window
constexpr uint8_t FrameTopmostTool = 0x04;        // WS_EX_TOPMOST | WS_EX_TOOLWINDOW
constexpr uint8_t FrameCloseHides = 0x08;         // WM_CLOSE and Esc only hide
constexpr uint8_t FrameHideWhenMinimised = 0x10;  // hidden when parked as minimised
constexpr uint8_t FrameEscCloses = 0x20;
constexpr uint8_t FrameResizable = 0x40;
constexpr uint8_t FrameLayered = 0x80;  // WS_EX_LAYERED, drawn with UpdateLayeredWindow

// Bits of `UIWindowsRoot::behaviourFlags`.
constexpr uint8_t WindowHasCaption = 0x01;
constexpr uint8_t WindowActivateOnShow = 0x02;
constexpr uint8_t WindowTicksWhileHidden = 0x04;  // the gaze tick runs also while the window is hidden

class UIWindowsRoot : public UIWindows {
public:
    UIWindowsRoot();
    // Not on the root's own GUI thread: closes the window and joins the thread first.
    ~UIWindowsRoot() override;

    // Overrides of the element slots.
    Vector2<int> GetClientOrigin() override;
    UIWindowsRoot* GetRoot() override { return this; }
    int SetPosition(const Vector2<int>& pos, bool noParentLayout) override;
    Vector2<int> GetClientSize() override;
    int SetRect(const Vector2<int>& pos, const Vector2<int>& newSize, bool noParentLayout) override;
    int Show(ShowFlags showFlags) override;
    int Hide() override;
    // Show and Hide queued for the GUI thread, for callers that must not wait for a window still
    // busy (a first frame can take seconds under load). Calls from one thread keep their order.
    void ShowLater(ShowFlags showFlags);
    void HideLater();
    UIWindows* ChildAt(const Vector2<int>& point, bool recursive) override;
    void ChildrenAt(const Vector2<int>& point, bool recursive, std::vector<UIWindows*>& out) override;
    void DrawBackground(RenderContext* context, const Rect<int>& rect) override;
    int OnMouseLeave() override;
    int GazeTick() override;
    int OnChar(wchar_t ch) override;
    int OnShow() override;
    int OnHide() override;
    void Invalidate() override;
    void Layout() override;
    // A layered window's opacity changes only the alpha its picture is shown with (no new draw).
    void SetCurrentOpacity(uint8_t alpha) override;

    // The root's own slots. Message handlers return true when they handled the message (with
    // *result set); false lets the window procedure call DefWindowProcW.
    virtual StringW GetWindowTitle();
    virtual void ThreadMain();
    virtual bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnPaint(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnEraseBackground(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnPowerBroadcast(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnDeviceChange(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnInput(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnGetMinMaxInfo(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnDisplayChange(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // WM_DPICHANGED: the minimum size follows the new scale, and the window takes the rectangle
    // the system suggests, fitted into that monitor's work area. Its contents (layout values,
    // fonts, pictures, the caption strip) take that monitor's DPI factor (FollowMonitorScale).
    virtual bool OnDpiChanged(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnWindowPosChanging(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnWindowPosChanged(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnCreateMessage(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnDestroyMessage(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnSize(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnActivate(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnTimerMessage(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnNcMouseMove(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnNcLButtonDown(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnNcLButtonUp(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnNcMouseLeave(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnNcPaint(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnNcActivate(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnMouseMoveMessage(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnNcCalcSize(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnNcHitTest(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnSysKeyDown(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnSysKeyUp(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnKeyDownMessage(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnKeyUpMessage(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnCharMessage(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnLButtonDownMessage(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnLButtonUpMessage(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnRButtonMessage(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnOtherMouseMessage(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnMButtonMessage(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnExtraMessage(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnSetCursorMessage(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnMouseLeaveMessage(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnCaptureChangedMessage(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnClose(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnMarshalledCall(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnSetFocusMessage(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnKillFocusMessage(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnCutMessage(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnCopyMessage(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnPasteMessage(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual void DrawCaption(RenderContext* context, const Rect<int>& rect);
    // A layered window that shows little of its area (an overlay over a whole monitor) names here
    // the part that has pixels, in client coordinates (`NoArea`, ui/PixelArea.h: nothing); only
    // that part is drawn, and shown through a small window of its own (ui/LayeredContentWindow.h).
    // Empty: the whole window is drawn every time.
    virtual std::optional<Rect<int>> GetLayeredContent();
    // The layered content's picture of extent, the whole window's rectangle being moved (so that
    // the content's corner is the picture's origin); null when it could not be made this time. By
    // default the tree draws it through the context; a root whose content is a simple shape may
    // draw it without a drawing device.
    virtual HDC PaintLayeredContent(RenderContext* context, const Vector2<int>& extent, const Rect<int>& moved);
    // WM_CREATE on the GUI thread: windows build their elements here and call the base, which
    // subscribes the tree to the tracker manager's tick (`TakeGazeTicks`).
    virtual void OnCreate();
    // WM_DESTROY: unsubscribes the tick and ends the message loop.
    virtual void OnDestroy();

    // Starts the GUI thread when there is none (or its window could not be made) and returns once
    // its window exists (or could not be made). Reopens a closed root. Returns 0.
    int Start();
    // Hides and destroys the window; from another thread also waits for the GUI thread to end.
    // A closed root stays closed until its own Show or Start: a marshalled call (a settings notice,
    // a fade) to it is dropped, as to a root without a window, and never brings the window back.
    void Close();
    // At program exit: closes every root, then deletes them, the newest first.
    static void CloseAll();
    // 0 the primary monitor, 1 a secondary one, another value any monitor. Returns 0.
    int SetMonitor(int which);
    int SetWindowSize(const Vector2<int>& newSize);
    // Places the window at wanted, fitted into the work area of the monitor nearest to it: the
    // minimum size (lowered to the work area where it is larger) applies before the move inside,
    // so the far edge, and the caption's buttons there, stay on the screen. The lowered minimum
    // holds for this placement only: a later one where the window's own minimum fits restores it.
    void PlaceInsideWorkArea(const Rect<int>& wanted);
    // Puts this window right below other in the z-order; false unless both are shown.
    bool PlaceBelow(UIWindowsRoot* other);
    void ShowModal(UIWindows* element);
    void EndModal(UIWindows* element);
    void SetCapture(UIWindows* element);
    void ReleaseCapture();
    void AddHover(UIWindows* element);
    void RemoveHover(UIWindows* element);
    int StartTimer(UIWindows* element, int ms);
    int StartExclusiveTimer(UIWindows* element, int ms);
    bool StopTimer(UIWindows* element, int id);
    // The target side of `CallbackMarshalledDeliver<UIWindowsRoot>`: on the GUI thread cb runs at
    // once; elsewhere a clone is posted (async) or sent. cb stays the caller's.
    bool DeliverCallback(Callback* cb, bool async);
    // Queue cb (owned from here) and post or send the private message; dropped without a window.
    bool PostCall(Callback* cb);
    bool SendCall(Callback* cb);
    // Draws the whole tree into the window now.
    void Render();
    static void LoadDwmFunctions();
    static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

    // An element that is being deleted: no timer, hover, capture, focus or modal reference to it
    // may outlive it.
    void ForgetElement(UIWindows* element);
    // Deletes element (through Destroy) on the GUI thread once the current message is done; an
    // element still waiting when the root goes away is deleted with it.
    void DestroyLater(UIWindows* element);
    bool IsGuiThread() const { return thread.IsCurrentThread(); }
    DWORD GuiThreadId() const { return thread.ThreadId(); }
    // GUI thread: the window is being closed; its OnHide runs as part of the closing.
    bool IsClosing() const { return closing_; }

    bool gazeActivationEnabled = false;
    WNDCLASSEXW windowClass;
    std::atomic<HWND> hwnd{nullptr};
    uint32_t style = 0;
    uint32_t exStyle = 0;
    uint8_t frameFlags = FrameEscCloses | FrameResizable;
    uint8_t behaviourFlags = WindowHasCaption | WindowActivateOnShow;
    UIWindows* captureElement = nullptr;
    UIWindows* modalElement = nullptr;
    UIWindows* previousModalElement = nullptr;
    ScreenInfo screen;
    Font font;  // the caption title
    std::vector<UIWindows*> hoverList;
    WorkerThread thread;
    ShowFlags currentShowMode = 16;  // no real mode: the first Show counts as a change
    ElementTimers timerRecords;
    MarshalQueue marshalQueue;
    std::atomic<bool> gazeTickQueued{false};
    std::unique_ptr<RenderContext> renderContext;
    UIWindows* focusElement = nullptr;

protected:
    // Subscribes the tree's GazeTick to tracker's tick list, merged: at most one tick waits in the
    // queue. The tick runs while the window is shown, or always with WindowTicksWhileHidden.
    void TakeGazeTicks(EyeTracker* tracker);
    bool HasFrame(uint8_t bit) const { return (frameFlags & bit) != 0; }
    bool HasBehaviour(uint8_t bit) const { return (behaviourFlags & bit) != 0; }
    bool IsMaximised();

private:
    // The part of Close that runs on the GUI thread.
    void CloseWindowHere();
    void HideHere();
    void ShowHere(ShowFlags showFlags) { Show(showFlags); }
    // From the tracker's thread: queues one GazeTick unless one is still waiting.
    void QueueGazeTick();
    void RunQueuedGazeTick();
    // Runs the timers that are due although other messages wait (fades run on timers).
    void DispatchDueTimers();
    // The extended styles the frame and behaviour bits ask for, whatever the show mode.
    uint32_t FrameExStyle() const;
    void ComputeStyles(ShowFlags showFlags);
    void ApplyStyles();
    void CentreOnMonitorAtMinimumSize(const Rect<int>& monitor);
    // After a display change: a full-monitor window covers its monitor as it is now; any other
    // window that no monitor shows any more moves inside its own monitor.
    void FitToMonitors();
    // Button routing of a mouse message to an element slot.
    bool RouteButton(int (UIWindows::*slot)(const Vector2<int>&), const Vector2<int>& point, LRESULT* result);
    // The focus element's slot; not handled without a focus element.
    bool RouteToFocus(int (UIWindows::*slot)(), LRESULT* result);
    bool RouteKeyToFocus(int (UIWindows::*slot)(int, bool), WPARAM key, bool systemKey, LRESULT* result);
    void LeaveHoveredExcept(const std::vector<UIWindows*>& stillUnder);
    // Makes element the one modal element fading out.
    void FadeOutModal(UIWindows* element);
    void DrawModalLayer(RenderContext* context, UIWindows* element, const Rect<int>& rect);
    void DrawWhole(RenderContext* context, HWND window, const Rect<int>& r);
    void DrawLayeredContent(RenderContext* context, HWND window, const Rect<int>& r, const Rect<int>& content);
    // Where the position or size is not set yet, the window's own rectangle gives it.
    void TakeUnsetPlacementFromWindow(HWND window);
    // GUI thread: the factor of a monitor of that DPI near onMonitor becomes this GUI thread's
    // (ui/DpiScale.h), so the whole tree follows it; the caption strip is scaled to match.
    void FollowMonitorScale(const Vector2<int>& dpi, const Rect<int>& onMonitor);
    // A hidden window keeps no picture: its targets and bitmaps go until it is drawn again.
    void ReleasePicture();
    void DestroyRetired();
    void UnsetPlacementFromWindow();

    // Starts the GUI thread for a call that needs the window; false when the root is closed.
    bool StartForCall();
    bool NeedsThread() const;

    int monitorSelector = 0;                  // which monitor `screen` describes (the argument of SetMonitor)
    int windowDpi = 0;                        // the dots per inch of the window's monitor, once it exists
    bool closing_ = false;                    // GUI thread: inside CloseWindowHere
    std::atomic<bool> closed{false};          // Close ran, and no Show or Start since
    std::atomic<bool> creationFailed{false};  // the last thread could not make its window
    CriticalSection threadLock;               // Start and a joining Close, one at a time
    UniqueEvent windowTried;                  // set once the GUI thread has made (or failed to make) its window
    UniqueEvent threadEnded;                  // set when the GUI thread's body returns
    std::vector<UIWindows*> retired;          // waiting for DestroyLater's deferred deletion
    // Whether a tracker tick is to reach the tree: read on the tracker's thread, so a hidden
    // window's GUI thread is not even woken.
    std::atomic<bool> ticksWanted_{false};
    ULONGLONG lastTimerLook_ = 0;  // GUI thread: when DispatchDueTimers last asked for timers
    // A window that names its layered content: where its own window was made transparent, and the
    // window that shows the content.
    Rect<int> transparentPlacement_ = Inclusive(0, 0, -1, -1);
    // Set by every Invalidate, taken by the paint that draws the tree again: while it is clear, a
    // fading layered window's paint shows its kept picture with the new alpha instead.
    std::atomic<bool> pictureStale_{true};
    std::unique_ptr<KeptLayeredPicture> keptPicture_;  // GUI thread, under the element lock
    std::unique_ptr<LayeredContentWindow> contentWindow_;
    // While a placement on a small screen has lowered minSize (PlaceInsideWorkArea): the minimum the
    // window asks for and the lowered one, so the next placement where it fits brings it back.
    struct LoweredMinimum {
        Vector2<int> own;
        Vector2<int> lowered;
    };
    std::optional<LoweredMinimum> loweredMinimum_;
};
