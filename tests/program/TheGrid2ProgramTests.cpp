// The Grid 2 support as its user meets it: Tessivo.exe runs beside our stand-in Grid 2, whose log
// and files lie where The Grid 2 keeps them (the Public Documents folder), while the stand-in
// tracker's gaze rests inside one cell, away from its centre. The stand-in Grid 2 judges what it
// receives: one click, at the centre of that cell; after the grid changes, one click at the centre
// of the new grid's cell. The cells the program paints over the grid are read from the screen.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "core/Paths.h"
#include "core/StringW.h"
#include "support/Grid2StandinProcess.h"
#include "support/QuarvelSim.h"
#include "support/WaitUntil.h"

namespace {

using namespace programtest;

// 1007 x 707 at (300, 200). Main is 4 x 3: its cell at column 2, row 2 spans (561, 445) to
// (795, 662), centre (678, 554). Second is 2 x 2: its cell at column 2, row 1 spans (811, 212) to
// (1295, 545), centre (1053, 379). The gaze in Second lies in the middle of Main's gap between
// columns 3 and 4 (1046 to 1060), so it dwells only once the support has read Second from the log.
constexpr RECT kGridRect{300, 200, 1307, 907};
constexpr POINT kGazeInMain{600, 500};
constexpr POINT kMainCentre{678, 554};
constexpr POINT kGazeInSecond{1053, 300};
constexpr POINT kSecondCentre{1053, 379};
constexpr POINT kInFirstCell{429, 321};  // Main's column 1, row 1, far from the gaze
constexpr POINT kBetweenCells{550, 500};
constexpr int kInjectedPx = 2;            // absolute moves are scaled over the monitor and back
constexpr DWORD kClickWaitMs = 40000;     // start-up, the tracker's connection, a dwell of 0.8 s
constexpr DWORD kTheGrid2QuietMs = 1500;  // longer than a dwell
constexpr DWORD kTheGrid2ExitWaitMs = 30000;

std::string TheGrid2PointsCommand(const POINT& p) {
    return "points " + std::to_string(p.x) + "," + std::to_string(p.y);
}

COLORREF ScreenPixel(const POINT& p) {
    HDC screen = GetDC(nullptr);
    const COLORREF pixel = GetPixel(screen, p.x, p.y);
    ReleaseDC(nullptr, screen);
    return pixel;
}

// The program's cells are red at a quarter opacity over the stand-in's light cells.
bool LooksPaintedRed(COLORREF pixel) {
    return GetRValue(pixel) > GetGValue(pixel) + 40 && GetRValue(pixel) > GetBValue(pixel) + 40;
}

std::string TheGrid2Describe(const std::vector<Grid2StandinProcess::Click>& clicks) {
    std::string text;
    for (const auto& click : clicks)
        text += (click.column ? click.grid + " " + std::to_string(click.column) + "," + std::to_string(click.row)
                              : std::string("miss")) +
                " at " + std::to_string(click.at.x) + "," + std::to_string(click.at.y) + "; ";
    return text.empty() ? "no clicks" : text;
}

bool TheGrid2Near(const POINT& p, const POINT& q) {
    return std::abs(p.x - q.x) <= kInjectedPx && std::abs(p.y - q.y) <= kInjectedPx;
}

class TheGrid2Program : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        std::error_code error;
        std::filesystem::remove_all(SensorySoftware(), error);
        TestRegistryKey::SetText(kProductKey, L"FeedbackServer", L"127.0.0.1");
    }
    void TearDown() override {
        if (started_) {
            EXPECT_TRUE(PostQuitWhenQueueExists(program_));
            EXPECT_EQ(program_.Wait(kTheGrid2ExitWaitMs), 0);
        }
        standin_.Stop();
        std::error_code error;
        std::filesystem::remove_all(SensorySoftware(), error);
        ProgramTest::TearDown();
    }

    static std::filesystem::path Documents() {
        return std::filesystem::path(GetKnownFolderPath(FOLDERID_PublicDocuments).CStr());
    }
    static std::filesystem::path SensorySoftware() { return Documents() / L"Sensory Software"; }

    void StartProgram(const POINT& gaze) {
        const std::wstring& profile = profileKey_;
        TestRegistryKey::SetDword(profile, L"MouseMode", 2);
        TestRegistryKey::SetDword(profile, L"ActivationMethod", 0);
        TestRegistryKey::SetDword(profile, L"MouseDwellStartDelay", 200);
        TestRegistryKey::SetDword(profile, L"MouseDwellDuration", 600);
        // Wine's GetCursorPos falls back to the X pointer soon after an injected move: a late look
        // at it must not hold the gaze pointer as if the user had moved the mouse.
        TestRegistryKey::SetDword(profile, L"MouseIdleDelay", 0);
        const std::string script = "blink-interval 0; generator on; " + TheGrid2PointsCommand(gaze);
        // Minimised: the mode bar stays hidden, so the gaze drives the pointer from the start.
        ASSERT_TRUE(
            program_.Start(L"Tessivo.exe", L"",
                           temp_.TempEnvironment() + L"\nQVSIM_SCRIPT=" + std::wstring(script.begin(), script.end()),
                           SW_SHOWMINNOACTIVE));
        started_ = true;
    }

    std::string Log() const { return ReadProgramLog(temp_); }

    TempFolder temp_{L"tessivo-grid"};
    Grid2StandinProcess standin_{Documents(), kGridRect};
    ChildProcess program_;
    bool started_ = false;
};

TEST_F(TheGrid2Program, ADwellClicksTheCentreOfTheGazedCellOnceAndFollowsTheGridThatShows) {
    SetCursorPos(60, 1020);  // the X pointer away from the grid
    ASSERT_TRUE(standin_.Start(L"user Clive Home; grid Home 3 1; grid Main 4 3"));
    ASSERT_NO_FATAL_FAILURE(StartProgram(kGazeInMain));

    ASSERT_TRUE(standin_.WaitForClicks(1, kClickWaitMs)) << "no click reached The Grid 2\n" << Log();
    // The gaze rests, by the program's own samples, long enough for a second dwell, which must not come.
    ASSERT_TRUE(WaitForSimGazeMs(program_.ProcessId(), kTheGrid2QuietMs, kClickWaitMs));
    std::vector<Grid2StandinProcess::Click> clicks = standin_.Clicks();
    ASSERT_EQ(clicks.size(), 1u) << TheGrid2Describe(clicks);
    EXPECT_EQ(clicks[0].grid, "Main");
    EXPECT_EQ(clicks[0].column, 2);
    EXPECT_EQ(clicks[0].row, 2);
    EXPECT_TRUE(TheGrid2Near(clicks[0].at, kMainCentre)) << TheGrid2Describe(clicks) << " (the gaze rests at 600,500)";

    // The overlay paints the cells it knows; the gaps between them stay as The Grid 2 drew them.
    EXPECT_TRUE(WaitUntil([] { return LooksPaintedRed(ScreenPixel(kInFirstCell)); }, 5000))
        << "a cell's pixel: " << std::hex << ScreenPixel(kInFirstCell) << "\n"
        << Log();
    EXPECT_EQ(ScreenPixel(kBetweenCells), RGB(48, 64, 96)) << std::hex << ScreenPixel(kBetweenCells);

    // The Grid 2 shows another grid, and the user looks at one of its cells.
    // The gaze moves at once: where it rests now, only Second's cells make a dwell.
    ASSERT_TRUE(standin_.Command(L"grid Second 2 2"));
    ASSERT_EQ(AskSimPipe(program_.ProcessId(), TheGrid2PointsCommand(kGazeInSecond)), "ok");
    ASSERT_TRUE(standin_.WaitForClicks(2, kClickWaitMs)) << TheGrid2Describe(standin_.Clicks());
    ASSERT_TRUE(WaitForSimGazeMs(program_.ProcessId(), kTheGrid2QuietMs, kClickWaitMs));
    clicks = standin_.Clicks();
    ASSERT_EQ(clicks.size(), 2u) << TheGrid2Describe(clicks);
    EXPECT_EQ(clicks[1].grid, "Second");
    EXPECT_EQ(clicks[1].column, 2);
    EXPECT_EQ(clicks[1].row, 1);
    EXPECT_TRUE(TheGrid2Near(clicks[1].at, kSecondCentre)) << TheGrid2Describe(clicks);
}

}  // namespace
