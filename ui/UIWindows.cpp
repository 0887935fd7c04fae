/*
 * Implements the element tree: an element owns its children, and parent pointers lead up to a root
 * that has the window, timers, focus and modal state. Changes of place, size or visibility can lay
 * out the parent and send Invalidate up the chain, while drawing and mouse points travel down,
 * with points made relative to each child. A fade runs on a root timer that moves currentOpacity
 * until FinishFade. Layout, drawing and list changes belong to the GUI thread once a window
 * exists; Show, Hide and FadeTo pass themselves over to it when called elsewhere.
 */
#include "ui/UIWindows.h"

#include <d2d1helper.h>

#include <algorithm>

#include "core/ThreadCheck.h"
#include "ui/GuiThreadCall.h"
#include "ui/Layout.h"
#include "ui/RenderContext.h"
#include "ui/UIWindowsRoot.h"

using layoutrules::Pixels;
using layoutrules::Stacked;

// Fired with true when a fade starts its timer and when FinishFade completes it, but not when
// StopFade cuts it short.
CallbackList WindowStateChangedEvent;

namespace {

// With a fadeStep of 15, a fade from 0 to 255 takes 17 ticks, about 340 ms.
constexpr int kFadeIntervalMs = 20;

// An element is not its own ancestor, so IsInModalScope is true for what lies inside the modal
// element and false for that element itself.
bool IsAncestorOf(const UIWindows* ancestor, const UIWindows* element) {
    for (const UIWindows* p = element->parent; p; p = p->parent)
        if (p == ancestor)
            return true;
    return false;
}

auto Holding(const UIWindows* element) {
    return [element](const std::unique_ptr<UIWindows>& owned) { return owned.get() == element; };
}

// The starting element is checked too, and a null start counts as visible, which is the case above
// a root.
bool ChainVisible(const UIWindows* from) {
    for (const UIWindows* p = from; p; p = p->parent)
        if (!p->IsShown())
            return false;
    return true;
}

}  // namespace

UIWindows::UIWindows() = default;

UIWindows::~UIWindows() {
    // Each child leaves the list before it is hidden but keeps its parent pointer, so its Hide can
    // still reach the root and lay out the children that remain. It is deleted at the end of the
    // pass, when its own DetachChild call finds nothing in the list.
    while (!children_.empty()) {
        std::unique_ptr<UIWindows> child = std::move(children_.back());
        children_.pop_back();
        child->Hide();
    }
    // In a base destructor GetRoot is this class's: the parent chain, null for a dying root.
    if (UIWindowsRoot* root = GetRoot())
        root->ForgetElement(this);
    // Deleted by itself (Destroy, a deferred deletion) while still in a list: the list lets go
    // without deleting a second time.
    if (parent)
        static_cast<void>(parent->DetachChild(this).release());
}

Vector2<int> UIWindows::GetClientOrigin() {
    return {borderWidths.left, borderWidths.top};
}

bool UIWindows::IsOwnRoot() {
    return GetRoot() == this;
}

// A tree without a root or a window is not bound to a thread yet, so it may be built anywhere;
// from the moment the window exists only its GUI thread passes.
bool UIWindows::OnGuiThreadOrDetached() {
    UIWindowsRoot* root = GetRoot();
    return !root || !root->hwnd || root->IsGuiThread();
}

UIWindowsRoot* UIWindows::GetRoot() {
    return parent ? parent->GetRoot() : nullptr;
}

// The element must have been made with new, and no pointer to it may be used afterwards. Its
// destructor takes it out of the parent's list.
void UIWindows::Destroy() {
    delete this;
}

int UIWindows::GetSize(int* w, int* h) {
    if (w)
        *w = size.x;
    if (h)
        *h = size.y;
    return 0;
}

Vector2<int> UIWindows::GetSize() {
    return size;
}

int UIWindows::SetPosition(const Vector2<int>& pos, bool noParentLayout) {
    if (pos == position)
        return 0;
    position = pos;
    Layout();
    // Moving something that cannot be seen needs neither a new parent layout nor a repaint; its
    // own children have been laid out above in either case.
    if (!noParentLayout && IsShown() && AreAncestorsVisible()) {
        if (parent)
            parent->Layout();
        Invalidate();
    }
    return 0;
}

Vector2<int> UIWindows::GetClientSize() {
    return {size.x - borderWidths.left - borderWidths.right, size.y - borderWidths.top - borderWidths.bottom};
}

int UIWindows::SetRect(const Vector2<int>& pos, const Vector2<int>& newSize, bool noParentLayout) {
    if (pos == position && newSize == size)
        return 0;
    position = pos;
    size = newSize;
    // The size is raised only after the comparison above: with a minimum of 50 by 20, a request
    // for 30 by 30 is stored as 50 by 30, and the same request made again does not return early.
    RestoreMinimumSize();
    Layout();
    if (parent && !noParentLayout)
        parent->Layout();
    Invalidate();
    return 0;
}

int UIWindows::SetSize(const Vector2<int>& newSize, bool noParentLayout) {
    return SetRect(position, newSize, noParentLayout);
}

int UIWindows::Show(ShowFlags showFlags) {
    UIWindowsRoot* root = GetRoot();
    if (!IsShown() && root) {
        int result = 0;
        // True means that the call has been carried out through the GUI thread, with its return
        // value in result; on that thread itself the code below runs.
        if (CallOnGuiThread(root, this, &UIWindows::Show, &result, showFlags))
            return result;
    }
    if (!IsShown()) {
        bool ownRoot = root == this;
        // A root gets this flag in OnShow instead, and loses it in OnHide.
        if (!ownRoot)
            flags |= ElementVisible;
        // FadeTo asks for a transparent start and lets the timer raise the opacity; a plain Show
        // appears at shownOpacity at once.
        SetCurrentOpacity((showFlags & ShowFromTransparent) ? 0 : shownOpacity);
        if (parent)
            parent->Layout();
        Invalidate();
        if (!ownRoot && root)
            OnShow();
    } else {
        // Showing what is already shown ends a running fade, so an element halfway through fading
        // out returns to its normal opacity.
        StopFade();
        SetCurrentOpacity(shownOpacity);
    }
    return 0;
}

int UIWindows::Hide() {
    if (!IsShown())
        return 0;
    int result = 0;
    if (CallOnGuiThread(GetRoot(), this, &UIWindows::Hide, &result))
        return result;
    Invalidate();  // while still visible, so the parent repaints where it was
    // Only the drawn opacity is cleared. shownOpacity stays, and the next Show comes back to it.
    currentOpacity = 0;
    if (!IsOwnRoot()) {
        flags &= ~ElementVisible;
        if (parent)
            parent->Layout();
        OnHide();
    }
    return 0;
}

int UIWindows::SetOpacity(uint8_t alpha) {
    if (alpha != shownOpacity) {
        // shownOpacity is the level Show restores, targetOpacity the level a fade ends at and
        // currentOpacity the level drawn now; setting the opacity directly brings all three
        // together.
        shownOpacity = alpha;
        targetOpacity = alpha;
        SetCurrentOpacity(alpha);
        Invalidate();
    }
    return 0;
}

int UIWindows::IsVisible(int* out) {
    if (out)
        *out = IsShown() ? 1 : 0;
    return 0;
}

bool UIWindows::Contains(const Vector2<int>& p) const {
    // The point is in the parent's coordinates and the far edges are excluded: at x 10 with width
    // 5, columns 10 to 14 belong to the element.
    return position.x <= p.x && p.x < position.x + size.x && position.y <= p.y && p.y < position.y + size.y;
}

// The first shown child that holds the point is taken and its later siblings are not tried. A
// recursive search goes down to the deepest such element and ends with this one when no child
// matches, so it never returns null.
UIWindows* UIWindows::ChildAt(const Vector2<int>& point, bool recursive) {
    for (UIWindows* child : Children()) {
        if (!child->IsShown() || !child->Contains(point))
            continue;
        if (!recursive)
            return child;
        return child->ChildAt({point.x - child->position.x, point.y - child->position.y}, true);
    }
    return recursive ? this : nullptr;
}

// Unlike ChildAt this follows every overlapping child. A recursive search adds an element after
// its descendants, so the deepest come first; out is added to, not cleared.
void UIWindows::ChildrenAt(const Vector2<int>& point, bool recursive, std::vector<UIWindows*>& out) {
    for (UIWindows* child : Children()) {
        if (!child->IsShown() || !child->Contains(point))
            continue;
        if (recursive)
            child->ChildrenAt({point.x - child->position.x, point.y - child->position.y}, true, out);
        else
            out.push_back(child);
    }
    if (recursive)
        out.push_back(this);
}

void UIWindows::DrawBackground(RenderContext* context, const Rect<int>& r) {
    if (currentOpacity == 0)
        return;
    const int w = size.x;
    const int h = size.y;
    const Rect<int>& b = borderWidths;
    bool noBorder = b.left == 0 && b.top == 0 && b.bottom == 0 && b.right == 0;
    // Without a visible border the background fills the whole rectangle, not just the part inside
    // the border widths.
    if (borderColor.a == 0 || noBorder) {
        if (backgroundColor.a != 0)
            context->FillRect(r, backgroundColor);
        return;
    }
    if (b.left != 0)
        context->FillRect(Inclusive(r.left, r.top, r.left + b.left - 1, r.top + h - 1), borderColor);
    if (b.top != 0)
        context->FillRect(Inclusive(r.left, r.top, r.left + w - 1, r.top + b.top - 1), borderColor);
    if (b.right != 0)
        context->FillRect(Inclusive(r.left + w - b.right, r.top, r.left + w - 1, r.top + h - 1), borderColor);
    if (b.bottom != 0)
        context->FillRect(Inclusive(r.left, r.top + h - b.bottom, r.left + w - 1, r.top + h - 1), borderColor);
    if (backgroundColor.a != 0)
        context->FillRect(Inclusive(r.left + b.left, r.top + b.top, r.left + w - b.right - 1, r.top + h - b.bottom - 1),
                          backgroundColor);
}

void UIWindows::Draw(RenderContext*, const Rect<int>&) {}

// Offers the event to the direct children under the point until one handles it. The default
// handlers call back into this method, so an event goes down the tree level by level, with the
// point made relative to each child.
int UIWindows::DispatchMouse(int (UIWindows::*slot)(const Vector2<int>&), const Vector2<int>& point) {
    std::vector<UIWindows*> under;
    ChildrenAt(point, false, under);
    for (UIWindows* child : under) {
        int result = (child->*slot)({point.x - child->position.x, point.y - child->position.y});
        if (result != EventNotHandled)
            return result;
    }
    return EventNotHandled;
}

int UIWindows::OnLButtonDown(const Vector2<int>& point) {
    return DispatchMouse(&UIWindows::OnLButtonDown, point);
}

int UIWindows::OnLButtonUp(const Vector2<int>& point) {
    return DispatchMouse(&UIWindows::OnLButtonUp, point);
}

int UIWindows::OnRButton(const Vector2<int>& point) {
    return DispatchMouse(&UIWindows::OnRButton, point);
}

int UIWindows::OnMouseExtra(const Vector2<int>& point) {
    return DispatchMouse(&UIWindows::OnMouseExtra, point);
}

int UIWindows::OnMouseMove(const Vector2<int>& point) {
    return DispatchMouse(&UIWindows::OnMouseMove, point);
}

int UIWindows::OnMouseLeave() {
    return EventNotHandled;
}

int UIWindows::OnCaptureLost() {
    return EventNotHandled;
}

int UIWindows::OnSetCursor(const Vector2<int>& point) {
    return DispatchMouse(&UIWindows::OnSetCursor, point);
}

// By index: a child's tick may change the list.
int UIWindows::GazeTick() {
    for (size_t i = 0; i < children_.size(); ++i)
        children_[i]->GazeTick();
    return 0;
}

int UIWindows::CancelDwell() {
    for (size_t i = 0; i < children_.size(); ++i)
        children_[i]->CancelDwell();
    return 0;
}

int UIWindows::OnKeyDown(int, bool) {
    return EventNotHandled;
}

int UIWindows::OnChar(wchar_t) {
    return EventNotHandled;
}

int UIWindows::OnKeyUp(int, bool) {
    return EventNotHandled;
}

int UIWindows::OnTimer(int timerId) {
    if (fadeTimer == 0 || timerId != fadeTimer)
        return EventNotHandled;
    const int d = fadeDelta;
    const int target = targetOpacity;
    const int current = currentOpacity;
    // The end is tested before the step is taken, because currentOpacity is unsigned: at 10 with a
    // delta of -15 the sum would wrap to 251. Rising to 255 by 15, the fade finishes on the tick
    // that finds 240.
    if ((d >= 1 && target - d <= current) || (d <= 0 && current <= target - d))
        FinishFade();
    else
        SetCurrentOpacity(static_cast<uint8_t>(current + d));
    // Stacked neighbours move with the fade.
    if (parent && ((layout.x.mode | layout.y.mode) & LayoutStack))
        parent->Layout();
    return 0;
}

int UIWindows::OnShow() {
    if (IsOwnRoot())
        flags |= ElementVisible;
    // Children are placed before they are told that they are shown. Hidden ones are left out and
    // hear of it from their own Show.
    Layout();
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i]->IsShown())
            children_[i]->OnShow();
    return 0;
}

int UIWindows::OnHide() {
    if (IsOwnRoot())
        flags &= ~ElementVisible;
    // Hidden children are told as well, so that timers, modal state and focus anywhere below this
    // element are given up.
    for (size_t i = 0; i < children_.size(); ++i)
        children_[i]->OnHide();
    UIWindowsRoot* root = GetRoot();
    if (!root)
        return 0;
    if (fadeTimer != 0)
        root->StopTimer(this, fadeTimer);
    fadeTimer = 0;
    if (root->modalElement == this || root->previousModalElement == this) {
        // A modal element belongs to the toolkit once shown: it goes when it has been hidden.
        root->EndModal(this);
        // Deletion is deferred because this method and its callers are still using the element.
        root->DestroyLater(this);
    }
    if (root->focusElement == this) {
        // The handler runs while focusElement still names this element, and the root forgets it
        // afterwards.
        OnKillFocus();
        root->focusElement = nullptr;
    }
    return 0;
}

int UIWindows::OnCommand(UIWindowsControl*, int) {
    return EventNotHandled;
}

int UIWindows::OnGazeCommand(UIWindowsControl* source, int commandId) {
    // A command given by gaze counts as an ordinary one unless a class handles it separately.
    return OnCommand(source, commandId);
}

int UIWindows::OnSetFocus() {
    return EventNotHandled;
}

int UIWindows::OnKillFocus() {
    return EventNotHandled;
}

int UIWindows::OnCut() {
    return EventNotHandled;
}

int UIWindows::OnCopy() {
    return EventNotHandled;
}

int UIWindows::OnPaste() {
    return EventNotHandled;
}

// The request climbs from parent to parent and is dropped at the first hidden element, since
// nothing beneath that one is on the screen.
void UIWindows::Invalidate() {
    if (parent && IsShown())
        parent->Invalidate();
}

bool UIWindows::IsInModalScope() {
    UIWindowsRoot* root = GetRoot();
    if (!root)
        return true;
    // What lies inside the previous modal element is blocked first, whether or not another modal
    // element is set. With none set, everything else is in scope, as is an element without a root.
    if (root->previousModalElement && IsAncestorOf(root->previousModalElement, this))
        return false;
    if (!root->modalElement)
        return true;
    return IsAncestorOf(root->modalElement, this);
}

void UIWindows::Layout() {
    TESSIVO_CHECK_THREAD(OnGuiThreadOrDetached());
    LayoutChildren(*this, RenderContext::GetDpiScale());
}

void UIWindows::SetLocked(bool value) {
    if (value == locked)
        return;
    locked = value;
    for (size_t i = 0; i < children_.size(); ++i)
        children_[i]->SetLocked(value);
}

void UIWindows::SetCurrentOpacity(uint8_t alpha) {
    if (alpha == currentOpacity)
        return;
    currentOpacity = alpha;
    Invalidate();
}

// Takes ownership. DrawTree paints in list order, so a new child appears over the earlier ones. A
// hidden element skips the layout here because OnShow does it later.
void UIWindows::AppendChild(std::unique_ptr<UIWindows> child) {
    TESSIVO_CHECK_THREAD(OnGuiThreadOrDetached());
    if (!child)
        return;
    child->parent = this;
    children_.push_back(std::move(child));
    if (IsShown())
        Layout();
}

// Ownership passes to the caller; dropping the returned pointer deletes the child.
std::unique_ptr<UIWindows> UIWindows::RemoveChild(UIWindows* child) {
    return DetachChild(child);
}

bool UIWindows::HasChild(const UIWindows* child) const {
    return std::ranges::find_if(children_, Holding(child)) != children_.end();
}

std::unique_ptr<UIWindows> UIWindows::DetachChild(UIWindows* child) {
    TESSIVO_CHECK_THREAD(OnGuiThreadOrDetached());
    std::unique_ptr<UIWindows> detached;
    auto found = std::ranges::find_if(children_, Holding(child));
    if (found != children_.end()) {
        detached = std::move(*found);
        children_.erase(found);
    }
    // The link is cleared even when the list no longer holds the child, as for one the destructor
    // has already taken out. The child is read here, so it must still be alive.
    if (child && child->parent == this)
        child->parent = nullptr;
    return detached;
}

void UIWindows::CenterAt(const Vector2<int>& point) {
    // Without a size there is no middle to work out, so the point becomes the position. An element
    // of 100 by 40 centred at (200, 100) goes to (150, 80).
    if (size.x == kUnset && size.y == kUnset)
        SetPosition(point, false);
    else
        SetPosition({point.x - size.x / 2, point.y - size.y / 2}, false);
}

Rect<int> UIWindows::GetRect() {
    // An element that has no size yet yields the single pixel at its position. Otherwise the last
    // column is included: x 10 and width 100 give 10 to 109.
    if (size.x == kUnset || size.y == kUnset)
        return Inclusive(position.x, position.y, position.x, position.y);
    return Inclusive(position.x, position.y, position.x + size.x - 1, position.y + size.y - 1);
}

Vector2<int> UIWindows::GetPositionInRoot() {
    Vector2<int> inRoot = position;
    // The sum stops below the root, whose position is on the screen and would shift the result.
    if (parent && !dynamic_cast<UIWindowsRoot*>(parent)) {
        Vector2<int> above = parent->GetPositionInRoot();
        inRoot = {inRoot.x + above.x, inRoot.y + above.y};
    }
    return inRoot;
}

Vector2<int> UIWindows::GetScreenPosition() {
    UIWindowsRoot* root = GetRoot();
    if (root == this)
        return position;  // a root keeps its screen position
    Vector2<int> inRoot = GetPositionInRoot();
    POINT p{inRoot.x, inRoot.y};
    // Without a window there is nothing to convert by, and the position within the root is
    // returned as it is.
    if (root && root->hwnd)
        ClientToScreen(root->hwnd, &p);
    return {static_cast<int>(p.x), static_cast<int>(p.y)};
}

Rect<int> UIWindows::GetScreenRect() {
    Vector2<int> p = GetScreenPosition();
    if (size.x == kUnset || size.y == kUnset)
        return Inclusive(p.x, p.y, p.x, p.y);
    return Inclusive(p.x, p.y, p.x + size.x - 1, p.y + size.y - 1);
}

void UIWindows::RestoreMinimumSize() {
    size.x = std::max(size.x, minSize.x);
    size.y = std::max(size.y, minSize.y);
}

void UIWindows::SetMinSize(const Vector2<int>& newMinSize) {
    if (newMinSize == minSize)
        return;
    minSize = newMinSize;
    // Only growth happens here: lowering the minimum leaves the present size alone.
    if (size.x < minSize.x || size.y < minSize.y)
        SetSize({std::max(size.x, minSize.x), std::max(size.y, minSize.y)}, false);
}

void UIWindows::SetBorder(const Rect<int>& widths) {
    if (widths == borderWidths)
        return;
    borderWidths = widths;
    Layout();
    Invalidate();
}

void UIWindows::SetBackgroundColor(const Color32i& color) {
    if (color == backgroundColor)
        return;
    backgroundColor = color;
    Invalidate();
}

int UIWindows::FadeIn() {
    // A target of 0 would make FadeTo fade out, so an element whose normal opacity is 0 comes up
    // in full.
    if (shownOpacity == 0)
        shownOpacity = 255;
    return FadeTo(shownOpacity);
}

// The parent itself is not checked, only what is above it; AreAncestorsVisible includes the
// parent.
bool UIWindows::IsVisibleAboveParent() const {
    return !parent || ChainVisible(parent->parent);
}

void UIWindows::ApplyOpacityNow(uint8_t alpha) {
    // The opacity is set before Show, which brings a hidden element up at shownOpacity.
    SetOpacity(alpha);
    if (alpha > 0)
        Show(ShowDefaultMode);
    else
        Hide();
}

void UIWindows::StartFadeTimer() {
    // A fade that changes course keeps its timer: the caller has altered delta and target, and the
    // next tick follows them.
    if (fadeTimer != 0)
        return;
    if (UIWindowsRoot* root = GetRoot())
        fadeTimer = root->StartTimer(this, kFadeIntervalMs);
    WindowStateChangedEvent.Fire(true);
}

int UIWindows::FadeTo(uint8_t alpha) {
    UIWindowsRoot* root = GetRoot();
    if (alpha == 0 && !IsShown())
        return FadeOutHidden(root);
    const bool visible = IsShown();
    // Covers an element without a root and a hidden one that has no parent or lies under something
    // hidden. It takes the opacity at once, except that a root, or an element whose root is shown,
    // only has it stored and goes on to the checks below.
    if (!root || (!visible && (!parent || !IsVisibleAboveParent()))) {
        if (root == this || (root && root->IsShown())) {
            SetOpacity(alpha);
            if (alpha == 0) {
                Hide();
                return 0;
            }
        } else {
            ApplyOpacityNow(alpha);
            return 0;
        }
    }

    int result = 0;
    // From another thread the whole of FadeTo runs again on the GUI thread, so its decisions are
    // made there afresh.
    if (CallOnGuiThread(root, this, &UIWindows::FadeTo, &result, alpha))
        return result;

    if (!IsVisibleAboveParent()) {
        ApplyOpacityNow(alpha);
        return 0;
    }
    // A step above 127 would wrap to the opposite sign in the signed delta.
    const int8_t step = static_cast<int8_t>(std::min<int>(fadeStep, 127));
    if ((!visible || currentOpacity < alpha) && alpha > 0) {
        if (!visible) {
            // The root is rendered while the element is still hidden and transparent, so that it
            // does not flash up at its old opacity when shown.
            SetOpacity(0);
            root->Render();
            Show(ShowDefaultMode | ShowFromTransparent);
        }
        fadeDelta = step;
        targetOpacity = alpha;
        // SetOpacity(0) above has cleared this for a hidden element; left at 0, a later Show would
        // bring it up invisible.
        shownOpacity = alpha;
        StartFadeTimer();
    } else if (alpha < currentOpacity || (fadeTimer != 0 && alpha < targetOpacity)) {
        // Also a fade in that has not raised the opacity yet: a hide asked at its first instant
        // (a suspend right after a window opened) must not let it come up in full.
        targetOpacity = alpha;
        // shownOpacity is left alone when fading down, so that a later Show or FadeIn returns to
        // the former level.
        fadeDelta = static_cast<int8_t>(-step);
        StartFadeTimer();
    }
    return 0;
}

// Fading out what is not shown changes nothing. Taking 0 as the opacity to show with would make
// the next Show bring it up invisible, and a root click-through, while it counts as shown. A root
// is judged on its GUI thread, after the calls queued there before this one (a show among them),
// as its hide always was; an element is not waited for, as it never was.
int UIWindows::FadeOutHidden(UIWindowsRoot* root) {
    if (root != this || !root->thread.HasThread())
        return 0;
    int result = 0;
    if (CallOnGuiThread(root, this, &UIWindows::FadeTo, &result, static_cast<uint8_t>(0)))
        return result;
    // The root may have been shown by a call queued earlier. FadeTo then finds it visible and
    // starts a normal fade instead of coming back here.
    return IsShown() ? FadeTo(0) : 0;
}

void UIWindows::FinishFade() {
    if (fadeTimer == 0)
        return;
    if (RunOnGuiThread(GetRoot(), this, &UIWindows::FinishFade))
        return;
    SetCurrentOpacity(targetOpacity);
    if (UIWindowsRoot* root = GetRoot())
        root->StopTimer(this, fadeTimer);
    // Cleared before Hide so that OnHide does not stop the same timer again.
    fadeTimer = 0;
    if (currentOpacity == 0)
        Hide();
    WindowStateChangedEvent.Fire(true);
}

// The opacity stays wherever the fade had brought it; Show sets it to shownOpacity right after
// calling this.
void UIWindows::StopFade() {
    if (fadeTimer == 0)
        return;
    if (RunOnGuiThread(GetRoot(), this, &UIWindows::StopFade))
        return;
    if (UIWindowsRoot* root = GetRoot())
        root->StopTimer(this, fadeTimer);
    fadeTimer = 0;
}

bool UIWindows::IsFadingOut() const {
    return fadeTimer != 0 && currentOpacity > 0 && targetOpacity == 0;
}

bool UIWindows::AreAncestorsVisible() const {
    return ChainVisible(parent);
}

void UIWindows::ArrangeChildrenInRow() {
    for (UIWindows* child : Children()) {
        // Each child's earlier layout settings are replaced as a whole, not merged with the new
        // ones.
        child->layout = LayoutSpec();
        child->layout.x.mode = LayoutSpread;
        child->layout.y = Pixels(5);
        child->layout.bottom = Pixels(5);
        child->layout.width = Stacked(5);
    }
    Layout();
}

void UIWindows::ArrangeChildrenInColumn() {
    for (UIWindows* child : Children()) {
        child->layout = LayoutSpec();
        child->layout.x = Pixels(0);
        child->layout.right = Pixels(0);
        child->layout.y.mode = LayoutSpread;
        child->layout.height = Stacked(10);
    }
    Layout();
}

void UIWindows::DrawTree(RenderContext* context, const Rect<int>& rect) {
    TESSIVO_CHECK_THREAD(OnGuiThreadOrDetached());
    DrawBackground(context, rect);
    if (!HasFlag(ElementContentOverChildren))
        Draw(context, rect);
    // Children are painted in list order, later ones over earlier ones. One with no width or
    // height is skipped, as an inclusive rectangle cannot describe it.
    for (size_t i = 0; i < children_.size(); ++i) {
        UIWindows* child = children_[i].get();
        if (!child->IsShown() || child->size.x <= 0 || child->size.y <= 0)
            continue;
        int slide = 0;
        const int opacity = child->currentOpacity;
        if (opacity != 0 && opacity != 255 && child->fadeDelta != 0 && child->slideDistance != 0) {
            // The offset shrinks as the opacity grows: with a distance of 40 and opacity 51 it is
            // 204 * 40 / 255 = 32. With a positive distance a child fading in arrives from the
            // right, and one fading out leaves to the left.
            slide = (255 - opacity) * child->slideDistance / 255;
            if (child->fadeDelta < 0)
                slide = -slide;
        }
        Rect<int> shifted = rect;
        shifted.left += slide;
        shifted.right += slide;
        DrawChild(child, context, shifted);
    }
    if (HasFlag(ElementContentOverChildren))
        Draw(context, rect);
}

void UIWindows::DrawChild(UIWindows* child, RenderContext* context, const Rect<int>& parentRect) {
    const int left = parentRect.left + child->position.x;
    const int top = parentRect.top + child->position.y;
    const Rect<int> childRect = Inclusive(left, top, left + child->size.x - 1, top + child->size.y - 1);

    const uint8_t saved = context->opacity;
    // Opacities multiply down the tree: 128 under 128 gives 64. The saved value is put back at the
    // end so that the next sibling starts from the parent's level.
    context->opacity = static_cast<uint8_t>(child->currentOpacity * saved / 255);
    // A child never draws outside its parent; the clip slides with a sliding child.
    ID2D1RenderTarget* target = context->IsDrawing() ? context->GetRenderTarget() : nullptr;
    // The parent's rectangle includes its last column and row, so 0.9999 extends the clip across
    // that pixel. Direct2D requires each pushed clip to be popped before the draw ends, which is
    // why the same target pointer is used for both calls.
    if (target)
        target->PushAxisAlignedClip(D2D1::RectF(static_cast<float>(parentRect.left), static_cast<float>(parentRect.top),
                                                parentRect.right + 0.9999f, parentRect.bottom + 0.9999f),
                                    D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    child->DrawTree(context, childRect);
    if (target)
        target->PopAxisAlignedClip();
    context->opacity = saved;
}
