// The dimming box: a black, click-through, always-on-top window over the whole active monitor.
// It does nothing but exist; its opacity is the darkness it lays over the screen, and callers fade
// it with `FadeTo` (128 darkens by half, 0 fades it out and hides it). It starts invisible.
//
// Every 20 ms while shown, and on every settings change, it follows the `ActiveScreen` monitor
// and that monitor's current rectangle; hidden, it does nothing.
#pragma once

#include <cstdint>

#include "core/Singleton.h"
#include "ui/UIWindowsRoot.h"

// The process-wide box is Instance() (created with its window on first call; null when out of
// memory) or Existing(); it goes with its window, not by DestroyInstance.
class DimBox : public UIWindowsRoot, public Singleton<DimBox> {
public:
    DimBox();
    ~DimBox() override;

    // Puts the box on the monitor that `ActiveScreen` names.
    void FollowActiveScreen();

    StringW GetWindowTitle() override;
    void OnCreate() override;
    int OnTimer(int timerId) override;
    int OnShow() override;
    int OnHide() override;
    void Draw(RenderContext* context, const Rect<int>& rect) override;

    int32_t fitTimer = 0;  // the 20-ms re-fit timer; 0 while hidden
};
