// Window messages sent to a real root window and where they end up in its tree: mouse buttons,
// moves and leaves, capture, the cursor question, keys for the focus element, Esc, and the
// non-client hit test of a toolkit-drawn frame.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "TreeSupport.h"

using namespace treetest;

namespace {

constexpr int kRootInputLeft = 300;
constexpr int kRootInputTop = 600;

// The X pointer over a test window would send it real mouse messages of its own.
void ParkRootPointer() {
    SetCursorPos(1910, 1070);
}

class RootInput : public testing::Test {
protected:
    void SetUp() override {
        ParkRootPointer();
        UIWindowsRoot::LoadDwmFunctions();  // DWM's own message handling comes first when present
        // first (10,10 50x50) overlaps second (40,40 50x50); a panel (0,60 40x40) holds nested (5,5 20x20).
        // The root is not shown yet: adding lays nothing out.
        first = root.AddChild(ProbeAt(10, 10, 50, 50, firstLog));
        second = root.AddChild(ProbeAt(40, 40, 50, 50, secondLog));
        UIWindows* panel = root.AddChild(Block(0, 60, 40, 40));
        nested = panel->AddChild(ProbeAt(5, 5, 20, 20, nestedLog));
        for (UIWindows* e :
             {static_cast<UIWindows*>(first), static_cast<UIWindows*>(second), panel, static_cast<UIWindows*>(nested)})
            e->flags |= ElementVisible;
        root.Show(ShowDefaultMode);
        ASSERT_NE(root.hwnd, nullptr);
    }

    LRESULT Send(UINT msg, int x, int y) { return SendMessageW(root.hwnd, msg, 0, MAKELPARAM(x, y)); }
    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(&root, body)); }

    TestRoot root{kRootInputLeft, kRootInputTop, 100, 100};
    std::shared_ptr<ProbeElement::Log> firstLog = std::make_shared<ProbeElement::Log>();
    std::shared_ptr<ProbeElement::Log> secondLog = std::make_shared<ProbeElement::Log>();
    std::shared_ptr<ProbeElement::Log> nestedLog = std::make_shared<ProbeElement::Log>();
    ProbeElement* first = nullptr;
    ProbeElement* second = nullptr;
    ProbeElement* nested = nullptr;
};

struct ButtonCase {
    const char* name;
    UINT message;
    Vector2<int> point;      // in the window
    const char* firstEvent;  // nullptr: the element hears nothing
    const char* nestedEvent;
};

TEST_F(RootInput, MouseMessagesReachTheElementUnderThePointer) {
    const ButtonCase cases[] = {
        {"left press over the overlap goes to the earlier child", WM_LBUTTONDOWN, {45, 45}, "down", nullptr},
        {"left release", WM_LBUTTONUP, {45, 45}, "up", nullptr},
        {"right press", WM_RBUTTONDOWN, {45, 45}, "right", nullptr},
        {"right release reaches the same slot", WM_RBUTTONUP, {45, 45}, "right", nullptr},
        {"move", WM_MOUSEMOVE, {45, 45}, "move", nullptr},
        {"middle button reaches no element", WM_MBUTTONDOWN, {45, 45}, nullptr, nullptr},
        {"a nested element gets its own coordinates", WM_LBUTTONDOWN, {12, 72}, nullptr, "down"},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        OnGui([&] {
            firstLog->events.clear();
            firstLog->points.clear();
            nestedLog->events.clear();
            nestedLog->points.clear();
        });
        Send(c.message, c.point.x, c.point.y);
        OnGui([&] {
            if (c.firstEvent) {
                ASSERT_EQ(firstLog->events.size(), 1u);
                EXPECT_STREQ(firstLog->events[0], c.firstEvent);
                EXPECT_EQ(firstLog->points[0], Vector2<int>(c.point.x - 10, c.point.y - 10));
            } else {
                EXPECT_TRUE(firstLog->events.empty());
            }
            if (c.nestedEvent) {
                ASSERT_EQ(nestedLog->events.size(), 1u);
                EXPECT_STREQ(nestedLog->events[0], c.nestedEvent);
                EXPECT_EQ(nestedLog->points[0], Vector2<int>(c.point.x - 5, c.point.y - 65));
            } else {
                EXPECT_TRUE(nestedLog->events.empty());
            }
        });
    }
    EXPECT_TRUE(secondLog->events.empty());  // the earlier child took every event over the overlap
}

TEST_F(RootInput, ADecliningElementPassesTheEventOnToTheNext) {
    first->takes = false;
    Send(WM_LBUTTONDOWN, 45, 45);
    OnGui([&] {
        EXPECT_EQ(firstLog->events.size(), 1u);
        ASSERT_EQ(secondLog->events.size(), 1u);
        EXPECT_EQ(secondLog->points[0], Vector2<int>(5, 5));
    });
}

TEST_F(RootInput, ACapturingElementGetsEveryButtonInItsCoordinates) {
    OnGui([&] { root.SetCapture(nested); });
    Send(WM_LBUTTONDOWN, 90, 5);  // far outside it
    Send(WM_MOUSEMOVE, 91, 6);
    OnGui([&] {
        EXPECT_EQ(nestedLog->points, (std::vector<Vector2<int>>{{85, -60}, {86, -59}}));
        EXPECT_TRUE(firstLog->events.empty());
        root.ReleaseCapture();
        EXPECT_EQ(root.captureElement, nullptr);
        EXPECT_EQ(nestedLog->events.size(), 2u);  // letting go itself is no loss
    });
    Send(WM_LBUTTONDOWN, 15, 15);
    OnGui([&] { EXPECT_EQ(firstLog->events.size(), 1u); });
}

TEST_F(RootInput, AnElementWhoseCaptureIsTakenAwayHearsOfItAndGetsNoMoreButtons) {
    OnGui([&] {
        root.SetCapture(nested);
        ::ReleaseCapture();  // as a menu or another window would take it
        EXPECT_EQ(root.captureElement, nullptr);
        ASSERT_EQ(nestedLog->events.size(), 1u);
        EXPECT_STREQ(nestedLog->events[0], "capture lost");
    });
    Send(WM_LBUTTONDOWN, 15, 15);
    OnGui([&] {
        EXPECT_EQ(nestedLog->events.size(), 1u);
        ASSERT_EQ(firstLog->events.size(), 1u);
        EXPECT_STREQ(firstLog->events[0], "down");
    });
}

TEST_F(RootInput, HoveredElementsHearWhenThePointerLeavesThem) {
    OnGui([&] {
        root.AddHover(first);
        root.AddHover(nested);
    });
    Send(WM_MOUSEMOVE, 15, 70);  // over nested, no longer over first
    OnGui([&] {
        ASSERT_FALSE(firstLog->events.empty());
        EXPECT_STREQ(firstLog->events[0], "leave");
        EXPECT_EQ(root.hoverList, std::vector<UIWindows*>{nested});
    });
    EXPECT_EQ(SendMessageW(root.hwnd, WM_MOUSELEAVE, 0, 0), 0);
    OnGui([&] {
        EXPECT_STREQ(nestedLog->events.back(), "leave");
        EXPECT_TRUE(root.hoverList.empty());
    });
}

TEST_F(RootInput, TheCursorQuestionGoesToTheElementUnderThePointer) {
    SetCursorPos(kRootInputLeft + 20, kRootInputTop + 20);
    SendMessageW(root.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(root.hwnd.load()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    OnGui([&] {
        // The pointer now over the window brings moves and cursor questions of its own: every
        // question, the sent one included, is answered at the pointer's place.
        int questions = 0;
        for (size_t i = 0; i < firstLog->events.size(); ++i) {
            if (std::string(firstLog->events[i]) != "cursor")
                continue;
            ++questions;
            EXPECT_EQ(firstLog->points[i], Vector2<int>(10, 10));
        }
        EXPECT_GE(questions, 1);
        EXPECT_TRUE(secondLog->events.empty());
    });
    ParkRootPointer();
}

// Records the keys, characters and clipboard requests it gets while it has the focus.
class KeyProbe : public UIWindows {
public:
    int OnKeyDown(int key, bool system) override {
        return Note("down " + std::to_string(key) + (system ? " sys" : ""));
    }
    int OnKeyUp(int key, bool system) override { return Note("up " + std::to_string(key) + (system ? " sys" : "")); }
    int OnChar(wchar_t ch) override { return Note("char " + std::to_string(ch)); }
    int OnCopy() override { return Note("copy"); }
    int OnKillFocus() override { return Note("kill focus"); }
    int Note(const std::string& what) {
        heard.push_back(what);
        return 0;
    }
    std::vector<std::string> heard;
};

TEST_F(RootInput, KeysGoToTheFocusElement) {
    KeyProbe* keys = nullptr;
    OnGui([&] { keys = root.AddChild(std::make_unique<KeyProbe>()); });
    // Without a focus element nothing takes them.
    EXPECT_EQ(SendMessageW(root.hwnd, WM_COPY, 0, 0), 0);
    OnGui([&] { root.focusElement = keys; });
    SendMessageW(root.hwnd, WM_KEYDOWN, 'A', 0);
    SendMessageW(root.hwnd, WM_SYSKEYDOWN, VK_F4, 0);
    SendMessageW(root.hwnd, WM_KEYUP, 'A', 0);
    SendMessageW(root.hwnd, WM_CHAR, 'a', 0);
    SendMessageW(root.hwnd, WM_COPY, 0, 0);
    OnGui([&] {
        EXPECT_EQ(keys->heard, (std::vector<std::string>{"down 65", "down 115 sys", "up 65", "char 97", "copy"}));
        // A focus element that is hidden loses the focus.
        keys->Show(0);
        keys->Hide();
        EXPECT_EQ(keys->heard.back(), "kill focus");
        EXPECT_EQ(root.focusElement, nullptr);
    });
}

// ---- Esc ----

struct EscCase {
    const char* name;
    uint8_t frameFlags;
    bool withModal;
    bool handled;
};

TEST(RootEsc, EndsTheModalElementMinimisesOrFadesTheWindow) {
    const EscCase cases[] = {
        {"a modal element ends, fades out and is deleted", FrameEscCloses, true, true},
        {"without a modal element the window is minimised", FrameEscCloses, false, true},
        {"a window that hides on close fades out", FrameEscCloses | FrameCloseHides, false, true},
        {"without FrameEscCloses nothing happens", 0, false, false},
    };
    for (const EscCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root(kRootInputLeft + 200, kRootInputTop, 60, 60);
        root.frameFlags = c.frameFlags;
        root.fadeStep = 127;
        root.Show(ShowDefaultMode);
        auto log = std::make_shared<ProbeElement::Log>();
        if (c.withModal) {
            ProbeElement* modal = ProbeAt(0, 0, 20, 20, log).release();  // ShowModal takes it over
            root.ShowModal(modal);
            ASSERT_TRUE(WaitUntil([&] {
                bool shown = false;
                GuiCall::On(&root, [&] { shown = modal->currentOpacity == 255; });
                return shown;
            }));
        }
        LRESULT result = SendMessageW(root.hwnd, WM_CHAR, 27, 0);
        if (c.handled) {
            EXPECT_EQ(result, 0);
        }
        if (c.withModal) {
            EXPECT_TRUE(WaitUntil([&] { return log->destroyed; }));
            EXPECT_EQ(root.modalElement, nullptr);
            EXPECT_EQ(root.previousModalElement, nullptr);
            EXPECT_TRUE(IsWindowVisible(root.hwnd));
        } else if (!(c.frameFlags & FrameEscCloses)) {
            // A minimise happens within the message; a fade out has begun by its end.
            bool fading = true;
            ASSERT_TRUE(GuiCall::On(&root, [&] { fading = root.IsFadingOut() || !root.IsShown(); }));
            EXPECT_FALSE(fading);
            EXPECT_TRUE(IsWindowVisible(root.hwnd));
            EXPECT_FALSE(IsIconic(root.hwnd));
        } else if (c.frameFlags & FrameCloseHides) {
            EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(root.hwnd) && !root.IsShown(); }));
        } else {
            EXPECT_TRUE(WaitUntil([&] { return IsIconic(root.hwnd) != FALSE; }));
        }
    }
}

// ---- Custom frame ----

class CustomFrame : public testing::Test {
protected:
    void SetUp() override {
        root.frameFlags |= FrameCustom;
        root.borderWidths.top = 30;  // the caption band
        // The root is not shown yet: adding lays nothing out.
        button = root.AddChild(Block(100, 10, 40, 15));
        passThrough = root.AddChild(Block(20, 5, 60, 20));
        passThrough->flags |= ElementClickThrough;
        inPassThrough = passThrough->AddChild(Block(40, 0, 10, 20));  // at (60..69, 5..24) in the window
        for (UIWindows* e : {button, passThrough, inPassThrough})
            e->flags |= ElementVisible;
        root.Show(ShowDefaultMode);
        ASSERT_NE(root.hwnd, nullptr);
        RECT frame{0, 0, 0, 0};
        AdjustWindowRectEx(&frame, WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, FALSE, 0);
        thickness = -frame.top;
    }
    LRESULT HitTest(int x, int y) {
        return SendMessageW(root.hwnd, WM_NCHITTEST, 0, MAKELPARAM(kRootInputLeft + 400 + x, kRootInputTop + y));
    }

    TestRoot root{kRootInputLeft + 400, kRootInputTop, 200, 150};
    UIWindows* button = nullptr;
    UIWindows* passThrough = nullptr;
    UIWindows* inPassThrough = nullptr;
    int thickness = 0;
};

TEST_F(CustomFrame, HitTestFindsEdgesCornersCaptionAndControlsInTheCaption) {
    ASSERT_GT(thickness, 1);
    ASSERT_LT(thickness + 2, 30);
    struct Probe {
        Vector2<int> point;
        LRESULT expected;
    };
    const Probe probes[] = {
        {{100, 1}, HTTOP},      {{170, thickness + 2}, HTCAPTION},
        {{3, 3}, HTTOPLEFT},    {{196, 3}, HTTOPRIGHT},
        {{3, 80}, HTLEFT},      {{100, 80}, HTCLIENT},
        {{196, 80}, HTRIGHT},   {{3, 146}, HTBOTTOMLEFT},
        {{100, 146}, HTBOTTOM}, {{196, 146}, HTBOTTOMRIGHT},
        {{110, 15}, HTCLIENT},  // the button in the caption takes the click
        {{30, 15}, HTCAPTION},  // a click-through element lets the caption through
        {{65, 15}, HTCLIENT},   // unless an element inside it is there
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.point.x << "," << p.point.y);
        EXPECT_EQ(HitTest(p.point.x, p.point.y), p.expected);
    }
}

TEST_F(CustomFrame, TheWholeWindowIsClientArea) {
    RECT client;
    ASSERT_TRUE(GetClientRect(root.hwnd, &client));
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 150);
    EXPECT_EQ(root.GetClientSize(), Vector2<int>(200, 150 - 30));
    EXPECT_EQ(root.GetClientOrigin(), Vector2<int>(0, 30));
}

}  // namespace
