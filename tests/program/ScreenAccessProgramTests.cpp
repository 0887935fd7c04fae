// What a user meets before and around the mode bar, with Tessivo.exe started as a user starts it:
// the screen-size question at the first start on a monitor, the access button at its edge and a
// look past the screen's edge, each steered by the stand-in tracker's simulated gaze.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "ProgramRun.h"
#include "support/QuarvelSim.h"
#include "support/WaitUntil.h"

namespace {

using namespace programtest;

constexpr DWORD kScreenAccessStartWaitMs = 30000;  // a start under Wine, the tracker server's start and connection
constexpr DWORD kScreenAccessExitWaitMs = 30000;
constexpr DWORD kDwellWaitMs = 10000;  // a dwell of 800 ms once the gaze has arrived
// The mode bar in the top left corner, where no gaze of these tests rests.
constexpr wchar_t kScreenAccessModeBarPlace[] = L"0;0;630;520";

HWND ScreenAccessProgramWindow(const ChildProcess& program, const wchar_t* className) {
    for (HWND window = FindWindowExW(nullptr, nullptr, className, nullptr); window;
         window = FindWindowExW(nullptr, window, className, nullptr)) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == program.ProcessId())
            return window;
    }
    return nullptr;
}

bool Shown(const ChildProcess& program, const wchar_t* className) {
    HWND window = ScreenAccessProgramWindow(program, className);
    return window && IsWindowVisible(window);
}

bool WaitShown(const ChildProcess& program, const wchar_t* className, bool shown, DWORD ms = kScreenAccessStartWaitMs) {
    return WaitUntil([&] { return Shown(program, className) == shown; }, ms);
}

RECT ScreenAccessWindowRect(const ChildProcess& program, const wchar_t* className) {
    RECT r{};
    if (HWND window = ScreenAccessProgramWindow(program, className))
        GetWindowRect(window, &r);
    return r;
}

// The question's rectangle once it has its own size (800 x 320): the window is made at the
// system's default place and size before its first showing places it.
RECT QuestionRect(const ChildProcess& program) {
    RECT r{};
    WaitUntil([&] {
        r = ScreenAccessWindowRect(program, L"ScreenSizeWindow");
        return r.right - r.left == 800 && r.bottom - r.top == 320;
    });
    return r;
}

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom && inner.right > inner.left;
}

std::string ScreenAccessDescribe(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " to " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

RECT MonitorRect(bool primary) {
    const ScreenInfo screen(primary);
    return {screen.bounds.left, screen.bounds.top, screen.bounds.right + 1, screen.bounds.bottom + 1};
}

// The simulated gaze rests on p, given in the coordinates of the tracked monitor.
std::string ScreenAccessPointsCommand(LONG x, LONG y) {
    return "points " + std::to_string(x) + "," + std::to_string(y);
}

// Clicks the question's confirming button (most of the left half of its bottom row) for real, until
// the question goes: a click on the window while it still fades in at opacity 0 passes through it.
bool AcceptTheScreenSize(const ChildProcess& program) {
    const RECT r = QuestionRect(program);
    for (int attempt = 0; attempt < 20; ++attempt) {
        SetCursorPos(r.left + (r.right - r.left) / 4, r.bottom - 50);
        INPUT clicks[2] = {};
        clicks[0].type = clicks[1].type = INPUT_MOUSE;
        clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        if (SendInput(2, clicks, sizeof(INPUT)) != 2)
            return false;
        if (WaitShown(program, L"ScreenSizeWindow", false, 1000))
            return true;
    }
    return false;
}

void ForgetMeasurement(const wchar_t* screen) {
    for (const wchar_t* prefix : {L"MeasuredScreenId_", L"MeasuredScreenWidth_", L"MeasuredScreenHeight_"})
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kProductKey.c_str(), (std::wstring(prefix) + screen).c_str());
}

class ScreenAccessProgram : public ProgramTest {
protected:
    bool Start(ChildProcess& program, const std::string& script = "", int showCommand = SW_SHOWMINNOACTIVE) {
        std::wstring environment = temp_.TempEnvironment();
        if (!script.empty())
            environment += L"\nQVSIM_SCRIPT=" + std::wstring(script.begin(), script.end());
        return program.Start(L"Tessivo.exe", L"", environment, showCommand);
    }
    bool Quit(ChildProcess& program) {
        return PostQuitWhenQueueExists(program) && program.Wait(kScreenAccessExitWaitMs) == 0;
    }
    std::string Log() { return ReadProgramLog(temp_); }

    TempFolder temp_{L"tessivo-access"};
};

using ScreenSizeQuestion = ScreenAccessProgram;

// No monitor under Wine tells its size: the first start asks with the real window and waits. The
// answer is kept for the monitor's id and the next start does not ask; closing the window instead
// of answering ends the start (cleanly, with nothing kept).
TEST_F(ScreenSizeQuestion, IsAskedOncePerMonitorAndClosingItEndsTheStart) {
    ForgetMeasurement(L"Primary");
    {
        SCOPED_TRACE("closed");
        ChildProcess program;
        ASSERT_TRUE(Start(program, "", SW_SHOWNORMAL));
        ASSERT_TRUE(WaitShown(program, L"ScreenSizeWindow", true));
        EXPECT_EQ(WaitForSingleObject(program.Handle(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the start waits";
        EXPECT_TRUE(Inside(QuestionRect(program), MonitorRect(true))) << ScreenAccessDescribe(QuestionRect(program));
        PostMessageW(ScreenAccessProgramWindow(program, L"ScreenSizeWindow"), WM_CLOSE, 0, 0);
        EXPECT_EQ(program.Wait(kScreenAccessExitWaitMs), 0) << "ends by itself";
        EXPECT_FALSE(TestRegistryKey::ValueExists(kProductKey, L"MeasuredScreenWidth_Primary"));
        EXPECT_NE(Log().find("User break by setting primary screen size"), std::string::npos) << Log();
    }
    {
        SCOPED_TRACE("answered");
        ChildProcess program;
        ASSERT_TRUE(Start(program, "", SW_SHOWNORMAL));
        ASSERT_TRUE(WaitShown(program, L"ScreenSizeWindow", true));
        ASSERT_TRUE(AcceptTheScreenSize(program));
        EXPECT_TRUE(WaitShown(program, L"GazeControlWindow", true)) << "the start goes on to the mode bar";
        EXPECT_TRUE(Quit(program));
        // 19.0 inches, the question's first value, on the 1920 x 1080 screen.
        EXPECT_EQ(TestRegistryKey::GetDword(kProductKey, L"MeasuredScreenWidth_Primary"), 420u);
        EXPECT_EQ(TestRegistryKey::GetDword(kProductKey, L"MeasuredScreenHeight_Primary"), 236u);
        EXPECT_EQ(TestRegistryKey::GetText(kProductKey, L"MeasuredScreenId_Primary"),
                  std::wstring(ScreenInfo(true).monitorId.CStr()));
    }
    {
        SCOPED_TRACE("asked before");
        ChildProcess program;
        ASSERT_TRUE(Start(program, "", SW_SHOWNORMAL));
        EXPECT_TRUE(WaitShown(program, L"GazeControlWindow", true));
        EXPECT_FALSE(Shown(program, L"ScreenSizeWindow"));
        EXPECT_TRUE(Quit(program));
    }
}

// The question waits for an answer that a gaze-only user cannot give yet (the gaze overlay comes
// later): a quit request ends the start all the same, and the lines held back for the log are
// written.
TEST_F(ScreenSizeQuestion, AQuitRequestWhileAskedEndsTheStartWithItsLog) {
    ForgetMeasurement(L"Primary");
    ChildProcess program;
    ASSERT_TRUE(Start(program, "", SW_SHOWNORMAL));
    ASSERT_TRUE(WaitShown(program, L"ScreenSizeWindow", true));
    ASSERT_TRUE(PostQuitWhenQueueExists(program));
    EXPECT_EQ(program.Wait(kScreenAccessExitWaitMs), 0);
    EXPECT_NE(Log().find("User break by setting primary screen size"), std::string::npos) << Log();
    EXPECT_FALSE(TestRegistryKey::ValueExists(kProductKey, L"MeasuredScreenWidth_Primary"));
}

using ModeBarReach = ScreenAccessProgram;

// Started with the bar hidden: dwelling on the access button at the right edge shows the bar and
// dwelling on it again hides it; looking past the left edge (the chosen one) brings the bar back.
TEST_F(ModeBarReach, TheAccessButtonAndALookPastTheChosenEdgeToggleTheBar) {
    TestRegistryKey::SetDword(profileKey_, L"AccessButton", 4);         // right
    TestRegistryKey::SetDword(profileKey_, L"OffScreenActivation", 3);  // left
    TestRegistryKey::SetDword(profileKey_, L"MouseMode", 1);            // the pointer only moves
    TestRegistryKey::SetDword(profileKey_, L"MouseDwellStartDelay", 200);
    TestRegistryKey::SetDword(profileKey_, L"MouseDwellDuration", 600);
    TestRegistryKey::SetText(profileKey_, L"WindowSetupPLAY", kScreenAccessModeBarPlace);
    const std::string away = ScreenAccessPointsCommand(960, 900);
    ChildProcess program;
    ASSERT_TRUE(Start(program, "blink-interval 0; generator on; " + away));
    ASSERT_TRUE(WaitShown(program, L"AccessButtonWindow", true)) << Log();
    EXPECT_FALSE(Shown(program, L"GazeControlWindow"));

    // Size 45: 8.8 % of the 1920 px width (169 px); the height keeps the screen's proportions (95 px).
    // Placed from the monitor's last column (1919) and middle row (539).
    const RECT button = ScreenAccessWindowRect(program, L"AccessButtonWindow");
    EXPECT_EQ(ScreenAccessDescribe(button), ScreenAccessDescribe(RECT{1919 - 169, 539 - 47, 1919, 539 - 47 + 95}));
    const std::string onButton =
        ScreenAccessPointsCommand((button.left + button.right) / 2, (button.top + button.bottom) / 2);

    ASSERT_EQ(AskSimPipe(program.ProcessId(), onButton), "ok");
    EXPECT_TRUE(WaitShown(program, L"GazeControlWindow", true, kScreenAccessStartWaitMs)) << Log();
    ASSERT_EQ(AskSimPipe(program.ProcessId(), away), "ok");
    // The gaze leaves the button for a while by the program's own samples, so the next look is a new dwell.
    ASSERT_TRUE(WaitForSimGazeMs(program.ProcessId(), 300, kDwellWaitMs));
    ASSERT_EQ(AskSimPipe(program.ProcessId(), onButton), "ok");
    EXPECT_TRUE(WaitShown(program, L"GazeControlWindow", false, kDwellWaitMs)) << "a second dwell hides the bar";

    ASSERT_EQ(AskSimPipe(program.ProcessId(), ScreenAccessPointsCommand(-150, 540)), "ok");
    EXPECT_TRUE(WaitShown(program, L"GazeControlWindow", true, kDwellWaitMs)) << "a look past the left edge";
    ASSERT_EQ(AskSimPipe(program.ProcessId(), away), "ok");
    EXPECT_TRUE(Quit(program));
    // Every window that came up was drawn: no layered update, nor any other drawing, failed.
    EXPECT_EQ(Log().find("Graphics:"), std::string::npos) << Log();
}

using ScreenAccessProgramOnTwoMonitors = ScreenAccessProgram;

// With the secondary monitor active and only the primary one measured: the question is asked for
// the secondary monitor, on it, and its answer kept as the secondary's; the access button sits at
// the bottom edge of that monitor and dwelling on it shows the mode bar there.
TEST_F(ScreenAccessProgramOnTwoMonitors, TheSecondMonitorIsAskedForAndCarriesTheButtonAndTheBar) {
    const RECT secondary = MonitorRect(false);
    ASSERT_GT(secondary.right, secondary.left) << "needs the two-monitor display";
    ForgetMeasurement(L"Secondary");
    TestRegistryKey::SetDword(profileKey_, L"ActiveScreen", 1);
    TestRegistryKey::SetDword(profileKey_, L"AccessButton", 2);  // bottom
    TestRegistryKey::SetDword(profileKey_, L"MouseMode", 1);
    TestRegistryKey::SetDword(profileKey_, L"MouseDwellStartDelay", 200);
    TestRegistryKey::SetDword(profileKey_, L"MouseDwellDuration", 600);

    ChildProcess program;
    ASSERT_TRUE(Start(program, "blink-interval 0; generator on; " + ScreenAccessPointsCommand(100, 100)));
    ASSERT_TRUE(WaitShown(program, L"ScreenSizeWindow", true));
    const RECT question = QuestionRect(program);
    EXPECT_TRUE(Inside(question, secondary))
        << ScreenAccessDescribe(question) << " on " << ScreenAccessDescribe(secondary);
    ASSERT_TRUE(AcceptTheScreenSize(program));
    ASSERT_TRUE(WaitShown(program, L"AccessButtonWindow", true)) << Log();
    // 19.0 inches on the 1280 x 1024 screen.
    EXPECT_EQ(TestRegistryKey::GetDword(kProductKey, L"MeasuredScreenWidth_Secondary"), 376u);
    EXPECT_EQ(TestRegistryKey::GetDword(kProductKey, L"MeasuredScreenHeight_Secondary"), 301u);
    EXPECT_EQ(TestRegistryKey::GetText(kProductKey, L"MeasuredScreenId_Secondary"),
              std::wstring(ScreenInfo(false).monitorId.CStr()));

    // Judged once it settled: on this display the button has been seen a moment at another place
    // of the monitor before it took its own (not traced).
    RECT button{};
    WaitUntil([&] {
        button = ScreenAccessWindowRect(program, L"AccessButtonWindow");
        return button.bottom == secondary.bottom - 1;
    });
    EXPECT_TRUE(Inside(button, secondary)) << ScreenAccessDescribe(button);
    EXPECT_EQ(button.bottom, secondary.bottom - 1) << "placed from the monitor's last row";
    EXPECT_NEAR((button.left + button.right) / 2, (secondary.left + secondary.right) / 2, 1);
    // The gaze is given in the tracked (secondary) monitor's own coordinates.
    ASSERT_EQ(
        AskSimPipe(program.ProcessId(), ScreenAccessPointsCommand((button.left + button.right) / 2 - secondary.left,
                                                                  (button.top + button.bottom) / 2 - secondary.top)),
        "ok");
    ASSERT_TRUE(WaitShown(program, L"GazeControlWindow", true, kScreenAccessStartWaitMs)) << Log();
    const RECT bar = ScreenAccessWindowRect(program, L"GazeControlWindow");
    EXPECT_TRUE(Inside(bar, secondary)) << ScreenAccessDescribe(bar);
    ASSERT_EQ(AskSimPipe(program.ProcessId(), ScreenAccessPointsCommand(100, 100)), "ok");
    EXPECT_TRUE(Quit(program));
}

}  // namespace
