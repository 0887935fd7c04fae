// The Grid 2 support against our stand-in Grid 2 in a process of its own: the worker's passes
// follow the stand-in's log and files to the cells of its window, and the gaze step snaps the
// dwell marker to the gazed cell, clicks its centre and parks the pointer. The support runs on the
// overlay test parts (fake mouse, fake dwell display, the test's clock); its passes and gaze steps
// run on the test's thread.
//
// The worker tests put the stand-in's window beyond the right edge of the screen, where it covers
// nothing another test reads; the gaze tests need it on the screen and run alone.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OverlayTestSupport.h"
#include "core/Callback.h"
#include "core/StringA.h"
#include "gaze/TheGrid2Support.h"
#include "gaze/TheGrid2Window.h"
#include "standins/grid2/Grid2Standin.h"
#include "support/Grid2StandinProcess.h"
#include "support/TempFolder.h"
#include "support/WaitUntil.h"
#include "ui/RenderContext.h"
#include "ui/UIWindowsImage.h"

using overlaytest::OverlayFixture;
using Inputs = std::vector<std::string>;

namespace {

// 1007 x 707: W = 1006 and H = 706, for which the cells of a 4 x 3 grid are worked out below.
constexpr RECT kOffScreen{2200, 100, 3207, 807};
constexpr RECT kOnScreen{200, 150, 1207, 857};
const std::wstring kMainGrid = L"user Clive Home; grid Home 3 1; grid Main 4 3";

std::string TheGrid2SupportDescribe(const Rect<int>& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

std::vector<std::string> TheGrid2SupportDescribe(const std::vector<Rect<int>>& cells) {
    std::vector<std::string> text;
    for (const Rect<int>& cell : cells)
        text.push_back(TheGrid2SupportDescribe(cell));
    return text;
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class GridSupport : public testing::Test {
protected:
    explicit GridSupport(const RECT& rect = kOffScreen) : standin(documents.Path(), rect) {
        support.gridChanged.Add(this, MakeDirectCallback(this, &GridSupport::OnGridChanged));
    }
    ~GridSupport() override { support.gridChanged.Remove(this); }

    TheGrid2Support::Services Services() {
        TheGrid2Support::Services services = f.GridServices();
        services.documents = StringW(documents.Path().wstring().c_str());
        return services;
    }
    void OnGridChanged() { ++announcements; }
    // One pass; how many announcements it made.
    int Pass() {
        const int before = announcements;
        support.RunPass();
        return announcements - before;
    }
    // The Grid 2's log line for a jump to a grid.
    bool JumpTo(const std::wstring& grid) {
        return standin.Command(L"log ExecuteSingleCommand id: jump.to parameter 1: '" + grid + L"'");
    }
    std::filesystem::path UsersFolder() const {
        return documents.Path() / L"Sensory Software" / L"The Grid 2" / L"Users";
    }

    OverlayFixture f;
    TempFolder documents{L"grid2-documents"};
    TheGrid2Support support{Services()};
    Grid2StandinProcess standin;
    std::atomic<int> announcements{0};
};

const std::vector<std::string> kMainCells = {
    "12,12-245,229",  "261,12-495,229",  "511,12-745,229",  "761,12-995,229",   //
    "12,245-245,462", "261,245-495,462", "511,245-745,462", "761,245-995,462",  //
    "12,478-245,695", "261,478-495,695", "511,478-745,695", "761,478-995,695",
};

TEST_F(GridSupport, TheLogNamesTheGridWhoseCellsLieOverTheWindow) {
    ASSERT_TRUE(standin.Start(kMainGrid));
    EXPECT_EQ(Pass(), 1);
    EXPECT_EQ(TheGrid2SupportDescribe(support.GridRect()), "2200,100-3206,806");
    EXPECT_EQ(TheGrid2SupportDescribe(support.Cells()), kMainCells);
    EXPECT_EQ(Pass(), 0) << "nothing changed";

    // The window moves: the cells go with it (they are relative to the grid area).
    ASSERT_TRUE(SetWindowPos(standin.Window(), nullptr, 2300, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    EXPECT_EQ(Pass(), 1);
    EXPECT_EQ(TheGrid2SupportDescribe(support.GridRect()), "2300,120-3306,826");
    EXPECT_EQ(TheGrid2SupportDescribe(support.Cells()), kMainCells);
    ASSERT_TRUE(support.CellAt({300, 300}));
    EXPECT_EQ(TheGrid2SupportDescribe(*support.CellAt({300, 300})), "261,245-495,462");
    EXPECT_FALSE(support.CellAt({250, 300})) << "between two cells";
}

TEST_F(GridSupport, GridChangesInTheLogAreFollowed) {
    ASSERT_TRUE(standin.Start(kMainGrid));
    Pass();
    struct Step {
        const wchar_t* command;
        size_t cells;
        std::string first;
    };
    const Step steps[] = {
        {L"grid Second 2 2", 4, "12,12-495,345"},
        {L"home", 3, "12,12-329,695"},  // the start grid of settings.xml
        {L"grid Spans 4 3 1,1,2,1 3,3", 2, "12,12-495,229"},
        {L"log JumpBack, Jumping back to: 'Main'", 12, kMainCells[0]},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(StringA(StringW(step.command)).CStr()));
        ASSERT_TRUE(standin.Command(step.command));
        EXPECT_EQ(Pass(), 1);
        const std::vector<Rect<int>> cells = support.Cells();
        ASSERT_EQ(cells.size(), step.cells);
        EXPECT_EQ(TheGrid2SupportDescribe(cells[0]), step.first);
    }
}

TEST_F(GridSupport, ALogThatRestartsIsReadFromItsBeginning) {
    ASSERT_TRUE(standin.Start(L"log " + std::wstring(300, L'=') + L"; " + kMainGrid));
    Pass();
    ASSERT_EQ(support.Cells().size(), 12u);
    // The Grid 2 starts again with a new, shorter log that shows another grid.
    ASSERT_TRUE(standin.Command(L"new-log; grid Second 2 2"));
    EXPECT_EQ(Pass(), 1);
    EXPECT_EQ(support.Cells().size(), 4u);
}

TEST_F(GridSupport, UnreadableGridFilesLeaveThePreviousCells) {
    ASSERT_TRUE(standin.Start(kMainGrid));
    Pass();
    struct Case {
        const char* name;
        std::string xml;  // empty: no file
    };
    const Case cases[] = {
        {"Broken", "<sensorygrid><grid><rows>2</rows><cols>"},
        {"Binary", std::string("\0\xff\xfe<\x01", 5)},
        {"Absent", ""},
        {"NoRows",
         "<sensorygrid><grid><cols>2</cols><cells><cell x=\"1\" y=\"1\"><commands/></cell></cells></grid>"
         "</sensorygrid>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring name(c.name, c.name + strlen(c.name));
        if (!c.xml.empty())
            WriteFile(UsersFolder() / L"Clive" / L"Grids" / name / L"grid.xml", c.xml);
        ASSERT_TRUE(JumpTo(name));
        Pass();
        // A grid that parses but has no rows has no cells; the others keep what was there.
        EXPECT_EQ(support.Cells().size(), std::string(c.name) == "NoRows" ? 0u : 12u);
        ASSERT_TRUE(JumpTo(L"Main"));
        Pass();
        EXPECT_EQ(support.Cells().size(), 12u);
    }
}

TEST_F(GridSupport, NamesWithPathPartsReadNothingOutsideTheGridFolder) {
    ASSERT_TRUE(standin.Start(kMainGrid));
    Pass();
    // Readable files of a single cell wherever the names would lead.
    const std::string oneCell =
        "<sensorygrid><grid><rows>1</rows><cols>1</cols><cells><cell x=\"1\" y=\"1\"><commands/></cell></cells>"
        "</grid></sensorygrid>";
    const std::string settings = "<user><start><startgrid>..\\..\\..\\..\\..\\Outside</startgrid></start></user>";
    WriteFile(documents.Path() / L"Outside" / L"grid.xml", oneCell);
    WriteFile(documents.Path() / L"Outside" / L"Grids" / L"Main" / L"grid.xml", oneCell);
    WriteFile(documents.Path() / L"Outside" / L"Settings0" / L"settings.xml", settings);
    WriteFile(UsersFolder() / L"Evil" / L"Settings0" / L"settings.xml", settings);
    const wchar_t* lines[] = {
        L"ExecuteSingleCommand id: jump.to parameter 1: '..\\..\\..\\..\\..\\Outside'",
        L"ExecuteSingleCommand id: jump.to parameter 1: '../../../../../Outside'",
        L"Applying user settings for: ..\\..\\..\\Outside",
        L"OpenGrid: '..\\..\\..\\Outside'.gwx",
        L"ExecuteSingleCommand id: jump.to parameter 1: 'C:\\Outside'",
        L"ExecuteSingleCommand id: jump.to parameter 1: '..'",
        L"Applying user settings for: Evil",  // a user whose start grid leaves the folder
        L"ExecuteSingleCommand id: jump.home",
    };
    for (const wchar_t* line : lines) {
        SCOPED_TRACE(std::string(StringA(StringW(line)).CStr()));
        ASSERT_TRUE(standin.Command(std::wstring(L"log ") + line));
        Pass();
        EXPECT_EQ(support.Cells().size(), 12u) << "a file outside the grid folder was read";
    }
}

TEST_F(GridSupport, AMinimisedGridHasNoCellsUntilItComesBack) {
    ASSERT_TRUE(standin.Start(kMainGrid));
    Pass();
    UIWindowsImage image;
    ASSERT_TRUE(support.PaintCells(image));
    image.ownedImage->GetDrawContext()->EndDraw();
    EXPECT_EQ(image.position, (Vector2<int>{2200, 100}));
    EXPECT_EQ(image.size, (Vector2<int>{1007, 707}));

    ShowWindow(standin.Window(), SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(standin.Window()) != 0; }));
    EXPECT_EQ(Pass(), 1);
    EXPECT_TRUE(support.Cells().empty());
    EXPECT_FALSE(support.PaintCells(image));

    ShowWindow(standin.Window(), SW_RESTORE);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(standin.Window()) == 0; }));
    EXPECT_EQ(Pass(), 1);
    EXPECT_EQ(TheGrid2SupportDescribe(support.Cells()), kMainCells);

    // A grid whose program ended: its cells are announced once more, so the overlay clears them.
    standin.Stop();
    ASSERT_TRUE(WaitUntil([&] {
        GridWindowSearch search;
        FindGridWindow(search);
        return search.found == nullptr;
    }));
    EXPECT_EQ(Pass(), 1);
    EXPECT_FALSE(support.PaintCells(image));
}

// A window of ours with The Grid 2's class and title, shown above the real one.
class LookAlikeWindow {
public:
    LookAlikeWindow() {
        WNDCLASSEXW windowClass{sizeof windowClass};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"ThunderRT6FormDC";
        RegisterClassExW(&windowClass);
        window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, L"ThunderRT6FormDC", L"The Grid 2 - look-alike",
                                  WS_POPUP | WS_VISIBLE, 2250, 150, 300, 200, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    }
    ~LookAlikeWindow() { DestroyWindow(window_); }
    LookAlikeWindow(const LookAlikeWindow&) = delete;
    LookAlikeWindow& operator=(const LookAlikeWindow&) = delete;
    HWND Get() const { return window_; }

private:
    HWND window_ = nullptr;
};

// The worker's search (no point) and the gaze step's (a point) agree: both pass over our own
// window of the grid's class and find the other program's, and neither finds one that went.
TEST_F(GridSupport, BothSearchesFindOnlyAnotherProgramsGridWindow) {
    LookAlikeWindow ours;
    ASSERT_NE(ours.Get(), nullptr);
    GridWindowSearch byClass;
    GridWindowSearch atPoint;
    atPoint.point = Vector2<int>{2300, 200};
    FindGridWindow(byClass);
    FindGridWindow(atPoint);
    EXPECT_EQ(byClass.found, nullptr) << "our own window is never The Grid 2";
    EXPECT_EQ(atPoint.found, nullptr);

    ASSERT_TRUE(standin.Start(kMainGrid));
    FindGridWindow(byClass);
    FindGridWindow(atPoint);
    EXPECT_EQ(byClass.found, standin.Window());
    EXPECT_EQ(atPoint.found, standin.Window());
    EXPECT_EQ(atPoint.underPoint, standin.Window()) << "ours is passed over even where it lies on top";

    ShowWindow(standin.Window(), SW_HIDE);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(standin.Window()) == 0; }));
    FindGridWindow(byClass);
    EXPECT_EQ(byClass.found, nullptr) << "a hidden window is not looked at";
}

TEST_F(GridSupport, WithoutThePublicDocumentsFolderNothingOfTheGrid2IsRead) {
    ASSERT_TRUE(standin.Start(kMainGrid));
    TheGrid2Support::Services services = f.GridServices();
    services.findDocuments = [] { return StringW(); };  // the known-folder lookup failed
    TheGrid2Support unsupported(services);
    EXPECT_FALSE(unsupported.IsSupported());
    EXPECT_EQ(unsupported.GetSettingsFilePath(L"Clive").length, 0u) << "a path below the current drive's root";
    EXPECT_EQ(unsupported.GetGridFilePath(L"Clive", L"Main").length, 0u);
    unsupported.RunPass();
    EXPECT_TRUE(unsupported.Cells().empty());
    EXPECT_TRUE(unsupported.GridRect().right < unsupported.GridRect().left) << "not even the window is looked for";
}

// ---- The gaze step, with the stand-in on the screen ----

// The cell at column 2, row 2 of Main spans (461, 395) to (695, 612) on the screen.
const Vector2<double> kInCell{500.0, 450.0};
const std::string kCentre = "578,504";
const Inputs kParked{"move 205,155", "move 960,0"};  // by the grid's corner to the top centre
const Inputs kClickedAndParked{"move 578,504", "left down", "left up", "move 205,155", "move 960,0"};

class GridGaze : public GridSupport {
protected:
    GridGaze() : GridSupport(kOnScreen) {}

    void SetUp() override {
        ASSERT_TRUE(standin.Start(kMainGrid));
        Pass();
        ASSERT_EQ(support.Cells().size(), 12u);
        f.Set(MouseBlinkStartDelay, 100);
        f.grid = &support;
    }
    // Copies the method and timings into the tracker manager, as the overlay does.
    void UseMethod(int method) {
        f.Set(ActivationMethod, method);
        f.Overlay().ApplySettings();
    }
    // Eyes on point from fromMs to toMs, then the overlay's tick at toMs.
    void LookAt(const Vector2<double>& point, int64_t fromMs, int64_t toMs) {
        f.Fixate(point, fromMs, toMs);
        f.AtMs(toMs);
        f.Overlay().GazeTick();
    }
    static Inputs Join(Inputs a, const Inputs& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

class GridGazeDwell : public GridGaze, public testing::WithParamInterface<int64_t> {};

// The dwell of 500 + 1000 ms starts when the gaze enters the cell at 100 ms.
TEST_P(GridGazeDwell, TheMarkerSnapsToTheCellsCentreAndTheDwellClicksItOnce) {
    const int64_t tickMs = GetParam();
    const bool due = tickMs >= 1600;
    UseMethod(0);
    LookAt(kInCell, 0, 100);
    EXPECT_EQ(f.dwell.calls, std::vector<std::string>{"start " + kCentre});
    EXPECT_EQ(f.Inputs(), kParked) << "the pointer waits at the top centre, not on the gaze";

    LookAt(kInCell, 110, tickMs);
    EXPECT_EQ(f.Inputs(), due ? Join(kParked, kClickedAndParked) : kParked);
    LookAt(kInCell, tickMs + 10, tickMs + 2000);
    EXPECT_EQ(f.Inputs(), Join(kParked, kClickedAndParked)) << "one click for one dwell";
    EXPECT_EQ(f.dwell.calls.back(), "move " + kCentre) << "the marker stays on the centre";
}

// 1599: a millisecond early. 5000: a tick that comes late still clicks.
INSTANTIATE_TEST_SUITE_P(Ticks, GridGazeDwell, testing::Values(1599, 1600, 5000));

TEST_F(GridGaze, ABlinkClicksTheMarkedCellOnce) {
    UseMethod(1);
    LookAt(kInCell, 0, 100);
    EXPECT_EQ(f.dwell.calls, std::vector<std::string>{"marker " + kCentre});
    f.Fixate(kInCell, 110, 390);
    f.CloseEyes(400, 700);  // a blink well after the marker came up
    LookAt(kInCell, 710, 900);
    LookAt(kInCell, 910, 1000);
    EXPECT_EQ(f.Inputs(), Join(kParked, kClickedAndParked));
}

struct NoClickCase {
    const char* name;
    int method;
    int mouseMode;
    std::vector<std::string> dwellCalls;
};

class GridGazeWithoutClicks : public GridGaze, public testing::WithParamInterface<NoClickCase> {};

TEST_P(GridGazeWithoutClicks, TheGazeSnapsAndParksButNeverClicks) {
    const NoClickCase& c = GetParam();
    f.Set(MouseMode, c.mouseMode);
    UseMethod(c.method);
    LookAt(kInCell, 0, 100);
    LookAt(kInCell, 110, 9000);
    EXPECT_EQ(f.dwell.calls, c.dwellCalls);
    EXPECT_EQ(f.Inputs(), kParked);
}

INSTANTIATE_TEST_SUITE_P(Modes, GridGazeWithoutClicks,
                         testing::Values(NoClickCase{"SwitchMethod", 2, 2, {}},  // the switch key clicks, not the gaze
                                         NoClickCase{"MoveOnlyMode", 0, 1, {"start " + kCentre, "move " + kCentre}}),
                         [](const testing::TestParamInfo<NoClickCase>& info) { return std::string(info.param.name); });

// The title bar is found in a copy of the one column the search reads. Whether our own layered
// windows stay out of that copy cannot be seen here: Wine reads another program's window from the
// screen, with whatever lies over it.
TEST_F(GridGaze, WithItsOwnTitleBarTheGridBeginsBelowIt) {
    ASSERT_TRUE(standin.Command(L"title-bar on; grid Second 2 2"));
    const std::string below = "200," + std::to_string(150 + kGrid2StandinTitleBarRows) + "-1206,856";
    EXPECT_TRUE(WaitUntil([&] {
        Pass();  // until The Grid 2 has painted its title bar
        return TheGrid2SupportDescribe(support.GridRect()) == below;
    })) << TheGrid2SupportDescribe(support.GridRect());
}

TEST_F(GridGaze, ACellReachingBeyondTheGridIsClickedInsideIt) {
    // The last column magnified three times: the cell would end 288 pixels right of the window.
    ASSERT_TRUE(standin.Command(L"grid Wide 4 3 4,2,3,1"));
    Pass();
    ASSERT_EQ(TheGrid2SupportDescribe(support.Cells()), std::vector<std::string>{"761,245-1006,462"});
    UseMethod(0);
    LookAt({1100.0, 500.0}, 0, 100);
    LookAt({1100.0, 500.0}, 110, 1700);
    EXPECT_EQ(f.Inputs(), Join(kParked, {"move 1084,504", "left down", "left up", "move 205,155", "move 960,0"}));
}

TEST_F(GridGaze, AWindowThatShrankSinceTheCellsWereComputedGetsNoClickBelowIt) {
    // 300 pixels high now; the cells are still those of the 707 pixels, until the worker's next pass.
    ASSERT_TRUE(SetWindowPos(standin.Window(), nullptr, 0, 0, 1007, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    UseMethod(0);
    LookAt({500.0, 440.0}, 0, 100);  // on the window, in the cell whose centre lies below it now
    EXPECT_EQ(f.dwell.calls, std::vector<std::string>{"start " + kCentre});
    LookAt({500.0, 440.0}, 110, 1700);
    EXPECT_EQ(f.Inputs(), kParked) << "the click would land on whatever lies below The Grid 2";
}

TEST_F(GridGaze, AWindowOverTheGridOrTheGapsBetweenCellsTakeTheDwellAway) {
    UseMethod(0);
    LookAt(kInCell, 0, 100);
    LookAt({703.0, 450.0}, 110, 300);  // between two cells: still The Grid 2's, but no cell
    EXPECT_EQ(f.dwell.calls, (std::vector<std::string>{"start " + kCentre, "hide"}));
    LookAt(kInCell, 310, 400);
    LookAt(kInCell, 410, 1200);  // the dwell started again at 400
    EXPECT_EQ(f.Inputs(), kParked);

    // Another program's window comes up over the gazed cell: the gaze is the overlay's again.
    TempFolder folder(L"grid2-cover");
    const std::filesystem::path record = folder.Path() / L"record.txt";
    ChildProcess cover;
    ASSERT_TRUE(cover.Start(L"click_target.exe", L"450 400 300 200 \"" + record.wstring() + L"\""));
    ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(record).find("ready") != std::string::npos; }, 20000));
    LookAt(kInCell, 1210, 3000);
    const std::vector<std::string>& calls = f.dwell.calls;
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"hide", "start 500,450"}))
        << "the overlay's own dwell takes over at the gaze";
    EXPECT_EQ(f.Inputs(), Join(kParked, {"move 500,450"})) << "no click: the dwell went with the window";
    cover.Kill();
}

}  // namespace
