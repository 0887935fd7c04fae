// Drawing on several GUI threads at once, as the running program does: the dwell overlay with an
// animating dwell icon and the dimming box (both layered, click-through and topmost) beside an
// ordinary window, all redrawing continuously for a while. Every window counts the frames it draws.
// A watchdog thread of its own (the driving loop may itself wait for a hung GUI thread) counts a
// window that draws nothing for kStallLimitMs as hung and then ends the program at once with exit
// status 1: closing windows that wait for each other would only hang again.
//
//   render_stress.exe [seconds, default 180]
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/Time.h"
#include "ui/GuiThreadCall.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsDwellOverlay.h"
#include "ui/UIWindowsProgressIndicator.h"
#include "ui/UIWindowsRoot.h"
#include "windows/DimBox.h"

namespace {

constexpr int kStallLimitMs = 20000;
constexpr int kInvalidateEveryMs = 15;
constexpr int kMoveDwellEveryMs = 400;
constexpr int kFadeDimEveryMs = 700;
constexpr int kReportEveryMs = 30000;

// A transparent element whose every draw is one frame of its window.
class FrameCounter : public UIWindows {
public:
    explicit FrameCounter(const wchar_t* windowName) : name(windowName) {
        flags |= ElementVisible | ElementClickThrough;
    }
    void Draw(RenderContext*, const Rect<int>&) override { frames.fetch_add(1, std::memory_order_relaxed); }

    const wchar_t* name;
    std::atomic<uint64_t> frames{0};
};

// What is watched of one window: its counter and the longest gap between two frames seen so far.
struct Watched {
    UIWindowsRoot* root;
    FrameCounter* counter;
    uint64_t lastFrames = 0;
    Time lastChange = Time::Now();
    int64_t longestGapMs = 0;
};

// Adds counter to root's tree on the root's GUI thread.
class CounterAttacher {
public:
    CounterAttacher(UIWindows* parent, std::unique_ptr<FrameCounter> counter)
        : parent_(parent), counter_(std::move(counter)) {}
    void Attach() {
        counter_->size = {1, 1};
        attached_ = parent_->AddChild(std::move(counter_));
        attached_->Show(0);
    }
    FrameCounter* Attached() const { return attached_; }

private:
    UIWindows* parent_;
    std::unique_ptr<FrameCounter> counter_;
    FrameCounter* attached_ = nullptr;
};

FrameCounter* AttachCounter(UIWindowsRoot* root, std::unique_ptr<FrameCounter> counter) {
    CounterAttacher attacher(root, std::move(counter));
    if (!RunOnGuiThread(root, &attacher, &CounterAttacher::Attach))
        attacher.Attach();
    return attacher.Attached();
}

// An ordinary (not layered) window with a button and a spinning progress indicator.
UIWindowsRoot* MakeOrdinaryWindow() {
    auto* root = new UIWindowsRoot();
    root->windowClass.lpszClassName = L"RenderStressWindow";
    root->behaviourFlags = 0;  // never takes the foreground
    root->defaultShowMode = ShowFullMonitor;
    root->screen.bounds = Rect<int>(300, 200, 899, 599);
    auto* button = root->AddChild(std::make_unique<UIWindowsButton>());
    button->position = {40, 40};
    button->size = {240, 120};
    button->flags |= ElementVisible;
    auto* spinner = root->AddChild(std::make_unique<UIWindowsProgressIndicator>());
    spinner->position = {340, 40};
    spinner->size = {120, 120};
    spinner->flags |= ElementVisible;
    return root;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 180;

    UIWindowsDwellOverlay* overlay = UIWindowsDwellOverlay::Instance();
    DimBox* dimBox = DimBox::Instance();
    UIWindowsRoot* window = MakeOrdinaryWindow();
    if (!overlay || !dimBox || !window) {
        fprintf(stderr, "render_stress: a window could not be made\n");
        return 2;
    }
    window->Show(ShowDefaultMode);
    int owner = 0;  // the dwell's owner: any address of ours
    overlay->StartDwellAt({600, 400}, &owner);
    RunOnGuiThread(overlay, overlay->icon, &UIWindowsDwellIcon::StartRepeating);
    dimBox->FadeTo(80);

    std::vector<Watched> watched;
    for (auto [root, name] : {std::pair<UIWindowsRoot*, const wchar_t*>{overlay, L"dwell overlay"},
                              {dimBox, L"dimming box"},
                              {window, L"ordinary window"}}) {
        watched.push_back({root, AttachCounter(root, std::make_unique<FrameCounter>(name))});
    }

    const Time start = Time::Now();
    std::atomic<bool> driving{true};
    std::thread watchdog([&] {
        Time lastReport = start;
        while (driving.load()) {
            Sleep(100);
            const Time now = Time::Now();
            for (Watched& w : watched) {
                const uint64_t frames = w.counter->frames.load(std::memory_order_relaxed);
                const int64_t gap = now.MillisecondsSince(w.lastChange);
                if (frames != w.lastFrames) {
                    w.longestGapMs = std::max(w.longestGapMs, gap);
                    w.lastFrames = frames;
                    w.lastChange = now;
                } else if (gap > kStallLimitMs) {
                    printf("HANG: the %ls drew nothing for %lld ms, after %lld s and %llu frames\n", w.counter->name,
                           static_cast<long long>(gap), static_cast<long long>(now.MillisecondsSince(start) / 1000),
                           static_cast<unsigned long long>(frames));
                    fflush(stdout);
                    TerminateProcess(GetCurrentProcess(), 1);
                }
            }
            if (now.MillisecondsSince(lastReport) >= kReportEveryMs) {
                lastReport = now;
                printf("%lld s:", static_cast<long long>(now.MillisecondsSince(start) / 1000));
                for (const Watched& w : watched)
                    printf("  %ls %llu frames", w.counter->name, static_cast<unsigned long long>(w.lastFrames));
                printf("\n");
                fflush(stdout);
            }
        }
    });

    Time lastMove = start;
    Time lastFade = start;
    bool darker = false;
    int step = 0;
    while (Time::Now().MillisecondsSince(start) < seconds * 1000LL) {
        Sleep(kInvalidateEveryMs);
        const Time now = Time::Now();
        for (Watched& w : watched)
            w.root->Invalidate();
        if (now.MillisecondsSince(lastMove) >= kMoveDwellEveryMs) {
            lastMove = now;
            ++step;
            overlay->StartDwellAt({400 + (step % 7) * 60, 300 + (step % 5) * 50}, &owner);
        }
        if (now.MillisecondsSince(lastFade) >= kFadeDimEveryMs) {
            lastFade = now;
            darker = !darker;
            dimBox->FadeTo(darker ? 120 : 60);  // waits for the box's GUI thread
        }
    }
    driving = false;
    watchdog.join();

    const double elapsed = Time::Now().MillisecondsSince(start) / 1000.0;
    printf("no hang in %.0f s\n", elapsed);
    for (const Watched& w : watched)
        printf("  %-16ls %8llu frames, %6.1f per second, longest gap %lld ms\n", w.counter->name,
               static_cast<unsigned long long>(w.lastFrames), w.lastFrames / elapsed,
               static_cast<long long>(w.longestGapMs));
    fflush(stdout);
    UIWindowsRoot::CloseAll();
    return 0;
}
