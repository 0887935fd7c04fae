// The access button: a large square button at one edge of the active screen that the user can
// always reach with the gaze. Dwelling on it (or clicking it) shows the mode bar when the bar is
// hidden and hides it when it is shown. Its small layered, always-on-top window is drawn half
// transparent and turns opaque while the gaze lights the button up; a 5-px frame around the button
// shows the tracking quality, and an icon on it shows a change of the mouse mode (the paused mode
// keeps its icon). The window follows the placement, size, monitor and mouse-mode settings.
//
// Threads: everything runs on the window's GUI thread except HitTest, which the gaze overlay calls
// from its own; it reads a copy of the button's area that the GUI thread keeps up to date.
#pragma once

#include <cstdint>

#include "core/CriticalSection.h"
#include "core/Singleton.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsRoot.h"

class ProgramWindows;
class UIWindowsImage;

// The setting `AccessButton` (core/Settings.h) shares the name: where both are seen, the class is
// named "class AccessButton".
class AccessButton : public UIWindowsButton {
public:
    AccessButton();
    // Toggles like a click, then moves a pointer that rests on the button out of the way of the
    // next dwell click.
    void GazeActivate() override;
};

// The process-wide window is made by start-up with InstanceWith(windows) (with its window; null when
// out of memory) and reached by Existing(); it goes with its window, not by DestroyInstance.
class AccessButtonWindow : public UIWindowsRoot, public Singleton<AccessButtonWindow> {
public:
    static constexpr int kButtonCommand = 1;
    // The dwell area, and the area of HitTest, reaches this far above the button.
    static constexpr int kReachAbove = 100;

    // The program's window directory, which must outlive the window.
    explicit AccessButtonWindow(ProgramWindows& windows);
    ~AccessButtonWindow() override;

    // Whether a screen point lies on the shown button or up to kReachAbove px above it. Any thread.
    bool HitTest(const Vector2<int>& screenPoint);
    // Follows the settings: monitor, opacity, size and place, and the mouse mode's icon.
    void ApplyPlacement();
    // Hidden for placement 0; opaque while the button is fully lit, else half transparent.
    void UpdateOpacity();

    StringW GetWindowTitle() override;
    void OnCreate() override;
    int OnShow() override;
    int OnHide() override;
    bool OnDisplayChange(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    int GazeTick() override;
    int OnMouseMove(const Vector2<int>& point) override;
    int OnMouseLeave() override;
    int OnCommand(UIWindowsControl* source, int commandId) override;

    class AccessButton* button = nullptr;  // children, once the window exists
    UIWindowsImage* modeIcon = nullptr;
    int32_t lastMouseMode = -1;  // no icon chosen yet

private:
    void Place();
    void ShowModeIcon(int32_t mouseMode);
    // Copies the button's area for HitTest; empty while the button is not shown.
    void PublishHitArea();

    CriticalSection hitAreaLock_;
    Rect<int> hitArea_{0.0, 0.0, -1.0, -1.0};  // screen pixels, inclusive; empty: no button
    ProgramWindows& windows_;
};
