/*
 * Runs a MarshalQueue on the test's own thread and checks the order of its calls by a string of
 * letters. QueueWindow joins the queue to a message-only window: a posted call waits behind a
 * WM_MARSHALLED_CALL message, and nothing runs until Pump dispatches it. Step supplies the
 * callbacks, and the RepeatingCall fixture registers one of them as the queue's repeating call.
 * That call is posted by PostRepeating, the others by Post.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "core/Callback.h"
#include "core/MarshalQueue.h"
#include "support/HeapCount.h"

namespace {

// A message-only window on the test's thread whose private message runs its queue, as a GUI
// thread's window does; Pump handles what has been posted so far.
class QueueWindow {
public:
    QueueWindow() {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = &QueueWindow::WindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"MarshalQueueTestWindow";
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
        // Set once the window exists. Messages sent during its creation find no queue, which is
        // fine because WindowProc reads the pointer for WM_MARSHALLED_CALL alone.
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&queue));
    }
    ~QueueWindow() {
        // The window goes first, so no message can reach the queue while its remaining calls are
        // dropped.
        DestroyWindow(window_);
        queue.DropAll();
    }
    QueueWindow(const QueueWindow&) = delete;
    QueueWindow& operator=(const QueueWindow&) = delete;

    HWND Window() const { return window_; }
    void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, window_, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }

    MarshalQueue queue;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_MARSHALLED_CALL) {
            auto* queue = reinterpret_cast<MarshalQueue*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
            queue->RunQueued(static_cast<DWORD>(wParam));
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    HWND window_ = nullptr;
};

// Writes its letter into the run's trace; the repeating one may post itself again while it runs.
class Step {
public:
    Step(std::string& trace, char letter) : trace_(trace), letter_(letter) {}
    void Run() {
        trace_ += letter_;
        if (repostWhileRunning) {
            // Cleared before posting, so the next run does not post again; otherwise Pump would
            // never run out of messages.
            repostWhileRunning = false;
            EXPECT_TRUE(window->queue.PostRepeating(window->Window()));
            EXPECT_TRUE(window->queue.PostRepeating(window->Window()));  // already queued
        }
    }
    std::unique_ptr<Callback> Call() { return MakeDirectCallback(this, &Step::Run); }

    QueueWindow* window = nullptr;
    bool repostWhileRunning = false;

private:
    std::string& trace_;
    char letter_;
};

class RepeatingCall : public ::testing::Test {
protected:
    void SetUp() override {
        tick.window = &window;
        window.queue.SetRepeating(tick.Call());
    }
    bool PostTick() { return window.queue.PostRepeating(window.Window()); }
    void Post(Step& step) { ASSERT_TRUE(window.queue.Post(step.Call().release(), window.Window())); }

    // Declared before the steps, which keep a reference to it.
    std::string trace;
    QueueWindow window;
    Step tick{trace, 't'};
    Step first{trace, 'a'};
    Step second{trace, 'b'};
};

TEST_F(RepeatingCall, KeepsItsPlaceAmongTheOtherCallsAndIsQueuedOnceAtATime) {
    Post(first);
    EXPECT_TRUE(PostTick());
    EXPECT_TRUE(PostTick());
    Post(second);
    EXPECT_TRUE(PostTick());
    window.Pump();
    // Three postings of the tick give one t, at the place of the first.
    EXPECT_EQ(trace, "atb");

    // Posted while it runs: it runs once more, after the calls already queued.
    trace.clear();
    tick.repostWhileRunning = true;
    EXPECT_TRUE(PostTick());
    Post(first);
    window.Pump();
    // The t posted during the first run comes after the a, and the double posting adds just one.
    EXPECT_EQ(trace, "tat");
}

TEST_F(RepeatingCall, PostingItAllocatesNothing) {
    // Room for all 101 letters, so the string itself does not allocate during the count. The first
    // tick runs before the count starts.
    trace.reserve(200);
    EXPECT_TRUE(PostTick());
    window.Pump();
    const uint64_t before = test_heap::AllocationsOnThisThread();
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(PostTick());
        window.Pump();
    }
    EXPECT_EQ(test_heap::AllocationsOnThisThread() - before, 0u);
    EXPECT_EQ(trace, std::string(101, 't'));
}

TEST_F(RepeatingCall, DroppingTheQueueKeepsItForTheNextPosting) {
    EXPECT_TRUE(PostTick());
    Post(first);
    window.queue.DropAll();
    window.Pump();
    EXPECT_EQ(trace, "");

    EXPECT_TRUE(PostTick());
    window.Pump();
    EXPECT_EQ(trace, "t");
}

TEST(RepeatingCallUnset, IsNeverQueued) {
    QueueWindow window;
    EXPECT_FALSE(window.queue.PostRepeating(window.Window()));
}

}  // namespace
