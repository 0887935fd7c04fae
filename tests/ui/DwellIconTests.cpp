// The dwell icon: the circle it draws for a progress, and its animation on real root timers (step
// mode, repeating, hiding and showing again) and on the test clock (time mode with its delay).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ScreenGrab.h"
#include "TestClock.h"
#include "TreeSupport.h"
#include "ui/UIWindowsDwellIcon.h"

using namespace screentest;
using namespace treetest;

namespace {

// Records the progress after every tick of its own.
class RecordingIcon : public UIWindowsDwellIcon {
public:
    int OnTimer(int id) override {
        const bool tick = tickTimerId != 0 && id == tickTimerId;
        const int result = UIWindowsDwellIcon::OnTimer(id);
        if (tick)
            ticks.push_back(progress);
        return result;
    }
    std::vector<uint32_t> ticks;  // GUI thread
};

bool IsRed(const Color32i& c) {
    return c.r >= 128 && c.g < 64 && c.b < 64;
}

struct CircleCase {
    uint8_t style;
    uint32_t progress;
    uint32_t maximum;
    int width;  // of the drawn circle, +-2 for antialiased edges
};

// One opaque icon of diameter 100 in a black window, drawn for each case.
class DwellIconDrawing : public testing::TestWithParam<CircleCase> {
protected:
    static void SetUpTestSuite() {
        root = new TestRoot(kLeft, kTop, 120, 120);
        root->backgroundColor = {0, 0, 0, 255};
        root->Show(ShowDefaultMode);
        GuiCall::On(root, [] {
            auto ownedIcon = std::make_unique<UIWindowsDwellIcon>();
            ownedIcon->SetDiameter(100);
            icon = root->AddChild(std::move(ownedIcon));
            icon->Show(0);
            icon->SetOpacity(255);  // drawn solid, so the screen shows the icon's own colour
            icon->CenterAt({60, 60});
        });
    }
    static void TearDownTestSuite() { delete root; }

    static constexpr int kLeft = 1300;
    static constexpr int kTop = 750;
    static inline TestRoot* root = nullptr;
    static inline UIWindowsDwellIcon* icon = nullptr;
};

TEST_P(DwellIconDrawing, TheCircleShrinksWithTheProgress) {
    const CircleCase& c = GetParam();
    ASSERT_TRUE(GuiCall::On(root, [&] {
        icon->SetStyle(c.style);
        icon->maximum = c.maximum;
        icon->progress = c.progress;
        icon->Invalidate();
        root->Render();
    }));
    const bool drawn = WaitForScreen(
        [&] {
            ScreenGrab grab(kLeft, kTop, 120, 120);
            return std::abs(grab.CountInRow(60, IsRed) - c.width) <= 2;
        },
        [&] { GuiCall::On(root, [] { root->Invalidate(); }); }, 2000);
    ScreenGrab grab(kLeft, kTop, 120, 120);
    EXPECT_TRUE(drawn) << "red run " << grab.CountInRow(60, IsRed) << ", expected " << c.width;
    if (c.width > 4) {
        EXPECT_EQ(grab.At(60, 60), Color32i(255, 0, 0, 255));
        EXPECT_EQ(grab.At(60, 60 - c.width / 2 - 3), Color32i(0, 0, 0, 255));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DwellIconDrawing,
                         testing::Values(CircleCase{1, 0, 200, 100}, CircleCase{1, 50, 200, 75},
                                         CircleCase{1, 100, 200, 50}, CircleCase{1, 200, 200, 0},
                                         // beyond the maximum, or no maximum at all: nothing, and no fault
                                         CircleCase{1, 250, 200, 0}, CircleCase{1, 0, 0, 0},
                                         // only style 1 draws
                                         CircleCase{0, 0, 200, 0}, CircleCase{2, 0, 200, 0}));

TEST(DwellIconSettings, TheStyleLivesInBitsThreeToFiveBesideArmedAndRepeat) {
    UIWindowsDwellIcon icon;
    icon.dwellFlags = DwellArmed | DwellRepeat;
    icon.SetStyle(1);
    EXPECT_EQ(icon.dwellFlags, DwellArmed | DwellRepeat | 0x04);
    EXPECT_EQ(icon.GetStyle(), 1);
    icon.SetStyle(7);
    EXPECT_EQ(icon.dwellFlags, DwellArmed | DwellRepeat | 0x1c);
    icon.SetStyle(0);
    EXPECT_EQ(icon.dwellFlags, DwellArmed | DwellRepeat);
}

TEST(DwellIconSettings, ASmallerDiameterStopsAtTheMinimumSize) {
    UIWindowsDwellIcon icon;
    icon.SetMinSize({20, 20});
    icon.SetDiameter(10);
    EXPECT_EQ(icon.diameter, 10);
    EXPECT_EQ(icon.size, Vector2<int>(20, 20));
}

class DwellIconAnimation : public testing::Test {
protected:
    void SetUp() override {
        root.backgroundColor = {0, 0, 0, 255};
        root.Show(ShowDefaultMode);
        ASSERT_NE(root.hwnd, nullptr);
        OnGui([&] {
            auto ownedIcon = std::make_unique<RecordingIcon>();
            ownedIcon->SetStyle(1);
            ownedIcon->SetDiameter(40);
            icon = root.AddChild(std::move(ownedIcon));
            icon->Show(0);
            icon->CenterAt({50, 50});
        });
    }
    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(&root, body)); }
    template <typename T>
    T Read(const std::function<T()>& read) {
        T value{};
        GuiCall::On(&root, [&] { value = read(); });
        return value;
    }
    bool Armed() {
        return Read<bool>([&] { return icon->IsArmed(); });
    }
    size_t Ticks() {
        return Read<size_t>([&] { return icon->ticks.size(); });
    }

    TestRoot root{1300, 600, 100, 100};
    RecordingIcon* icon = nullptr;
};

TEST_F(DwellIconAnimation, StepModeLastsTwentyTicksAndKeepsItsLastProgress) {
    OnGui([&] {
        icon->step = 10;
        icon->StartDwell();
        EXPECT_NE(icon->tickTimerId, 0);
        EXPECT_EQ(icon->delayTimerId, 0);
    });
    ASSERT_TRUE(WaitUntil([&] { return !Armed(); }));
    OnGui([&] {
        std::vector<uint32_t> expected;
        for (uint32_t p = 10; p <= 200; p += 10)
            expected.push_back(p);
        expected.push_back(200);  // the 21st tick stops the icon and keeps the progress
        EXPECT_EQ(icon->ticks, expected);
        EXPECT_FALSE(icon->IsRunning());
        EXPECT_EQ(icon->CurrentCircleDiameter(), 0u);
    });
}

TEST_F(DwellIconAnimation, TheRepeatingPreviewStartsAgainAtZero) {
    OnGui([&] {
        icon->step = 10;
        icon->StartRepeating();
    });
    ASSERT_TRUE(WaitUntil([&] { return Ticks() >= 23; }));
    OnGui([&] {
        EXPECT_EQ(icon->ticks[19], 200u);
        EXPECT_EQ(icon->ticks[20], 0u);
        EXPECT_EQ(icon->ticks[21], 10u);
        EXPECT_TRUE(icon->IsArmed());
        icon->Stop();
    });
}

TEST_F(DwellIconAnimation, ADwellStartedAfterAFinishedOneBeginsWithTheFullCircle) {
    OnGui([&] {
        icon->step = 10;
        icon->StartDwell();
    });
    ASSERT_TRUE(WaitUntil([&] { return !Armed(); }));
    OnGui([&] {
        icon->ticks.clear();
        icon->StartDwell();  // delay 0: the full circle at once
        EXPECT_EQ(icon->progress, 0u);
        EXPECT_EQ(icon->CurrentCircleDiameter(), 40u);
    });
    ASSERT_TRUE(WaitUntil([&] { return Ticks() >= 3; }));
    OnGui([&] {
        EXPECT_EQ(icon->ticks[0], 10u);
        EXPECT_EQ(icon->ticks[2], 30u);
        EXPECT_TRUE(icon->IsArmed());
    });
}

// Time mode on the test clock, each tick run at once on the GUI thread: the circle is full from the
// delay's end and shrinks to nothing over the duration, ending exactly at delay + duration.
TEST_F(DwellIconAnimation, TimeModeDrawsNothingDuringTheDelayThenShrinksOverTheDuration) {
    ScopedTestClock clock;
    const Time started = clock.Now();
    OnGui([&] {
        icon->step = 0;
        icon->delay = 150;
        icon->duration = 300;
        icon->StartDwell();
        EXPECT_NE(icon->delayTimerId, 0);
        EXPECT_EQ(icon->tickTimerId, 0);
        EXPECT_EQ(icon->CurrentCircleDiameter(), 0u);
        EXPECT_EQ(icon->startTime, started);
    });
    // The delay is the root timer's interval; its tick is run here rather than waited for.
    OnGui([&] {
        if (icon->delayTimerId != 0)
            icon->OnTimer(icon->delayTimerId);
        EXPECT_EQ(icon->delayTimerId, 0);
        EXPECT_NE(icon->tickTimerId, 0);
        EXPECT_EQ(icon->CurrentCircleDiameter(), 40u);
    });

    const struct {
        int elapsedMs;
        uint32_t progress;  // of the maximum, 200
        uint32_t diameter;
        bool armed;
    } moments[] = {
        {150, 0, 40, true},    // the delay's end: the full circle
        {300, 100, 20, true},  // half the duration
        {449, 199, 0, true},   // a millisecond before the end: (200 - 199) x 40 / 200 rounds down
        {450, 200, 0, false},  // the end: stopped, the progress kept
    };
    for (const auto& m : moments) {
        SCOPED_TRACE(m.elapsedMs);
        clock.Set(started + m.elapsedMs);
        OnGui([&] {
            if (icon->tickTimerId != 0)
                icon->OnTimer(icon->tickTimerId);
            EXPECT_EQ(icon->progress, m.progress);
            EXPECT_EQ(icon->CurrentCircleDiameter(), m.diameter);
            EXPECT_EQ(icon->IsArmed(), m.armed);
        });
    }
    OnGui([&] {
        EXPECT_FALSE(icon->IsRunning());
        EXPECT_EQ(icon->startTime, Time());
        for (size_t i = 1; i < icon->ticks.size(); ++i)
            EXPECT_GE(icon->ticks[i], icon->ticks[i - 1]);
    });
}

TEST_F(DwellIconAnimation, WithoutADurationTheFullCircleStaysUntilStopped) {
    OnGui([&] {
        icon->step = 0;
        icon->duration = 0;
        icon->StartDwell();
    });
    ASSERT_TRUE(WaitUntil([&] { return Ticks() >= 5; }));
    OnGui([&] {
        EXPECT_EQ(icon->progress, 0u);
        EXPECT_EQ(icon->CurrentCircleDiameter(), 40u);
        EXPECT_TRUE(icon->IsRunning());
        icon->Stop();
        EXPECT_FALSE(icon->IsRunning());
    });
}

TEST_F(DwellIconAnimation, HidingKeepsTheAnimationArmedAndShowingRestartsIt) {
    OnGui([&] {
        icon->step = 1;
        icon->StartDwell();
    });
    ASSERT_TRUE(WaitUntil([&] { return Ticks() >= 2; }));
    OnGui([&] {
        icon->Hide();
        EXPECT_FALSE(icon->IsRunning());
        EXPECT_TRUE(icon->IsArmed());
        icon->ticks.clear();
    });
    ASSERT_TRUE(LetTimersRun(root, static_cast<int>(icon->tickInterval)));
    EXPECT_EQ(Ticks(), 0u);
    OnGui([&] {
        icon->Show(0);
        EXPECT_TRUE(icon->IsRunning());
    });
    ASSERT_TRUE(WaitUntil([&] { return Ticks() >= 2; }));
    OnGui([&] { icon->Stop(); });
}

TEST_F(DwellIconAnimation, ADwellArmedWhileHiddenStartsWhenShown) {
    OnGui([&] {
        icon->Hide();
        icon->step = 10;
        icon->StartDwell();
        EXPECT_TRUE(icon->IsArmed());
        EXPECT_FALSE(icon->IsRunning());
        icon->Show(0);
        EXPECT_TRUE(icon->IsRunning());
    });
    ASSERT_TRUE(WaitUntil([&] { return !Armed(); }));
    EXPECT_EQ(Read<uint32_t>([&] { return icon->progress; }), 200u);
}

// The settings window's preview repeats inside a page: while the page or the window is hidden its
// timer would wake the window's thread for nothing.
TEST_F(DwellIconAnimation, AnIconOutOfSightWithItsParentRunsNoTimerUntilTheParentShows) {
    UIWindows* panel = nullptr;
    RecordingIcon* preview = nullptr;
    OnGui([&] {
        panel = root.AddChild(std::make_unique<UIWindows>());
        panel->SetRect({0, 0}, {100, 100}, true);
        auto ownedPreview = std::make_unique<RecordingIcon>();
        ownedPreview->SetStyle(1);
        ownedPreview->SetDiameter(40);
        preview = panel->AddChild(std::move(ownedPreview));
        preview->Show(0);
        preview->StartRepeating();
        EXPECT_TRUE(preview->IsArmed());
        EXPECT_FALSE(preview->IsRunning()) << "started in a panel that was never shown";
        panel->Show(0);
        EXPECT_TRUE(preview->IsRunning());
    });
    ASSERT_TRUE(WaitUntil([&] { return Read<size_t>([&] { return preview->ticks.size(); }) >= 2; }));
    OnGui([&] {
        panel->Hide();
        EXPECT_FALSE(preview->IsRunning());
        EXPECT_TRUE(preview->IsArmed());
    });
    // The window hidden with the panel shown: no timer either, until the window shows again.
    OnGui([&] { panel->Show(0); });
    root.Hide();
    OnGui([&] {
        EXPECT_FALSE(preview->IsRunning());
        preview->Stop();
        preview->StartRepeating();
        EXPECT_FALSE(preview->IsRunning()) << "armed while the window is hidden";
    });
    root.Show(ShowDefaultMode);
    OnGui([&] { EXPECT_TRUE(preview->IsRunning()); });
    OnGui([&] { preview->Stop(); });
}

}  // namespace
