// The click target itself, judged with real injected input before it judges the program: what
// SendInput does at a point of its window must come back as the same messages at the same screen
// point, and nothing must come back from a click beside it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ClickTarget.h"

namespace {

using programtest::ClickTarget;
using programtest::Describe;
using programtest::MouseRecord;
using programtest::Near;
using programtest::PutDisplayPointerAt;

constexpr RECT kTargetRect{700, 300, 1100, 600};
constexpr DWORD kWaitMs = 5000;

// As the program injects a move: absolute, scaled over the primary monitor.
bool InjectMove(const POINT& p) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = p.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = p.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_MOVE_NOCOALESCE | MOUSEEVENTF_ABSOLUTE;
    return SendInput(1, &input, sizeof input) == 1;
}

bool InjectButton(DWORD flag) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flag;
    return SendInput(1, &input, sizeof input) == 1;
}

struct InjectedCase {
    const char* name;
    POINT offset;  // from the target's centre
    std::vector<DWORD> buttons;
    std::vector<std::string> expected;
};

void PrintTo(const InjectedCase& c, std::ostream* out) {
    *out << c.name;
}

class ClickTargetRecords : public testing::TestWithParam<InjectedCase> {};

TEST_P(ClickTargetRecords, InjectedInputComesBackAtItsScreenPoint) {
    const InjectedCase& c = GetParam();
    ClickTarget target(kTargetRect);
    ASSERT_TRUE(target.Start());
    const POINT start{kTargetRect.left + 30, kTargetRect.top + 60};
    const POINT at{target.Center().x + c.offset.x, target.Center().y + c.offset.y};
    const bool inside = PtInRect(&kTargetRect, at) != FALSE;

    auto movedTo = [](const POINT& p) {
        return [p](const std::vector<MouseRecord>& records) {
            return std::any_of(records.begin(), records.end(),
                               [&](const MouseRecord& r) { return r.message == "move" && Near(r.at, p, 1); });
        };
    };
    // The X pointer's own motion from SetCursorPos arrives late; injected input must not come before it.
    // Wine now and then drops that motion: the pointer is parked again a pixel further on.
    bool parked = false;
    for (int attempt = 0; attempt < 3 && !parked; ++attempt) {
        const POINT there{start.x + attempt, start.y};
        SetCursorPos(there.x, there.y);
        parked = target.WaitUntil(movedTo(there), kWaitMs / 3);
    }
    ASSERT_TRUE(parked);
    ASSERT_TRUE(InjectMove(at));
    auto movedThere = movedTo(at);
    if (inside) {
        EXPECT_TRUE(target.WaitUntil(movedThere, kWaitMs)) << "no move recorded at " << at.x << "," << at.y;
    }
    // Wine leaves the X pointer where it was parked and soon reports it again as the pointer's
    // place: buttons injected a moment later would land there, not where Windows has the pointer.
    PutDisplayPointerAt(at);
    for (DWORD flag : c.buttons)
        ASSERT_TRUE(InjectButton(flag));

    target.WaitUntil([&](const std::vector<MouseRecord>&) { return target.Buttons().size() >= c.expected.size(); },
                     kWaitMs);
    // Input comes in the order it was injected: once a later move into the window has arrived,
    // every button before it has reached the window or never will.
    const POINT marker{kTargetRect.left + 12, kTargetRect.bottom - 12};
    ASSERT_TRUE(InjectMove(marker));
    ASSERT_TRUE(target.WaitUntil(movedTo(marker), kWaitMs)) << "the later move did not arrive";
    const std::vector<MouseRecord> buttons = target.Buttons();
    std::vector<std::string> received;
    for (const MouseRecord& record : buttons) {
        received.push_back(record.message);
        EXPECT_TRUE(Near(record.at, at, 1)) << record.message << " at " << record.at.x << "," << record.at.y;
    }
    EXPECT_EQ(received, c.expected) << Describe(buttons);
    if (!inside) {
        EXPECT_FALSE(movedThere(target.Records())) << "a move beside the window reached it";
    }
}

const InjectedCase kInjectedCases[] = {
    {"LeftClick", {0, 0}, {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP}, {"left-down", "left-up"}},
    {"DoubleClick",
     {40, -30},
     {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP},
     {"left-down", "left-up", "left-double", "left-up"}},
    {"RightClick", {-120, 70}, {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP}, {"right-down", "right-up"}},
    {"ClickBesideTheWindow", {400, 0}, {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP}, {}},
};

INSTANTIATE_TEST_SUITE_P(Injected, ClickTargetRecords, testing::ValuesIn(kInjectedCases),
                         [](const testing::TestParamInfo<InjectedCase>& info) { return std::string(info.param.name); });

}  // namespace
