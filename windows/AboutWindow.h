// The about window: a small framed, topmost window with the program's banner, its name and
// version, four lines of information and a close button. The tray menu and the mode bar show it;
// the close button and Esc hide it again without rebuilding it. It stays centred on the monitor
// that `ActiveScreen` names, following every settings change on its own GUI thread.
#pragma once

#include "core/Singleton.h"
#include "ui/UIWindowsRoot.h"

// The process-wide window is Instance() (created on first call; null when out of memory); it goes
// with its window, not by DestroyInstance.
class AboutWindow : public UIWindowsRoot, public Singleton<AboutWindow> {
public:
    static constexpr int kCloseCommand = 1;

    AboutWindow();
    ~AboutWindow() override;

    void CentreOnActiveScreen();

    StringW GetWindowTitle() override;
    void OnCreate() override;
    void OnDestroy() override;
    int OnCommand(UIWindowsControl* source, int commandId) override;

private:
    void BuildContents();
    void ApplyMinimumSize();

    int bannerHeight_ = 0;
    int bannerWidth_ = 0;
};
