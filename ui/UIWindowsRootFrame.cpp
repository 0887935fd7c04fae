// The root's window: showing and its styles, the monitor, geometry, the toolkit-drawn frame and
// caption, and the render pass.
#include <windowsx.h>

#include <algorithm>

#include "core/Rect.h"
#include "core/Rounding.h"
#include "ui/DwmFunctions.h"
#include "core/ThreadCheck.h"
#include "ui/GuiThreadCall.h"
#include "ui/KeptLayeredPicture.h"
#include "ui/LayeredContentWindow.h"
#include "ui/MonitorArea.h"
#include "ui/PixelArea.h"
#include "ui/RenderContext.h"
#include "ui/UIWindowsRoot.h"

namespace {

// The frame band and the inset of a maximised custom-framed window.
constexpr int kFrameBand = 8;
// The extra client inset of a glass frame with a caption.
constexpr int kGlassInset = 5;
// Taken off the whole width and height, so it is twice kGlassInset: one inset of 5 for each side.
constexpr int kGlassCaptionInset = 10;
// Unscaled units; the code multiplies both caption sizes by the DPI factor before use, so a factor
// of 2 gives a caption 50 pixels high.
constexpr double kCaptionHeight = 25.0;
constexpr double kCaptionButtonsWidth = 125.0;

// Cleared before the framed style is set. WS_POPUP is among them, so a window that was shown over
// the full monitor loses it when it becomes framed again.
constexpr uint32_t kFramedBits = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr uint32_t kPopupClearedBits = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// INT_MIN in either coordinate marks the whole pair as not set. Callers test this before they
// compute with the values or hand them to the system.
bool IsUnset(const Vector2<int>& v) {
    return v.x == INT_MIN || v.y == INT_MIN;
}

}  // namespace

// False while there is no window, so the geometry methods can ask at any time.
bool UIWindowsRoot::IsMaximised() {
    HWND window = hwnd;
    return window && IsZoomed(window);
}

// ---- Showing ----

int UIWindowsRoot::Show(ShowFlags showFlags) {
    // The one request that reopens a closed root: to be seen.
    if (!IsGuiThread())
        closed = false;
    if (!thread.HasThread()) {
        // The window about to be made gets its styles from the start: restyling a new window
        // would make it flash in a default frame first.
        ScopedLock lock(elementLock);
        // The default mode is resolved here as well as below, because the call passed on to the
        // GUI thread still carries the original flags.
        ComputeStyles((showFlags & ShowDefaultMode) ? defaultShowMode : showFlags);
    }
    // From another thread this runs the method again on the GUI thread and returns its result; the
    // code below is for the case where nothing was passed on.
    int result = 0;
    if (CallOnGuiThread(this, this, &UIWindowsRoot::Show, &result, showFlags))
        return result;

    // The default replaces the whole value, so other bits given together with ShowDefaultMode have
    // no effect.
    if (showFlags & ShowDefaultMode)
        showFlags = defaultShowMode;
    // A change of mode is made while hidden, so the restyling is not seen. The same mode again
    // skips this and leaves a visible window up.
    if (showFlags != currentShowMode)
        Hide();
    UIWindows::Show(showFlags);
    {
        // The lock ends with this block: Start waits for a window to be made, which must not
        // happen under the element lock.
        ScopedLock lock(elementLock);
        currentShowMode = showFlags;
        ComputeStyles(showFlags);
    }
    if (!hwnd)
        Start();
    else
        ApplyStyles();
    // Read again, since Start may just have made the window. It is still null when that failed,
    // and Show then ends with its usual 0.
    HWND window = hwnd;
    if (!window)
        return 0;

    const bool activate = HasBehaviour(WindowActivateOnShow);
    // A minimised window needs SW_RESTORE, as SW_SHOW would leave it minimised. SW_SHOWNA shows
    // the window without taking the activation from another one.
    if (showFlags & (ShowFramed | ShowFullMonitor))
        ShowWindow(window, IsIconic(window) ? SW_RESTORE : (activate ? SW_SHOW : SW_SHOWNA));
    if (showFlags & ShowFullMonitor) {
        // The bounds are inclusive, hence the + 1: a monitor from 0 to 1919 is 1920 wide.
        const Rect<int>& m = screen.bounds;
        SetWindowPos(window, nullptr, m.left, m.top, m.right - m.left + 1, m.bottom - m.top + 1,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    if (activate && !HasFlag(ElementClickThrough))
        SetForegroundWindow(window);
    // Marks the picture stale too, so the tree is drawn afresh instead of a kept picture being
    // shown.
    if (HasFrame(FrameLayered))
        Invalidate();
    return 0;
}

uint32_t UIWindowsRoot::FrameExStyle() const {
    uint32_t bits = 0;
    if (HasFrame(FrameLayered))
        bits |= WS_EX_LAYERED;
    if (HasFlag(ElementClickThrough))
        bits |= WS_EX_TRANSPARENT;
    if (HasFrame(FrameTopmostTool))
        bits |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    return bits;
}

// Works out `style` and `exStyle` only; the window gets them when it is created or through
// ApplyStyles. Extended bits are added to those already there, and a mode that is neither framed
// nor full monitor leaves `style` as it was.
void UIWindowsRoot::ComputeStyles(ShowFlags showFlags) {
    exStyle |= FrameExStyle();
    if (showFlags & ShowFramed) {
        // WS_OVERLAPPEDWINDOW brings caption, sizing border and maximise box along, so the tests
        // below have to come after it to take away what this window does not want.
        style = (style & ~kFramedBits) | WS_OVERLAPPEDWINDOW;
        if (!HasBehaviour(WindowHasCaption))
            style &= ~static_cast<uint32_t>(WS_CAPTION);
        if (HasFrame(FrameResizable))
            style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
        else
            style &= ~static_cast<uint32_t>(WS_THICKFRAME | WS_MAXIMIZEBOX);
        // Comes last so that a layered window has no system caption even when WindowHasCaption is
        // set.
        if (HasFrame(FrameLayered))
            style &= ~static_cast<uint32_t>(WS_CAPTION);
    } else if (showFlags & ShowFullMonitor) {
        style = (style & ~kPopupClearedBits) | WS_POPUP;
    }
}

// Brings an existing window to the computed styles without moving or resizing it.
void UIWindowsRoot::ApplyStyles() {
    HWND window = hwnd;
    // Visibility and maximisation are the window's state, not a style choice: a restyle keeps them.
    const uint32_t state = static_cast<uint32_t>(GetWindowLongW(window, GWL_STYLE)) & (WS_VISIBLE | WS_MAXIMIZE);
    // Read before the extended style is overwritten below, while it still tells where the window
    // really is.
    const bool inTopmostBand = (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(style | state));
    SetWindowLongW(window, GWL_EXSTYLE, static_cast<LONG>(exStyle));
    // The system caches frame data, so a style changed with SetWindowLongW takes full effect only
    // after a SetWindowPos with SWP_FRAMECHANGED.
    UINT how = SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED;
    if (!HasBehaviour(WindowActivateOnShow))
        how |= SWP_NOACTIVATE;
    // Only a z-order change moves a window into the topmost band (SetWindowLongW cannot): a window
    // made before its first Show goes there now; one already there keeps its place in the band.
    HWND insertAfter = nullptr;
    if ((exStyle & WS_EX_TOPMOST) && !inTopmostBand)
        insertAfter = HWND_TOPMOST;
    else
        how |= SWP_NOZORDER;
    SetWindowPos(window, insertAfter, 0, 0, 0, 0, how);
}

// Hides on the GUI thread where there is one to pass the call to; otherwise HideHere runs directly
// on the calling thread.
int UIWindowsRoot::Hide() {
    // A root that never started has nothing to hide, and is not started for it.
    if (thread.HasThread() && RunOnGuiThread(this, this, &UIWindowsRoot::HideHere))
        return 0;
    HideHere();
    return 0;
}

// If the call cannot be queued, Show runs directly, and the caller may then wait for the window
// after all.
void UIWindowsRoot::ShowLater(ShowFlags showFlags) {
    if (!PostToGuiThread(this, this, &UIWindowsRoot::ShowHere, showFlags))
        Show(showFlags);
}

void UIWindowsRoot::HideLater() {
    if (!thread.HasThread())
        HideHere();
    else if (!PostToGuiThread(this, this, &UIWindowsRoot::HideHere))
        HideHere();
}

// The common end of Hide and HideLater. It may run off the GUI thread only for a root that has
// none, which the check enforces.
void UIWindowsRoot::HideHere() {
    TESSIVO_CHECK_THREAD(OnGuiThreadOrDetached());
    // The base hides first, so the messages that ShowWindow sends before it returns find that part
    // done.
    UIWindows::Hide();
    if (HWND window = hwnd)
        ShowWindow(window, SW_HIDE);
}

// Tests on the calling thread whether the order is already right, and only otherwise goes to the
// GUI thread to move the window.
bool UIWindowsRoot::PlaceBelow(UIWindowsRoot* other) {
    if (!hwnd)
        return false;
    // Already in place: asked without a call into the window's GUI thread, and without a move,
    // whose notice would start another round of stacking.
    if (HWND above = other ? static_cast<HWND>(other->hwnd) : nullptr) {
        HWND window = hwnd;
        // Reading another window's style sends it no message, so this test does not wait for
        // either GUI thread.
        if (window && WindowAboveOwnWindows(window) == above && (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) &&
            (GetWindowLongW(above, GWL_STYLE) & WS_VISIBLE))
            return true;
    }
    bool placed = false;
    if (CallOnGuiThread(this, this, &UIWindowsRoot::PlaceBelow, &placed, other))
        return placed;
    // Both handles and both visible bits are read anew, because either window may have been hidden
    // or destroyed before this call got its turn.
    HWND window = hwnd;
    HWND above = other ? static_cast<HWND>(other->hwnd) : nullptr;
    if (!window || !above || !(GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) ||
        !(GetWindowLongW(above, GWL_STYLE) & WS_VISIBLE))
        return false;
    // SetWindowPos puts a window behind the one given as its second argument, so passing `above`
    // places this one directly beneath it.
    SetWindowPos(window, above, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    return true;
}

// ---- Monitor and geometry ----

int UIWindowsRoot::SetMonitor(int which) {
    // The same selector returns at once, without measuring the monitor again.
    if (monitorSelector == which)
        return 0;
    // Measured before the lock is taken, so that painting is held up only for the assignments.
    ScreenInfo measured(which);
    bool unsetPosition;
    {
        ScopedLock lock(elementLock);
        unsetPosition = IsUnset(position);
        monitorSelector = which;
        screen = measured;
    }
    // Outside the lock: moving the window waits for the GUI thread, which draws under it.
    const Rect<int>& m = measured.bounds;
    // A placed window that does not cover a monitor is centred at its minimum size. A full-monitor
    // or unplaced one covers the new monitor if it is shown. A hidden full-monitor window that has
    // a place is centred, and a hidden one without a place is not moved at all.
    if (!unsetPosition && currentShowMode != ShowFullMonitor)
        CentreOnMonitorAtMinimumSize(m);
    else if (IsShown())
        SetRect({m.left, m.top}, {m.right - m.left + 1, m.bottom - m.top + 1}, false);
    else if (!unsetPosition)
        CentreOnMonitorAtMinimumSize(m);
    return 0;
}

void UIWindowsRoot::PlaceInsideWorkArea(const Rect<int>& wanted) {
    const Rect<int> work = MonitorAreaNearest(wanted).workArea;
    // Work area and extent are inclusive rectangles: 0 to 1279 gives room for 1280 pixels.
    const Vector2<int> room{work.right - work.left + 1, work.bottom - work.top + 1};
    // A minimum the window has set since the last lowering is its own.
    const Vector2<int> own = loweredMinimum_ && loweredMinimum_->lowered == minSize ? loweredMinimum_->own : minSize;
    // With a minimum of 1400 by 700 and room for 1280 by 680, the minimum becomes 1280 by 680.
    // This also keeps the lower bound of the clamps below from exceeding the upper one, which
    // std::clamp requires.
    minSize = {std::min(own.x, room.x), std::min(own.y, room.y)};
    if (minSize == own)
        loweredMinimum_.reset();
    else
        loweredMinimum_ = LoweredMinimum{own, minSize};
    const Vector2<int> extent{std::clamp(wanted.right - wanted.left + 1, minSize.x, room.x),
                              std::clamp(wanted.bottom - wanted.top + 1, minSize.y, room.y)};
    // The wanted corner is kept at first, then the rectangle is shifted as a whole: 1280 pixels
    // from x = 100 would end at 1379, so in a work area of 0 to 1279 they start at 0.
    Rect<int> placed = Inclusive(wanted.left, wanted.top, wanted.left + extent.x - 1, wanted.top + extent.y - 1);
    placed.MoveInside(work);
    SetRect({placed.left, placed.top}, extent, false);
}

void UIWindowsRoot::FitToMonitors() {
    // A window that was never placed has nothing to correct, and the sums below would start from
    // INT_MIN.
    if (IsUnset(position) || IsUnset(size))
        return;
    // `screen` is taken as it stands, so it has to describe the changed display before this runs.
    const Rect<int> m = screen.bounds;
    if (currentShowMode == ShowFullMonitor) {
        SetRect({m.left, m.top}, {m.right - m.left + 1, m.bottom - m.top + 1}, false);
        return;
    }
    // A Win32 RECT excludes its right and bottom edge, so there is no - 1 here, unlike in the
    // inclusive rectangle below.
    const RECT placed{position.x, position.y, position.x + size.x, position.y + size.y};
    // Overlapping a monitor by a single pixel is enough for the window to stay where it is.
    if (MonitorFromRect(&placed, MONITOR_DEFAULTTONULL) != nullptr)
        return;
    // Its monitor went away: back onto the root's own monitor, where the gaze can reach it.
    Rect<int> moved = Inclusive(position.x, position.y, position.x + size.x - 1, position.y + size.y - 1);
    moved.MoveInside(m);
    SetRect({moved.left, moved.top}, size, false);
}

void UIWindowsRoot::CentreOnMonitorAtMinimumSize(const Rect<int>& m) {
    // Half the monitor minus half the window: on a monitor from 0 to 1919 a minimum width of 800
    // puts the left edge at 960 - 400 = 560.
    Vector2<int> corner{m.left + (m.right - m.left + 1) / 2 - minSize.x / 2,
                        m.top + (m.bottom - m.top + 1) / 2 - minSize.y / 2};
    SetRect(corner, minSize, false);
}

int UIWindowsRoot::SetPosition(const Vector2<int>& pos, bool noParentLayout) {
    // The base sets the element's own values first; the window then follows `position` and `size`
    // as the base left them, not the arguments.
    UIWindows::SetPosition(pos, noParentLayout);
    if (HWND window = hwnd) {
        // Without a size only the corner is moved, since MoveWindow would need a real width and
        // height.
        if (IsUnset(size))
            SetWindowPos(window, nullptr, position.x, position.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        else
            MoveWindow(window, position.x, position.y, size.x, size.y, TRUE);
    }
    return 0;
}

int UIWindowsRoot::SetRect(const Vector2<int>& pos, const Vector2<int>& newSize, bool noParentLayout) {
    UIWindows::SetRect(pos, newSize, noParentLayout);
    HWND window = hwnd;
    if (!window)
        return 0;
    RECT now;
    // Compares with where the window really is, so a repeated request causes no move and no
    // repaint.
    bool same = GetWindowRect(window, &now) && now.left == position.x && now.top == position.y &&
                now.right - now.left == size.x && now.bottom - now.top == size.y;
    if (same)
        return 0;
    // An ordinary or hidden window is moved directly. A shown layered one is left to its next
    // picture update, which sets place and picture in one step.
    if (!HasFrame(FrameLayered) || !IsShown()) {
        MoveWindow(window, position.x, position.y, size.x, size.y, TRUE);
    } else {
        // The layered update places the window.
        Invalidate();
        // Sends the pending paint now, so the window is in its new place when SetRect returns.
        UpdateWindow(window);
        if (exStyle & WS_EX_WINDOWEDGE)
            SetWindowPos(window, HWND_TOP, position.x, position.y, size.x, size.y, SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    return 0;
}

int UIWindowsRoot::SetWindowSize(const Vector2<int>& newSize) {
    // Compares the size as asked for, before the minimum applies. At a minimum and current width
    // of 300, a request for 200 goes on, lays the tree out again at 300 and ends at the window
    // comparison below.
    if (newSize == size)
        return 0;
    size = {std::max(newSize.x, minSize.x), std::max(newSize.y, minSize.y)};
    Layout();
    if (parent)
        parent->Layout();
    Invalidate();
    HWND window = hwnd;
    RECT now;
    if (!window || !GetWindowRect(window, &now) || (now.right - now.left == size.x && now.bottom - now.top == size.y))
        return 0;
    // The window's own corner is kept while the element has no position. Both branches suppress
    // the redraw of the move; UpdateWindow below paints once for the Invalidate above.
    if (IsUnset(position))
        SetWindowPos(window, nullptr, 0, 0, size.x, size.y, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    else
        MoveWindow(window, position.x, position.y, size.x, size.y, FALSE);
    UpdateWindow(window);
    return 0;
}

// The insets add up: a maximised custom frame with glass starts 5 + 8 = 13 pixels further in than
// the base says, in both directions.
Vector2<int> UIWindowsRoot::GetClientOrigin() {
    Vector2<int> origin = UIWindows::GetClientOrigin();
    if (HasFrame(FrameCustom) && HasFrame(FrameGlass))
        origin = {origin.x + kGlassInset, origin.y + kGlassInset};
    if (IsMaximised())
        origin = {origin.x + kFrameBand, origin.y + kFrameBand};
    return origin;
}

Vector2<int> UIWindowsRoot::GetClientSize() {
    if (IsUnset(size))
        return {0, 0};
    Vector2<int> client;
    // AdjustWindowRect grows a client rectangle into a window rectangle. It is given the window
    // size here, and the growth is then subtracted: 800 grown to 816 means 16 pixels of frame, and
    // 2 * 800 - 816 = 784 is the client width.
    if (!HasFrame(FrameCustom)) {
        RECT frame{0, 0, size.x, size.y};
        AdjustWindowRect(&frame, style, FALSE);
        client = {static_cast<int>(2 * size.x - frame.right + frame.left),
                  static_cast<int>(2 * size.y - frame.bottom + frame.top)};
    } else {
        client = UIWindows::GetClientSize();
        if (HasBehaviour(WindowHasCaption) && HasFrame(FrameGlass) && GetWindowTitle().length != 0)
            client = {client.x - kGlassCaptionInset, client.y - kGlassCaptionInset};
    }
    // The band lies on both sides, so 16 pixels go from each dimension, while GetClientOrigin
    // moves by one band only.
    if (IsMaximised())
        client = {client.x - 2 * kFrameBand, client.y - 2 * kFrameBand};
    return client;
}

// ---- Custom frame ----

bool UIWindowsRoot::OnActivate(WPARAM, LPARAM, LRESULT*) {
    // Each path returns false, so DefWindowProcW still does the normal activation.
    if (!HasFrame(FrameCustom))
        return false;
    const double fy = RenderContext::GetDpiScale().y;
    // The top border is where the caption is drawn, so it is raised to the scaled caption height.
    // A wider border is left alone, and so is a window with an empty title.
    if (HasBehaviour(WindowHasCaption) && borderWidths.top < kCaptionHeight * fy && GetWindowTitle().length != 0) {
        Rect<int> widths = borderWidths;
        widths.top = RoundToInt(kCaptionHeight * fy);
        SetBorder(widths);
    }
    if (HasFrame(FrameGlass)) {
        if (auto extend = Dwm().extendFrameIntoClientArea) {
            // Margins of -1 are the DWM's form for extending the frame over the entire window.
            MARGINS wholeWindow{-1, -1, -1, -1};
            extend(hwnd, &wholeWindow);
        }
    }
    return false;
}

// With wParam TRUE, the first rectangle comes in as the proposed window and goes back as the
// client area; left unchanged, the client area fills the whole window.
bool UIWindowsRoot::OnNcCalcSize(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (!HasFrame(FrameCustom) || wParam != TRUE)
        return false;
    // A maximised window reaches past the monitor's edges by its sizing frame, so without this
    // inset the outer 8 pixels of the content would be cut off.
    if (IsMaximised()) {
        RECT& proposed = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0];
        InflateRect(&proposed, -kFrameBand, -kFrameBand);
        *result = WVR_REDRAW;
    } else {
        *result = 0;  // no non-client area
    }
    return true;
}

// Gives the toolkit-drawn frame its resize edges and drag area, by sorting the point into a grid
// of three rows and three columns.
bool UIWindowsRoot::OnNcHitTest(WPARAM, LPARAM lParam, LRESULT* result) {
    if (!HasFrame(FrameCustom))
        return false;
    // The macros keep the sign: on a monitor left of or above the primary one, screen coordinates
    // are negative.
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    RECT w{};
    GetWindowRect(hwnd, &w);
    RECT frame{0, 0, 0, 0};
    // Growing an empty rectangle moves its top up by the border's thickness, so the negated top is
    // that thickness. WS_CAPTION is left out so that the caption's height is not counted.
    AdjustWindowRectEx(&frame, WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, FALSE, 0);
    const int thickness = -frame.top;

    enum { First, Middle, Last };
    const int captionBand = borderWidths.top + (IsMaximised() ? kFrameBand : 0);
    int row = Middle;
    bool onTopEdge = false;
    // With the window's top at 100, a band of 31 and a thickness of 8, y = 105 is the resize edge,
    // y = 120 the caption and y = 131 already the client area.
    if (w.top <= y && y < w.top + captionBand) {
        row = First;
        onTopEdge = y < w.top + thickness;
    } else if (w.bottom - kFrameBand <= y && y < w.bottom) {
        row = Last;
    }
    int column = Middle;
    if (w.left <= x && x < w.left + kFrameBand)
        column = First;
    else if (w.right - kFrameBand <= x && x < w.right)
        column = Last;

    static const LRESULT kCodes[3][3] = {
        {HTTOPLEFT, HTCAPTION, HTTOPRIGHT}, {HTLEFT, HTCLIENT, HTRIGHT}, {HTBOTTOMLEFT, HTBOTTOM, HTBOTTOMRIGHT}};
    LRESULT code = kCodes[row][column];
    // The table gives HTCAPTION for the whole middle of the first row; only the thin strip at the
    // very top resizes instead.
    if (row == First && column == Middle && onTopEdge)
        code = HTTOP;
    if (code == HTCAPTION) {
        // A control in the caption takes the click; click-through elements let it through.
        Vector2<int> p{x - position.x, y - position.y};
        UIWindows* found = ChildAt(p, false);
        // Goes down one level at a time, making the point relative to each element passed. If
        // nothing but click-through elements lies there, the search ends in null and the spot
        // still drags the window.
        while (found && found->HasFlag(ElementClickThrough)) {
            p = {p.x - found->position.x, p.y - found->position.y};
            found = found->ChildAt(p, false);
        }
        if (found)
            code = HTCLIENT;
    }
    *result = code;
    return true;
}

void UIWindowsRoot::DrawBackground(RenderContext* context, const Rect<int>& rect) {
    Rect<int> r = rect;
    // Shifts the rectangle by the band without changing its size, matching the offset in
    // GetClientOrigin.
    if (IsMaximised())
        r = Inclusive(r.left + kFrameBand, r.top + kFrameBand, r.right + kFrameBand, r.bottom + kFrameBand);
    UIWindows::DrawBackground(context, r);
    // Drawn after the background, which would otherwise cover it.
    if (HasFrame(FrameCustom) && HasBehaviour(WindowHasCaption))
        DrawCaption(context, r);
}

void UIWindowsRoot::DrawCaption(RenderContext* context, const Rect<int>& r) {
    const int caption = borderWidths.top;
    const Vector2<double> dpi = RenderContext::GetDpiScale();
    // Without an icon the title starts 15 pixels from the left at factor 1: -1 + 16.
    int box = -1;
    if (image.width > 0 && image.height > 0) {
        // The icon's room grows with the icon, which DrawImage scales.
        const int iconExtent = std::max(RoundToInt(image.width * dpi.x), RoundToInt(image.height * dpi.y));
        // A 16 pixel icon in a caption of 25 gives max(16, 25) + 5 = 30, and the title then starts
        // at 30 + 16 = 46.
        box = std::max(iconExtent, caption) + 5;
        context->DrawImage(Inclusive(r.left + 5, r.top - 2, r.left + box, r.top + caption - 2), &image);
    }
    // The right end leaves 125 scaled units free for the caption buttons: a window 800 wide ends
    // its title at 675 at factor 1.
    Rect<int> title =
        Inclusive(r.left + box + RoundToInt(16 * dpi.x), r.top + RoundToInt(5 * dpi.y),
                  r.left + size.x - RoundToInt(kCaptionButtonsWidth * dpi.x), r.top + caption - RoundToInt(5 * dpi.y));
    context->DrawText(title, font, GetWindowTitle());
}

// ---- Rendering ----

void UIWindowsRoot::Render() {
    TESSIVO_CHECK_THREAD(OnGuiThreadOrDetached());
    HWND window = hwnd;
    // Shut-down: no picture is made any more, and no target for one.
    if (!window || DrawingEnded())
        return;
    Rect<int> r = Inclusive(0, 0, size.x - 1, size.y - 1);
    if (size.x < 1 || size.y < 1) {
        RECT client{};
        GetClientRect(window, &client);
        r = Inclusive(0, 0, client.right - 1, client.bottom - 1);
    }
    // Held until the picture is finished, so the draw methods below run with the tree, its
    // position and the kept picture under this lock.
    ScopedLock lock(elementLock);
    if (!renderContext)
        renderContext = std::make_unique<RenderContext>();
    // A client area of zero, as a minimised window has, gives a right edge of -1; there is nothing
    // to draw.
    if (r.right < r.left || r.bottom < r.top)
        return;
    if (HasFrame(FrameLayered)) {
        // The layered update passes a screen position on, so it needs real values before either
        // way of drawing starts.
        TakeUnsetPlacementFromWindow(window);
        if (std::optional<Rect<int>> content = GetLayeredContent()) {
            DrawLayeredContent(renderContext.get(), window, r, *content);
            return;
        }
    }
    DrawWhole(renderContext.get(), window, r);
}

void UIWindowsRoot::TakeUnsetPlacementFromWindow(HWND window) {
    // If one of the two is unset, both are taken from the window, so that they belong together.
    if (!IsUnset(position) && !IsUnset(size))
        return;
    RECT placed{};
    GetWindowRect(window, &placed);
    position = {static_cast<int>(placed.left), static_cast<int>(placed.top)};
    size = {static_cast<int>(placed.right - placed.left), static_cast<int>(placed.bottom - placed.top)};
}

std::optional<Rect<int>> UIWindowsRoot::GetLayeredContent() {
    return std::nullopt;
}

void UIWindowsRoot::DrawWhole(RenderContext* context, HWND window, const Rect<int>& r) {
    const Vector2<int> extent{r.right - r.left + 1, r.bottom - r.top + 1};
    const bool layered = HasFrame(FrameLayered);
    // The flag is taken before drawing starts: an Invalidate that arrives during the draw sets it
    // again, and that change is not lost.
    const bool stale = pictureStale_.exchange(false);
    if (layered && !stale && keptPicture_->Show(window, position, extent, currentOpacity))
        return;
    // Dropped before the early return below. The stale flag is already clear by then, so a picture
    // kept here could be shown by the next paint in place of the draw that failed.
    keptPicture_->Drop();
    if (context->GetSize() != extent)
        context->Resize(extent);
    if (!context->HasTarget()) {
        if (HasFrame(FrameLayered))
            context->CreateLayeredTarget();
        else
            context->CreateWindowTarget(window);
    } else {
        context->BeginDraw();
    }
    if (!context->IsDrawing())
        return;  // no target now; the next paint tries again
    context->Clear({0, 0, 0, 0});
    // A layered window is drawn at full opacity, and its own opacity is applied once, when the
    // picture is shown. Applied in both places, 128 would come out as about 64.
    context->opacity = HasFrame(FrameLayered) ? 255 : currentOpacity;
    DrawTree(context, r);
    DrawModalLayer(context, modalElement, r);
    // The element fading out is drawn last, so it lies over a new modal element that is already
    // appearing.
    DrawModalLayer(context, previousModalElement, r);
    if (HasFrame(FrameLayered)) {
        context->opacity = currentOpacity;
        // The picture's own size: a larger one would reach past the drawn surface, which the
        // system refuses.
        const bool shown = context->UpdateLayered(
            window, Inclusive(position.x, position.y, position.x + extent.x - 1, position.y + extent.y - 1));
        // Only while fading: the next paints are likely to change the alpha alone.
        if (shown && fadeTimer != 0)
            keptPicture_->Keep(context->LayeredPictureDC(), extent);
    }
    // Showing and keeping the picture both use it while the draw is open, so the draw ends after
    // them.
    context->EndDraw();
}

// The content is drawn with the tree moved so that its corner is the picture's origin, and shown
// through the content window; the root's own window shows nothing, made so once per placement.
void UIWindowsRoot::DrawLayeredContent(RenderContext* context, HWND window, const Rect<int>& r,
                                       const Rect<int>& content) {
    const Rect<int> placement =
        Inclusive(position.x, position.y, position.x + r.right - r.left, position.y + r.bottom - r.top);
    // The placement is remembered only when ShowNothing succeeded; after a failure the next paint
    // tries again.
    if (placement != transparentPlacement_ && ShowNothing(window, placement))
        transparentPlacement_ = placement;
    // The content is clipped to the window, so the picture is never larger than the window itself.
    const Rect<int> now = Intersection(content, r);
    // The content window is a window of its own: it shows only while its root does.
    if (IsNoArea(now) || !IsWindowVisible(window)) {
        contentWindow_->Hide();
        return;
    }
    // For content from (100, 50) to (299, 149) in a window 1920 wide, the tree's rectangle runs
    // from x = -100 to 1819, and the picture is only 200 by 100.
    const Rect<int> moved = Inclusive(r.left - now.left, r.top - now.top, r.right - now.left, r.bottom - now.top);
    const HDC picture = PaintLayeredContent(context, {now.right - now.left + 1, now.bottom - now.top + 1}, moved);
    if (!picture)
        return;  // no picture now; the next paint tries again
    // Turns the clipped content from client into screen coordinates, which the separate content
    // window needs.
    const Rect<int> onScreen =
        Inclusive(position.x + now.left, position.y + now.top, position.x + now.right, position.y + now.bottom);
    contentWindow_->Show(window, exStyle, picture, onScreen, currentOpacity);
}

HDC UIWindowsRoot::PaintLayeredContent(RenderContext* context, const Vector2<int>& extent, const Rect<int>& moved) {
    context->BeginPicture(extent);
    if (!context->IsDrawing())
        return nullptr;
    context->Clear({0, 0, 0, 0});
    // Full opacity here as well; the caller hands the window's opacity to the content window.
    context->opacity = 255;
    DrawTree(context, moved);
    DrawModalLayer(context, modalElement, moved);
    DrawModalLayer(context, previousModalElement, moved);
    // The picture is given out only after the draw has ended successfully. A failed draw returns
    // null, and the caller leaves the content window as it is.
    return context->EndDraw() ? context->PictureDC() : nullptr;
}

void UIWindowsRoot::ReleasePicture() {
    // The same lock that a paint holds, so no picture is released in the middle of a draw.
    ScopedLock lock(elementLock);
    if (renderContext)
        renderContext->ReleaseResources();
    keptPicture_->Drop();
    contentWindow_->Destroy();
    // Forgets the placement, so the next draw makes the root's own window transparent again.
    transparentPlacement_ = NoArea();
}

void UIWindowsRoot::DrawModalLayer(RenderContext* context, UIWindows* element, const Rect<int>& r) {
    if (!element)
        return;
    // The dimming follows the element's fade at half its opacity: 255 gives a black of alpha 127,
    // and 0 gives none.
    context->FillRect(r, {0, 0, 0, static_cast<uint8_t>(element->currentOpacity / 2)});
    // Counted from the corner of r and not from zero, so it also fits when the tree is moved for
    // layered content.
    const Rect<int> modalRect = Inclusive(r.left + element->position.x, r.top + element->position.y,
                                          r.left + element->position.x + element->size.x - 1,
                                          r.top + element->position.y + element->size.y - 1);
    const uint8_t saved = context->opacity;
    // The two opacities multiply: 204 with an element at 128 gives 204 * 128 / 255 = 102. The old
    // value is put back afterwards, so the next layer does not inherit this one's fade.
    context->opacity = static_cast<uint8_t>(saved * element->currentOpacity / 255);
    element->DrawTree(context, modalRect);
    context->opacity = saved;
}
