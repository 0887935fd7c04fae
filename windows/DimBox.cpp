#include "windows/DimBox.h"

#include "core/Callback.h"
#include "core/ConfigStore.h"
#include "ui/RenderContext.h"

namespace {

constexpr uint8_t kFadeStep = 20;
constexpr Color32i kOpaqueBlack{0, 0, 0, 255};

}  // namespace

DimBox::DimBox() {
    windowClass.lpszClassName = L"DimBox";
    frameFlags = static_cast<uint8_t>((frameFlags & ~FrameCustom) | FrameTopmostTool | FrameCloseHides | FrameLayered);
    backgroundColor.a = 0;
    flags |= ElementClickThrough;
    behaviourFlags &= static_cast<uint8_t>(~WindowActivateOnShow);
    defaultShowMode = ShowFullMonitor;
    fadeStep = kFadeStep;
    shownOpacity = 0;
    // The window is made below, before any Show: it starts with the styles Show gives a
    // full-monitor layered click-through box.
    style = WS_POPUP;
    exStyle = WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST | WS_EX_TOOLWINDOW;

    if (ConfigStore* store = ConfigStore::Instance())
        store->changeListeners.Add(this,
                                   MakeMarshalledCallback<UIWindowsRoot>(this, this, &DimBox::FollowActiveScreen));
    FollowActiveScreen();
    Start();
    Hide();  // also hides the new window
}

DimBox::~DimBox() {
    ForgetInstance(this);
    if (ConfigStore* store = ConfigStore::Existing())
        store->changeListeners.Remove(this);
    Close();
}

void DimBox::FollowActiveScreen() {
    // Existing: a notice late in the shutdown must not bring a store that is gone back to life.
    if (ConfigStore* store = ConfigStore::Existing())
        SetMonitor(store->GetInt(ActiveScreen));
    if (IsShown())
        FitToActiveMonitor();
}

Vector2<int> DimBox::MonitorSize() const {
    const Rect<int>& m = screen.bounds;
    return {m.right - m.left + 1, m.bottom - m.top + 1};
}

void DimBox::FitToActiveMonitor() {
    SetRect({screen.bounds.left, screen.bounds.top}, MonitorSize(), false);
}

StringW DimBox::GetWindowTitle() {
    return StringW(L"Tessivo Dim overlay window");
}

void DimBox::OnCreate() {
    RECT desktop;
    if (GetWindowRect(GetDesktopWindow(), &desktop))
        SetRect({static_cast<int>(desktop.left), static_cast<int>(desktop.top)},
                {static_cast<int>(desktop.right - desktop.left), static_cast<int>(desktop.bottom - desktop.top)},
                false);
    UIWindowsRoot::OnCreate();
}

bool DimBox::OnWindowPosChanged(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const bool handled = UIWindowsRoot::OnWindowPosChanged(wParam, lParam, result);
    const auto* change = reinterpret_cast<const WINDOWPOS*>(lParam);
    const bool moved =
        !(change->flags & SWP_NOMOVE) && (change->x != screen.bounds.left || change->y != screen.bounds.top);
    const bool sized = !(change->flags & SWP_NOSIZE) && Vector2<int>(change->cx, change->cy) != MonitorSize();
    // The fit's own move comes back here with the monitor's rectangle and ends the round.
    if (IsShown() && (moved || sized))
        FitToActiveMonitor();
    return handled;
}

void DimBox::Draw(RenderContext* context, const Rect<int>& rect) {
    context->FillRect(rect, kOpaqueBlack);
}
