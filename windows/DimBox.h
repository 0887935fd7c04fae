// The dimming box: a black, click-through, always-on-top window over the whole active monitor.
// It does nothing but exist; its opacity is the darkness it lays over the screen, and callers fade
// it with `FadeTo` (128 darkens by half, 0 fades it out and hides it). It starts invisible.
//
// While shown it covers the `ActiveScreen` monitor's current rectangle: on every settings change,
// every display change and whenever anything moves or sizes it, it fits itself to that monitor
// again. Nothing polls, so a box that stays where it is costs nothing; hidden, it does nothing.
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
    bool OnWindowPosChanged(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void Draw(RenderContext* context, const Rect<int>& rect) override;

private:
    Vector2<int> MonitorSize() const;
    // Puts the shown box over the whole active monitor again (GUI thread).
    void FitToActiveMonitor();
};
