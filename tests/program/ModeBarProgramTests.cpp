// The mode bar and the tray icon of the running program: the bar comes up at start, keeps the
// rectangle the user gave it across two starts of the program, comes back when a second start
// hands over to the first, and the tray menu's quit ends the program.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "ProgramRun.h"

namespace {

using programtest::kProductKey;
using programtest::PostQuitWhenQueueExists;
using programtest::WaitForLog;

constexpr DWORD kModeBarExitWaitMs = 30000;
constexpr WPARAM kTrayQuit = 102;

class ModeBarProgram : public programtest::ProgramTest {};

// Looks through the top-level windows of the class, each search going on from the last match,
// until one belongs to the given process: two instances can have windows of the same class. Hidden
// windows count too. It tries 500 times with 10 ms between, so a missing window costs at least
// five seconds and gives null.
HWND ProgramWindow(const ChildProcess& program, const wchar_t* className) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        for (HWND window = FindWindowExW(nullptr, nullptr, className, nullptr); window;
             window = FindWindowExW(nullptr, window, className, nullptr)) {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == program.ProcessId())
                return window;
        }
        Sleep(10);
    }
    return nullptr;
}

// Polls because the other process handles posted messages in its own time. The condition is tested
// before each sleep, so one that already holds costs no wait.
bool Becomes(const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (done())
            return true;
        Sleep(10);
    }
    return false;
}

// The rectangle stays all zeros when the window is gone, which Placed then reports as a mismatch
// for any real size.
RECT WindowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

bool Placed(HWND window, int x, int y, int w, int h) {
    const RECT r = WindowRect(window);
    return r.left == x && r.top == y && r.right - r.left == w && r.bottom - r.top == h;
}

TEST_F(ModeBarProgram, TheBarKeepsItsPlaceAcrossTwoStartsAndComesBackWhenASecondStartHandsOver) {
    TempFolder temp(L"tessivo-mode-bar");
    ChildProcess first;
    ASSERT_TRUE(first.Start(L"Tessivo.exe", L"", temp.TempEnvironment()));
    ASSERT_NE(WaitForLog(temp, "Current Config:").find("Current Config:"), std::string::npos);
    HWND bar = ProgramWindow(first, L"GazeControlWindow");
    ASSERT_NE(bar, nullptr);
    // Started as a user starts it: the bar shows, at its first place.
    EXPECT_TRUE(Becomes([&] { return IsWindowVisible(bar) != FALSE; }));
    // Centred on a 1920 by 1080 screen, which the test takes for granted: left 645, top 280.
    EXPECT_TRUE(Becomes([&] { return Placed(bar, (1920 - 630) / 2, (1080 - 520) / 2, 630, 520); }));
    EXPECT_NE(ProgramWindow(first, L"Notification Window"), nullptr);

    SetWindowPos(bar, nullptr, 150, 140, 760, 580, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(Becomes([&] { return Placed(bar, 150, 140, 760, 580); }));
    PostMessageW(bar, WM_CLOSE, 0, 0);  // closing only hides it
    ASSERT_TRUE(Becomes([&] { return !IsWindowVisible(bar); }));
    const std::wstring profileKey =
        kProductKey + L"\\" + TestRegistryKey::GetText(kProductKey, L"CurrentUserProfile").value_or(L"?");
    // The saved text holds width and height, not the right and bottom edges, which would be 910
    // and 720 here.
    EXPECT_TRUE(Becomes(
        [&] { return TestRegistryKey::GetText(profileKey, L"WindowSetupPLAY") == std::wstring(L"150;140;760;580"); }));

    ChildProcess second;
    ASSERT_TRUE(second.Start(L"Tessivo.exe", L"", temp.TempEnvironment()));
    // Exit code 1 marks the hand-over, where a normal quit gives 0. The bar was hidden before, so
    // its showing afterwards comes from this second start.
    EXPECT_EQ(second.Wait(kModeBarExitWaitMs), 1);
    EXPECT_TRUE(Becomes([&] { return IsWindowVisible(bar) != FALSE; })) << "the running instance shows its bar";
    EXPECT_TRUE(Placed(bar, 150, 140, 760, 580));

    const HWND tray = ProgramWindow(first, L"Notification Window");
    ASSERT_NE(tray, nullptr);
    PostMessageW(tray, WM_COMMAND, kTrayQuit, 0);
    EXPECT_EQ(first.Wait(kModeBarExitWaitMs), 0);

    // The first instance must have ended by now, or this start would hand over as the second did.
    // The old bar handle died with it, so the window is looked up afresh, and its place can only
    // come from what was saved.
    ChildProcess again;
    ASSERT_TRUE(again.Start(L"Tessivo.exe", L"", temp.TempEnvironment()));
    bar = ProgramWindow(again, L"GazeControlWindow");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(Becomes([&] { return IsWindowVisible(bar) != FALSE; }));
    EXPECT_TRUE(Becomes([&] { return Placed(bar, 150, 140, 760, 580); }));
    ASSERT_TRUE(PostQuitWhenQueueExists(again));
    EXPECT_EQ(again.Wait(kModeBarExitWaitMs), 0);
}

}  // namespace
