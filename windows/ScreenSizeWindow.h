// The screen-size question: when neither the system nor the monitor tells the physical size of a
// screen and the user has not answered for that monitor before, start-up asks for its diagonal. The
// answer becomes a width and a height in millimetres, kept per monitor id in the global settings
// (one measurement for the primary screen, one for a secondary one), so each monitor is asked once.
// The same window tells the user when a screen is larger than the connected tracker supports.
//
// Threads: the callers (start-up, on the main thread) wait for the answer, or for a quit request
// to their thread, while the window's own GUI thread runs the dialogue. The asked-about screen is written by the caller
// before the window is shown and read back after the answer; the answer event is the only hand-over.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/Singleton.h"
#include "core/UniqueHandle.h"
#include "ui/UIWindowsRoot.h"

class UIWindowsSlider;
class UIWindowsStatic;

// Start-up's size override for every ScreenInfo (ScreenInfo::SizeOverrideHook): the stored
// measurement of the screen's monitor id; false when there is none.
bool ApplyMeasuredScreenSize(ScreenInfo& info);

// The process-wide window is Instance() (created on first call; null when out of memory); it goes
// with its window, not by DestroyInstance.
class ScreenSizeWindow : public UIWindowsRoot, public Singleton<ScreenSizeWindow> {
public:
    static constexpr int kAcceptCommand = 1;
    static constexpr int kRefuseCommand = 2;
    static constexpr int kNoticeClosedCommand = 3;
    enum Answer : int32_t { NoAnswer = 0, Accepted = 1, Refused = 2 };

    ScreenSizeWindow();
    ~ScreenSizeWindow() override;

    // True when info's physical size is known, or the user has just given it (info then holds it);
    // false when the user refused. Waits for the user: never on the window's own GUI thread.
    static bool EnsureScreenSize(ScreenInfo& info);
    // Tells the user about a screen larger than the tracker supports; with wait, returns once the
    // user has read it.
    void CheckScreenDiagonals(bool wait);

    StringW GetWindowTitle() override;
    void OnCreate() override;
    int OnShow() override;
    int OnHide() override;
    int OnCommand(UIWindowsControl* source, int commandId) override;
    bool OnDisplayChange(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // For tests: the controls, once the window exists (GUI thread).
    UIWindowsSlider* DiagonalSlider() const { return diagonalSlider_; }
    UIWindowsStatic* Question() const { return question_; }

    ScreenInfo askedScreen{true};  // the monitor being asked about
    std::atomic<int32_t> answer{NoAnswer};
    std::atomic<int32_t> maxDiagonal{-1};  // inches; -1 until the tracker was asked
    std::atomic<bool> tooLarge{false};     // opened to report a screen larger than maxDiagonal

private:
    enum class Asking { kAnswered, kNotAsked, kQuitRequested };

    // Shows the window for askedScreen and, with wait, returns once it was answered or closed, or
    // once a quit request came for the calling thread (which stays in its queue). kNotAsked when
    // the window cannot be made.
    Asking Ask(bool wait);
    bool WaitForAnswerOrQuit();
    void StoreAnswer();
    void OpenTooLargeNotice();

    UniqueEvent answerEvent_;
    // A caller waits for this showing: its hide answers (refuses, unless a button answered first).
    std::atomic<bool> awaited_{false};
    UIWindowsStatic* question_ = nullptr;  // children
    UIWindowsSlider* diagonalSlider_ = nullptr;
};
