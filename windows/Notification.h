// The program's icon in the notification area: a small square in the colour of the tracker's
// tracking status, a tooltip and a balloon that tell the tracker's state in words, a double click
// that brings up the mode bar, and a menu that shows the mode bar, opens the settings window and
// the about window, offers a downloaded update and quits the program.
//
// One balloon per notice: a balloon (with its sound) is shown when the state's text changes, never
// again for a mere change of the icon's colour. GUI thread only, like every root.
#pragma once

#include <atomic>

#include "core/Color.h"
#include "core/Singleton.h"
#include "ui/UIWindowsNotification.h"

class Image;
class ProgramWindows;
class RemoteApplicationActions;

class Notification : public UIWindowsNotification, public Singleton<Notification> {
public:
    // Menu command ids.
    static constexpr UINT kShowModeBar = 101;
    static constexpr UINT kQuit = 102;
    static constexpr UINT kOpenSettings = 113;
    static constexpr UINT kInstallUpdate = 114;
    static constexpr UINT kShowAbout = 115;
    static constexpr int kStatusIntervalMs = 200;

    // Resume and quit of the program, handed over by start-up (null: the entries do nothing more).
    static inline std::atomic<RemoteApplicationActions*> applicationActions{nullptr};

    // The program's window directory, which must outlive the window.
    explicit Notification(ProgramWindows& windows);
    ~Notification() override;

    void OnCreate() override;
    void OnDestroy() override;
    int OnTimer(int timerId) override;
    void FillMenu(HMENU menu) override;
    bool OnTrayMessage(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    bool OnMenuCommand(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // One pass of the status timer: icon colour, tooltip and balloon, the update entry.
    void RefreshStatus();

    bool balloonShown = false;
    int32_t statusTimer = 0;
    Color32i lastStatusColor{0, 0, 0, 0};
    Image* iconImage = nullptr;   // owned; its own context draws into it
    HICON programIcon = nullptr;  // the program's icon resource: shared, never destroyed

private:
    bool RedrawIcon();
    bool UpdateBalloon();
    void UpdateMenuEntry(HMENU menu);
    ProgramWindows& windows_;
};
