// Cursor injection into the real system: what a window of the test receives from the queue. (The
// moves alone cannot be checked with GetCursorPos under Wine, which returns to the X pointer.)
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "gaze/CursorControl.h"
#include "gaze/MouseDevice.h"
#include "support/Events.h"

using test_events::kQuiet;
using test_events::kWait;

namespace {

// A spot of the screen where no other test puts windows.
constexpr int kLeft = 1200;
constexpr int kTop = 150;
constexpr int kWidth = 400;
constexpr int kHeight = 300;

struct Received {
    UINT message;
    int x, y;  // client coordinates
    WPARAM keys;
};

// A topmost window that logs the mouse messages it gets; it lives on the test's thread, which
// pumps its messages while it waits.
class TargetWindow {
public:
    TargetWindow() {
        WNDCLASSW windowClass{};
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = &Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = L"CursorInjectionTarget";
        RegisterClassW(&windowClass);
        window_.Reset(CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"", WS_POPUP, kLeft,
                                      kTop, kWidth, kHeight, nullptr, nullptr, windowClass.hInstance, this));
        ShowWindow(window_.Get(), SW_SHOWNOACTIVATE);
        UpdateWindow(window_.Get());
        Pump(kQuiet);
    }

    HWND Handle() const { return window_.Get(); }
    void Clear() { received_.clear(); }
    const std::vector<Received>& Messages() const { return received_; }

    // Pumps until done holds or the time is up.
    bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds) {
        for (const ULONGLONG deadline = GetTickCount64() + milliseconds; GetTickCount64() < deadline;) {
            Pump(10);
            if (done())
                return true;
        }
        return done();
    }

    void Pump(DWORD milliseconds) {
        for (const ULONGLONG deadline = GetTickCount64() + milliseconds; GetTickCount64() < deadline;) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE)
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        auto* self = reinterpret_cast<TargetWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        switch (message) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            if (self)
                self->received_.push_back(
                    {message, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), wParam});
            return 0;
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        default: return DefWindowProcW(window, message, wParam, lParam);
        }
    }

    UniqueWindow window_;
    std::vector<Received> received_;
};

std::string Name(UINT message) {
    switch (message) {
    case WM_MOUSEMOVE: return "move";
    case WM_LBUTTONDOWN: return "left down";
    case WM_LBUTTONUP: return "left up";
    case WM_LBUTTONDBLCLK: return "left double";
    case WM_RBUTTONDOWN: return "right down";
    case WM_RBUTTONUP: return "right up";
    default: return std::to_string(message);
    }
}

// Button messages as "name x,y"; a move only where it carries a held button.
std::vector<std::string> Buttons(const std::vector<Received>& received) {
    std::vector<std::string> result;
    for (const Received& r : received) {
        if (r.message != WM_MOUSEMOVE || (r.keys & MK_LBUTTON))
            result.push_back(Name(r.message) + " " + std::to_string(r.x) + "," + std::to_string(r.y));
    }
    return result;
}

std::vector<std::string> All(const std::vector<Received>& received) {
    std::vector<std::string> result;
    for (const Received& r : received)
        result.push_back(Name(r.message) + ((r.keys & MK_LBUTTON) ? "+L " : " ") + std::to_string(r.x) + "," +
                         std::to_string(r.y));
    return result;
}

bool MovedTo(const std::vector<Received>& received, int x, int y) {
    for (const Received& r : received) {
        // The system maps 0..65535 back to pixels with its own rounding.
        if (r.message == WM_MOUSEMOVE && std::abs(r.x - x) <= 1 && std::abs(r.y - y) <= 1)
            return true;
    }
    return false;
}

struct InjectionCase {
    const char* name;
    Vector2<int> target;                                        // in the window
    std::function<void(CursorControl&, Vector2<int>)> produce;  // given the target in screen pixels
    std::vector<std::string> expected;
};

TEST(CursorInjection, TheWindowUnderTheInjectedPointGetsTheClicks) {
    // The X pointer itself stays away: its own position would send the window moves of its own.
    SetCursorPos(1910, 1070);
    const InjectionCase cases[] = {
        {"left click",
         {50, 40},
         [](CursorControl& c, Vector2<int> p) {
             c.MoveTo(p);
             c.LeftClick();
         },
         {"left down 50,40", "left up 50,40"}},
        {"right click",
         {120, 60},
         [](CursorControl& c, Vector2<int> p) {
             c.MoveTo(p);
             c.RightClick();
         },
         {"right down 120,60", "right up 120,60"}},
        {"double click",
         {200, 100},
         [](CursorControl& c, Vector2<int> p) {
             c.MoveTo(p);
             c.DoubleClick();
         },
         {"left down 200,100", "left up 200,100", "left double 200,100", "left up 200,100"}},
        {"drag",
         {60, 200},
         [](CursorControl& c, Vector2<int> p) {
             // Paced as a drag by gaze is; Wine can deliver a move sent right before a release
             // after it.
             c.MoveTo(p);
             c.LeftDown();
             c.Delay(50);
             c.MoveTo({p.x + 150, p.y + 50});
             c.Delay(50);
             c.LeftUp();
         },
         {"left down 60,200", "move 210,250", "left up 210,250"}},
    };

    TargetWindow window;
    ASSERT_NE(window.Handle(), nullptr);
    SystemMouse mouse;
    CursorControl control(mouse, nullptr, nullptr);
    for (const InjectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        window.Clear();
        c.produce(control, {kLeft + c.target.x, kTop + c.target.y});
        window.PumpUntil([&] { return Buttons(window.Messages()).size() >= c.expected.size(); }, kWait);
        window.Pump(kQuiet);
        EXPECT_TRUE(MovedTo(window.Messages(), c.target.x, c.target.y)) << "the pointer came to the target first";
        std::vector<std::string> buttons = Buttons(window.Messages());
        // A drag may report its move more than once.
        buttons.erase(std::unique(buttons.begin(), buttons.end()), buttons.end());
        EXPECT_EQ(buttons, c.expected) << "received: " << testing::PrintToString(All(window.Messages()));
    }
    EXPECT_FALSE(control.IsLeftButtonHeld());
}

}  // namespace
