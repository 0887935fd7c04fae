#include "windows/DimBox.h"

#include <utility>

#include "core/Callback.h"
#include "core/ConfigStore.h"
#include "ui/RenderContext.h"

namespace {

constexpr int kFitIntervalMs = 20;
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
    // Existing: a tick late in the shutdown must not bring a store that is gone back to life.
    if (ConfigStore* store = ConfigStore::Existing())
        SetMonitor(store->GetInt(ActiveScreen));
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

int DimBox::OnShow() {
    if (fitTimer == 0)
        fitTimer = StartTimer(this, kFitIntervalMs);
    return UIWindowsRoot::OnShow();
}

int DimBox::OnHide() {
    if (fitTimer != 0)
        StopTimer(this, std::exchange(fitTimer, 0));
    return UIWindowsRoot::OnHide();
}

int DimBox::OnTimer(int timerId) {
    // Fades step on the same 20-ms root timer.
    if (fitTimer == 0 || timerId != fitTimer)
        return UIWindows::OnTimer(timerId);
    FollowActiveScreen();
    const Rect<int>& m = screen.bounds;
    SetRect({m.left, m.top}, {m.right - m.left + 1, m.bottom - m.top + 1}, false);
    UIWindows::OnTimer(timerId);
    return 0;
}

void DimBox::Draw(RenderContext* context, const Rect<int>& rect) {
    context->FillRect(rect, kOpaqueBlack);
}
