// The toolkit's element tree. Every visible thing (labels, buttons, panels, whole windows) is a
// `UIWindows`: an element with a position relative to its parent, a size, a declarative
// `LayoutSpec` that its parent's `Layout` evaluates, an opacity that fades on root timers, and an
// ordered list of children that it owns (the first child is drawn first, lowest). The top of a
// tree is a `UIWindowsRoot` (ui/UIWindowsRoot.h), which owns a Win32 window and a GUI thread.
//
// Ownership: children go in through `AddChild` (a unique_ptr) and come out through `RemoveChild`
// (a unique_ptr again); everything else sees them as plain pointers. An element that is deleted
// by itself (`Destroy`, a root's deferred deletion) leaves its parent's list on the way out. A pass
// whose callees may add or remove children (ticks, show, hide, drawing) walks them by index.
//
// Thread affinity: a tree belongs to its root's GUI thread. `Show`, `Hide`, `FadeTo`, `FinishFade`
// and `StopFade` may be called from any thread; off the GUI thread they are carried there and
// waited for (starting the root's thread and window first when the root has none). Everything else
// runs on the GUI thread, or before the element is attached to a root.
//
// The virtual operations below are in a fixed order; controls and windows override some of them.
// Input and command slots return `EventNotHandled` when they did not take the event, anything else
// (as a rule 0) when they did.
#pragma once

#include <windows.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <ranges>
#include <vector>

#include "core/CallbackList.h"
#include "core/Color.h"
#include "core/CriticalSection.h"
#include "core/Rect.h"
#include "core/Vector.h"
#include "ui/Image.h"
#include "ui/Palette.h"

class RenderContext;
class UIWindowsControl;
class UIWindowsRoot;

// Bits of `LayoutRule::mode`; which bits a rule reads depends on the rule (ui/Layout.h).
using LayoutMode = uint8_t;
constexpr LayoutMode LayoutPixels = 0x01;          // pixels x DPI factor
constexpr LayoutMode LayoutPercent = 0x02;         // percent of the parent's client extent
constexpr LayoutMode LayoutPercentCentred = 0x04;  // the same minus half the element's size (x and y)
constexpr LayoutMode LayoutKeepAspect = 0x08;      // width and height both: keep `LayoutSpec::aspect`
constexpr LayoutMode LayoutSpread = 0x10;          // spread evenly among the siblings (x and y)
constexpr LayoutMode LayoutStack = 0x20;           // stack along the parent edge; sizes share equally

struct LayoutRule {
    LayoutMode mode = 0;
    float percent = 0.0f;
    int32_t pixels = 0;  // device-independent: the layout multiplies them by the DPI factor
};

struct LayoutSpec {
    LayoutRule x;
    LayoutRule y;
    LayoutRule right;
    LayoutRule bottom;
    LayoutRule width;
    LayoutRule height;
    float aspect = 0.0f;  // width / height, for LayoutKeepAspect
};

static_assert(sizeof(LayoutRule) == 12 && offsetof(LayoutRule, percent) == 4 && offsetof(LayoutRule, pixels) == 8);

// The rules the windows' builders write most.
namespace layoutrules {
constexpr LayoutRule Pixels(int pixels) {
    return {LayoutPixels, 0.0f, pixels};
}
constexpr LayoutRule Percent(float percent) {
    return {LayoutPercent, percent, 0};
}
constexpr LayoutRule PercentCentred(float percent) {
    return {LayoutPercentCentred, percent, 0};
}
// Stacked after the previous sibling with a gap of pixels.
constexpr LayoutRule Stacked(int gap) {
    return {LayoutStack, 0.0f, gap};
}
}  // namespace layoutrules
static_assert(sizeof(LayoutSpec) == 6 * 12 + 4 && offsetof(LayoutSpec, aspect) == 72);

// The argument of `Show`. Plain elements use only ShowFromTransparent; roots use all four.
using ShowFlags = int32_t;
constexpr ShowFlags ShowDefaultMode = 0x01;      // a root's `defaultShowMode`
constexpr ShowFlags ShowFramed = 0x02;           // an overlapped window
constexpr ShowFlags ShowFullMonitor = 0x04;      // a popup covering its monitor
constexpr ShowFlags ShowFromTransparent = 0x20;  // start at opacity 0 (a fade in follows)

// Bits of `UIWindows::flags`.
constexpr uint8_t ElementVisible = 0x01;
constexpr uint8_t ElementContentOverChildren = 0x02;  // own Draw after the children
constexpr uint8_t ElementClickThrough = 0x04;         // a root: WS_EX_TRANSPARENT; in a caption: lets it through

constexpr int EventNotHandled = -6;

// Fired (asynchronously) when an element starts or finishes a fade and when a root window moves.
extern CallbackList WindowStateChangedEvent;

class UIWindows {
public:
    UIWindows();
    UIWindows(const UIWindows&) = delete;
    UIWindows& operator=(const UIWindows&) = delete;

    // Hides and deletes the children (last first) and leaves the parent.
    virtual ~UIWindows();
    virtual Vector2<int> GetClientOrigin();
    virtual UIWindowsRoot* GetRoot();
    virtual void Destroy();
    virtual int GetSize(int* w, int* h);
    virtual Vector2<int> GetSize();
    virtual int SetPosition(const Vector2<int>& pos, bool noParentLayout);
    virtual Vector2<int> GetClientSize();
    virtual int SetRect(const Vector2<int>& pos, const Vector2<int>& newSize, bool noParentLayout);
    virtual int SetSize(const Vector2<int>& newSize, bool noParentLayout);
    virtual int Show(ShowFlags showFlags);
    virtual int Hide();
    virtual int SetOpacity(uint8_t alpha);
    virtual int IsVisible(int* out);
    // The first visible child under point (in this element's coordinates); recursive: the deepest
    // element there, this element when no child contains the point.
    virtual UIWindows* ChildAt(const Vector2<int>& point, bool recursive);
    // Every visible child under point; recursive: every element there, descendants before their
    // ancestors, this element last.
    virtual void ChildrenAt(const Vector2<int>& point, bool recursive, std::vector<UIWindows*>& out);
    virtual void DrawBackground(RenderContext* context, const Rect<int>& rect);
    virtual void Draw(RenderContext* context, const Rect<int>& rect);
    virtual int OnLButtonDown(const Vector2<int>& point);
    virtual int OnLButtonUp(const Vector2<int>& point);
    virtual int OnRButton(const Vector2<int>& point);  // press and release alike
    virtual int OnMouseExtra(const Vector2<int>& point);
    virtual int OnMouseMove(const Vector2<int>& point);
    virtual int OnMouseLeave();
    // The mouse capture this element held was taken away (another window, a menu, a dialog): a
    // press it was tracking is over without a release.
    virtual int OnCaptureLost();
    virtual int OnSetCursor(const Vector2<int>& point);
    virtual int GazeTick();
    virtual int CancelDwell();
    virtual int OnKeyDown(int virtualKey, bool systemKey);
    virtual int OnChar(wchar_t ch);
    virtual int OnKeyUp(int virtualKey, bool systemKey);
    virtual int OnTimer(int timerId);
    virtual int OnShow();
    virtual int OnHide();
    virtual int OnCommand(UIWindowsControl* source, int commandId);
    virtual int OnGazeCommand(UIWindowsControl* source, int commandId);
    virtual int OnSetFocus();
    virtual int OnKillFocus();
    virtual int OnCut();
    virtual int OnCopy();
    virtual int OnPaste();
    virtual void Invalidate();
    virtual bool IsInModalScope();
    // Places the visible children by their layout specifications (ui/Layout.h).
    virtual void Layout();
    virtual void SetLocked(bool value);
    virtual void SetCurrentOpacity(uint8_t alpha);

    // Takes ownership of child and appends it (drawn last, on top); returns it, now owned by the
    // tree (null when child is null).
    template <typename T>
    T* AddChild(std::unique_ptr<T> child) {
        T* added = child.get();
        AppendChild(std::move(child));
        return added;
    }
    // Gives child back to the caller; no layout. Null when child is not a child of this element.
    std::unique_ptr<UIWindows> RemoveChild(UIWindows* child);
    // The children in draw order (first lowest), as pointers the tree keeps owning. The view must
    // not outlive a change of the list: a loop whose body may add or remove children uses
    // ChildCount and Child instead.
    auto Children() const {
        return children_ | std::views::transform([](const std::unique_ptr<UIWindows>& child) { return child.get(); });
    }
    size_t ChildCount() const { return children_.size(); }
    // Null when index is past the last child.
    UIWindows* Child(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
    bool HasChild(const UIWindows* child) const;
    void CenterAt(const Vector2<int>& point);
    // Inclusive, relative to the parent.
    Rect<int> GetRect();
    Vector2<int> GetPositionInRoot();
    Vector2<int> GetScreenPosition();
    Rect<int> GetScreenRect();
    void SetMinSize(const Vector2<int>& newMinSize);
    void SetBorder(const Rect<int>& widths);
    void SetBackgroundColor(const Color32i& color);

    int FadeIn();
    // Fading out an element that is not shown changes nothing (its shown opacity included).
    int FadeTo(uint8_t alpha);
    void FinishFade();
    void StopFade();
    bool IsFadingOut() const;
    bool AreAncestorsVisible() const;

    void ArrangeChildrenInRow();
    void ArrangeChildrenInColumn();

    void DrawTree(RenderContext* context, const Rect<int>& rect);
    void DrawChild(UIWindows* child, RenderContext* context, const Rect<int>& parentRect);

    // Depth-first, pre-order: the first descendant of class T with that command id, or null.
    template <typename T>
    T* FindChild(int commandId);

    bool HasFlag(uint8_t bit) const { return (flags & bit) != 0; }
    bool IsShown() const { return HasFlag(ElementVisible); }

    LayoutSpec layout;
    Vector2<int> position;  // relative to the parent's top-left corner (border included)
    Vector2<int> size;
    Vector2<int> minSize;
    int8_t slideDistance = 15;  // pixels of horizontal slide while fading; negative slides the other way
    uint8_t fadeStep = 50;      // opacity change per fade tick
    UIWindows* parent = nullptr;
    uint8_t flags = 0;
    bool locked = false;
    uint8_t shownOpacity = 255;
    uint8_t currentOpacity = 0;
    uint8_t targetOpacity = 255;
    Color32i backgroundColor{0, 0, 0, 0};
    Color32i borderColor = palette::kAccent.WithAlpha(0);
    Color32i highlightColor = palette::kAccent;
    Rect<int> borderWidths;
    ShowFlags defaultShowMode = ShowFramed;
    Image image;
    // Guards what an element draws with: taken by the render pass and by code that replaces drawn objects.
    CriticalSection elementLock;
    int32_t fadeTimer = 0;
    int8_t fadeDelta = 0;

protected:
    // A size component equal to this means "not set" (roots start so).
    static constexpr int kUnset = INT_MIN;

    bool IsOwnRoot();
    // For debug checks: true on the root's GUI thread, and while the tree has no window to belong to.
    bool OnGuiThreadOrDetached();

private:
    void AppendChild(std::unique_ptr<UIWindows> child);
    // Takes child out of the list and clears its parent; null when it was not there.
    std::unique_ptr<UIWindows> DetachChild(UIWindows* child);
    // Shows or hides at once, without a fade.
    void ApplyOpacityNow(uint8_t alpha);
    int FadeOutHidden(UIWindowsRoot* root);
    void StartFadeTimer();
    void RestoreMinimumSize();
    bool IsVisibleAboveParent() const;
    int DispatchMouse(int (UIWindows::*slot)(const Vector2<int>&), const Vector2<int>& point);
    bool Contains(const Vector2<int>& point) const;

    std::vector<std::unique_ptr<UIWindows>> children_;
};

// The command id lives in the control classes; FindChild is instantiated only with them.
template <typename T>
T* UIWindows::FindChild(int commandId) {
    for (UIWindows* child : Children()) {
        if (T* match = dynamic_cast<T*>(child); match && match->commandId == commandId)
            return match;
        if (T* found = child->FindChild<T>(commandId))
            return found;
    }
    return nullptr;
}
