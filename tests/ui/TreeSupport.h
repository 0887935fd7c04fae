// Building blocks for the element-tree and root-window tests: elements that record what reaches
// them, a root placed at a fixed spot of the test screen, a way to run a piece of test code on a
// root's GUI thread; waits for what happens there are support/WaitUntil.h's.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/Callback.h"
#include "core/Color.h"
#include "core/CriticalSection.h"
#include "core/UniqueHandle.h"
#include "support/Events.h"
#include "support/WaitUntil.h"
#include "ui/UIWindows.h"
#include "ui/UIWindowsRoot.h"

namespace treetest {

// A pixel of the screen as the X server shows it (layered windows included).
inline Color32i ScreenPixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    COLORREF pixel = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return {GetRValue(pixel), GetGValue(pixel), GetBValue(pixel), 255};
}

// A piece of test code run as a marshalled call on a root's GUI thread (waiting for it).
class GuiCall {
public:
    explicit GuiCall(std::function<void()> body) : body_(std::move(body)) {}
    void Run() { body_(); }

    // True when the call ran there; false when the root dropped it.
    static bool On(UIWindowsRoot* root, const std::function<void()>& body) {
        bool ran = false;
        GuiCall call([&] {
            body();
            ran = true;
        });
        CallbackOM<GuiCall, void> cb(std::make_unique<CallbackMarshalledDeliver<UIWindowsRoot>>(root), &call,
                                     &GuiCall::Run);
        cb.Invoke(false);
        return ran;
    }

private:
    std::function<void()> body_;
};

// An element that records what reaches it. Its input slots take the event when `takes` is set.
class ProbeElement : public UIWindows {
public:
    struct Log {
        std::vector<const char*> events;  // "down", "up", "right", "move", "leave", "cursor", "capture lost"
        std::vector<Vector2<int>> points;
        std::vector<int> timerIds;
        std::vector<DWORD> timerThreads;
        int shows = 0;
        int hides = 0;
        bool destroyed = false;
    };

    explicit ProbeElement(std::shared_ptr<Log> log = std::make_shared<Log>(), bool takes = true)
        : log(std::move(log)), takes(takes) {}
    ~ProbeElement() override { log->destroyed = true; }

    // Children first, as the default dispatch offers it to them.
    int OnLButtonDown(const Vector2<int>& p) override { return Record("down", p, UIWindows::OnLButtonDown(p)); }
    int OnLButtonUp(const Vector2<int>& p) override { return Record("up", p, UIWindows::OnLButtonUp(p)); }
    int OnRButton(const Vector2<int>& p) override { return Record("right", p, UIWindows::OnRButton(p)); }
    int OnMouseMove(const Vector2<int>& p) override { return Record("move", p, UIWindows::OnMouseMove(p)); }
    int OnSetCursor(const Vector2<int>& p) override { return Record("cursor", p, UIWindows::OnSetCursor(p)); }
    int OnMouseLeave() override {
        log->events.push_back("leave");
        return 0;
    }
    int OnCaptureLost() override {
        log->events.push_back("capture lost");
        return 0;
    }
    int OnTimer(int id) override {
        log->timerIds.push_back(id);
        log->timerThreads.push_back(GetCurrentThreadId());
        return UIWindows::OnTimer(id);
    }
    int OnShow() override {
        ++log->shows;
        return UIWindows::OnShow();
    }
    int OnHide() override {
        ++log->hides;
        return UIWindows::OnHide();
    }

    std::shared_ptr<Log> log;
    bool takes;

private:
    int Record(const char* what, const Vector2<int>& p, int byChildren) {
        if (byChildren != EventNotHandled)
            return byChildren;
        log->events.push_back(what);
        log->points.push_back(p);
        return takes ? 0 : EventNotHandled;
    }
};

// A plain element of a given place, size and colour.
inline std::unique_ptr<UIWindows> Block(int x, int y, int w, int h, const Color32i& color = {}) {
    auto block = std::make_unique<UIWindows>();
    block->position = {x, y};
    block->size = {w, h};
    block->backgroundColor = color;
    return block;
}

inline std::unique_ptr<ProbeElement> ProbeAt(int x, int y, int w, int h, std::shared_ptr<ProbeElement::Log> log,
                                             bool takes = true) {
    auto probe = std::make_unique<ProbeElement>(std::move(log), takes);
    probe->position = {x, y};
    probe->size = {w, h};
    return probe;
}

// Runs a witness timer of that interval on root until it has ticked `ticks` times: a timer of the
// same interval had as many chances to fire. Shows that something does not happen without sleeping
// for a stretch of wall time.
inline bool LetTimersRun(UIWindowsRoot& root, int intervalMs, size_t ticks = 3) {
    auto log = std::make_shared<ProbeElement::Log>();
    ProbeElement* witness = nullptr;
    int id = 0;
    if (!GuiCall::On(&root, [&] {
            witness = root.AddChild(std::make_unique<ProbeElement>(log));
            id = root.StartTimer(witness, intervalMs);
        }))
        return false;
    const bool ran = WaitUntil([&] {
        size_t seen = 0;
        GuiCall::On(&root, [&] { seen = log->timerIds.size(); });
        return seen >= ticks;
    });
    GuiCall::On(&root, [&] {
        root.StopTimer(witness, id);
        witness->Destroy();
    });
    return ran && id != 0;
}

// A popup root (no frame: client coordinates are window coordinates) at a fixed screen spot: its
// "monitor" is its own rectangle, so the full-monitor mode places it there.
class TestRoot : public UIWindowsRoot {
public:
    TestRoot(int x, int y, int w, int h) {
        screen.bounds.left = x;
        screen.bounds.top = y;
        screen.bounds.right = x + w - 1;
        screen.bounds.bottom = y + h - 1;
        defaultShowMode = ShowFullMonitor;
        behaviourFlags = 0;  // never takes the foreground from the test
    }
    ~TestRoot() override { Close(); }

    StringW GetWindowTitle() override { return title; }

    StringW title{L"tree test"};
};

// Keeps a root's GUI thread busy until it goes, so that calls made meanwhile queue up.
class BusyGuiThread {
public:
    explicit BusyGuiThread(UIWindowsRoot& root)
        : holder([this, &root] {
              GuiCall::On(&root, [this] {
                  SetEvent(busy.Get());
                  WaitForSingleObject(release.Get(), test_events::kWait);
              });
          }) {
        EXPECT_TRUE(test_events::Signalled(busy, test_events::kWait));
    }
    ~BusyGuiThread() {
        SetEvent(release.Get());
        holder.join();
    }

private:
    UniqueEvent busy = test_events::NewEvent();
    UniqueEvent release = test_events::NewEvent();
    std::thread holder;
};

}  // namespace treetest
