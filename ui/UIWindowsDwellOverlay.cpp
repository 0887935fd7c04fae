#include "ui/UIWindowsDwellOverlay.h"

#include "core/Callback.h"
#include "core/Log.h"
#include "ui/PixelArea.h"
#include "ui/GuiThreadCall.h"
#include "ui/UiClock.h"

UIWindowsDwellOverlay::UIWindowsDwellOverlay() {
    windowClass.lpszClassName = L"UIWindowsDwellOverlay";
    frameFlags = static_cast<uint8_t>((frameFlags & ~FrameCustom) | FrameTopmostTool | FrameCloseHides | FrameLayered);
    // Invisible and click-through, it shows at start-up and at every resume: it must never take
    // the keyboard from the user's program.
    behaviourFlags &= static_cast<uint8_t>(~WindowActivateOnShow);
    exStyle |= WS_EX_NOACTIVATE;
    backgroundColor.a = 0;
    defaultShowMode = ShowFullMonitor;
    fadeStep = 20;
    flags |= ElementClickThrough;
    icon = AddChild(std::make_unique<UIWindowsDwellIcon>());
}

UIWindowsDwellOverlay::~UIWindowsDwellOverlay() {
    Close();  // no message may reach the overrides while the overlay is taken apart
    ForgetInstance(this);
}

StringW UIWindowsDwellOverlay::GetWindowTitle() {
    return StringW(L"Tessivo Dwell overlay window");
}

// Covers the desktop until the first Show moves it onto its monitor. Unlike the other windows it
// does not take the tracker manager's tick: it has no controls to activate.
void UIWindowsDwellOverlay::OnCreate() {
    RECT desktop{};
    if (!GetClientRect(GetDesktopWindow(), &desktop)) {
        LogWin32Failure(L"Dwell overlay", L"GetClientRect", GetLastError());
        return;
    }
    SetRect({static_cast<int>(desktop.left), static_cast<int>(desktop.top)},
            {static_cast<int>(desktop.right - desktop.left), static_cast<int>(desktop.bottom - desktop.top)}, true);
}

std::optional<Rect<int>> UIWindowsDwellOverlay::GetLayeredContent() {
    if (!icon || !icon->IsShown() || icon->size.x <= 0 || icon->size.y <= 0)
        return NoArea();
    return icon->GetRect().Grow({1, 1, 1, 1});  // the circle's smoothed edge
}

HDC UIWindowsDwellOverlay::PaintLayeredContent(RenderContext*, const Vector2<int>& extent, const Rect<int>& moved) {
    if (!picture_.Begin(extent))
        return nullptr;
    if (icon && icon->IsShown()) {
        const int left = moved.left + icon->position.x;
        const int top = moved.top + icon->position.y;
        icon->PaintInto(picture_, Inclusive(left, top, left + icon->size.x - 1, top + icon->size.y - 1),
                        icon->currentOpacity);
    }
    return picture_.DC();
}

void UIWindowsDwellOverlay::NoteCall(const Vector2<int>& point, void* requester, bool move) {
    ScopedLock lock(lastCallLock_);
    lastCall_ = {point.x, point.y, requester, move};
}

bool UIWindowsDwellOverlay::MayChange(void* requester) const {
    void* holder = owner.load();
    return requester == nullptr || holder == nullptr || holder == requester;
}

void UIWindowsDwellOverlay::ShowOverlayIfHidden() {
    if (!IsShown() && !heldHidden_.load())
        Show(ShowDefaultMode);
}

void UIWindowsDwellOverlay::TakeIcon(const Vector2<int>& point, void* newOwner) {
    ShowOverlayIfHidden();
    owner = newOwner;
    icon->Stop();
    icon->Show(0);
    icon->CenterAt(point);
}

void UIWindowsDwellOverlay::StartDwellAt(Vector2<int> point, void* newOwner) {
    if (!IsGuiThread()) {
        claimant_ = newOwner;
        NoteCall(point, newOwner, false);
    }
    if (PostToGuiThread(this, this, &UIWindowsDwellOverlay::StartDwellAt, point, newOwner))
        return;
    TakeIcon(point, newOwner);
    icon->StartDwell();
}

void UIWindowsDwellOverlay::ShowMarkerAt(Vector2<int> point, void* newOwner) {
    if (!IsGuiThread()) {
        claimant_ = newOwner;
        NoteCall(point, newOwner, false);
    }
    if (PostToGuiThread(this, this, &UIWindowsDwellOverlay::ShowMarkerAt, point, newOwner))
        return;
    TakeIcon(point, newOwner);
    // No timer runs: the full circle stays as a still marker.
    icon->startTime = UiNow();
    icon->progress = 0;
    icon->Invalidate();
}

// The owner rule of MoveTo and Hide is judged only here, on the GUI thread, after every call posted
// before: judged on the caller's thread it would miss a StartDwellAt still on its way and drop a
// hide meant for the icon that call shows.
void UIWindowsDwellOverlay::MoveTo(Vector2<int> point, void* requester) {
    if (!IsGuiThread()) {
        ScopedLock lock(lastCallLock_);
        const LastCall same{point.x, point.y, requester, true};
        if (lastCall_.move && lastCall_.x == same.x && lastCall_.y == same.y && lastCall_.requester == requester)
            return;
        lastCall_ = same;
    }
    if (PostToGuiThread(this, this, &UIWindowsDwellOverlay::MoveTo, point, requester))
        return;
    if (!icon->IsShown() || !MayChange(requester))
        return;
    icon->CenterAt(point);
}

void UIWindowsDwellOverlay::Hide(void* requester) {
    if (!IsGuiThread()) {
        void* expected = requester;
        if (requester == nullptr)
            claimant_ = nullptr;
        else
            claimant_.compare_exchange_strong(expected, nullptr);
        NoteCall({}, requester, false);
    }
    if (PostToGuiThread(this, this, &UIWindowsDwellOverlay::Hide, requester))
        return;
    if (!icon->IsShown() || !MayChange(requester))
        return;
    icon->Stop();
    icon->Hide();
    owner = nullptr;
}

bool UIWindowsDwellOverlay::IsOwner(void* requester) const {
    void* holder = owner.load();
    return requester == nullptr ? holder != nullptr : holder == requester;
}

bool UIWindowsDwellOverlay::IsClaimPending(void* requester) const {
    return requester != nullptr && claimant_.load() == requester && owner.load() != requester;
}
