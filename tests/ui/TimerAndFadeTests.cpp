// Element timers (Win32 timers of the root window, shared by interval) and the fades they drive,
// on a real root window and its GUI thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

#include "ScreenGrab.h"
#include "TreeSupport.h"
#include "core/Callback.h"

using namespace treetest;

namespace {

// Records its opacity after every fade tick, and a sibling's position with it.
class FadeProbe : public UIWindows {
public:
    int OnTimer(int id) override {
        int result = UIWindows::OnTimer(id);
        if (result != EventNotHandled) {
            opacities.push_back(currentOpacity);
            if (watched)
                watchedX.push_back(watched->position.x);
        }
        return result;
    }
    std::vector<int> opacities;
    UIWindows* watched = nullptr;
    std::vector<int> watchedX;
};

// Counts WindowStateChangedEvent and what the probe looked like at each notice.
class StateNotices {
public:
    explicit StateNotices(UIWindows* probe) : probe_(probe) {
        WindowStateChangedEvent.Add(this, MakeDirectCallback(this, &StateNotices::Heard));
    }
    ~StateNotices() { WindowStateChangedEvent.Remove(this); }
    void Heard() {
        if (probe_->fadeTimer != 0 || probe_->currentOpacity == 0 || !probe_->IsShown())
            seen.push_back({probe_->currentOpacity, probe_->fadeTimer != 0});
    }
    struct Seen {
        int opacity;
        bool fading;
    };
    std::vector<Seen> seen;

private:
    UIWindows* probe_;
};

class RootTest : public testing::Test {
protected:
    void SetUp() override {
        root.Show(ShowDefaultMode);
        ASSERT_NE(root.hwnd, nullptr);
    }
    template <typename T>
    T* Attach(std::unique_ptr<T> element) {
        T* added = nullptr;
        GuiCall::On(&root, [&] { added = root.AddChild(std::move(element)); });
        return added;
    }
    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(&root, body)); }

    TestRoot root{500, 500, 100, 100};
};

using ElementTimers = RootTest;

TEST_F(ElementTimers, ElementsAskingForOneIntervalShareOneTimer) {
    auto logA = std::make_shared<ProbeElement::Log>();
    auto logB = std::make_shared<ProbeElement::Log>();
    ProbeElement* a = Attach(std::make_unique<ProbeElement>(logA));
    ProbeElement* b = Attach(std::make_unique<ProbeElement>(logB));
    int idA = 0;
    int idB = 0;
    OnGui([&] {
        idA = root.StartTimer(a, 20);
        idB = root.StartTimer(b, 20);
    });
    EXPECT_NE(idA, 0);
    EXPECT_EQ(idA, idB);
    ASSERT_TRUE(WaitUntil([&] { return logA->timerIds.size() >= 2 && logB->timerIds.size() >= 2; }));
    EXPECT_EQ(logA->timerIds[0], idA);
    EXPECT_EQ(logA->timerThreads[0], root.GuiThreadId());

    // Stopping one keeps the timer for the other.
    bool stopped = false;
    size_t aTicks = 0;
    OnGui([&] {
        stopped = root.StopTimer(a, idA);
        aTicks = logA->timerIds.size();
    });
    EXPECT_TRUE(stopped);
    size_t bTicks = logB->timerIds.size();
    ASSERT_TRUE(WaitUntil([&] { return logB->timerIds.size() >= bTicks + 2; }));
    OnGui([&] { EXPECT_EQ(logA->timerIds.size(), aTicks); });

    // Stopping both ends it.
    OnGui([&] {
        EXPECT_TRUE(root.StopTimer(b, idA));
        EXPECT_FALSE(root.timerRecords.IsRunning(idA));
        bTicks = logB->timerIds.size();
    });
    ASSERT_TRUE(LetTimersRun(root, 20));
    OnGui([&] { EXPECT_EQ(logB->timerIds.size(), bTicks); });
}

TEST_F(ElementTimers, ANewTimerTakesTheLowestFreeId) {
    ProbeElement* e = Attach(std::make_unique<ProbeElement>());
    OnGui([&] {
        EXPECT_EQ(root.StartTimer(e, 1000), 1);
        EXPECT_EQ(root.StartTimer(e, 2000), 2);
        EXPECT_EQ(root.StartTimer(e, 3000), 3);
        EXPECT_EQ(root.StartTimer(e, 2000), 2);  // shared
        EXPECT_TRUE(root.StopTimer(e, 2));
        EXPECT_TRUE(root.timerRecords.IsRunning(2));  // still one element on it
        EXPECT_TRUE(root.StopTimer(e, 2));
        EXPECT_FALSE(root.timerRecords.IsRunning(2));
        // Ids 1 and 3 in use: the next is 2, then 4.
        EXPECT_EQ(root.StartTimer(e, 4000), 2);
        EXPECT_EQ(root.StartTimer(e, 5000), 4);
        EXPECT_FALSE(root.StopTimer(e, 0));
        EXPECT_FALSE(root.StopTimer(e, 99));
        for (int id : {1, 2, 3, 4})
            root.StopTimer(e, id);
    });
}

// Notes whether its timer still existed when its tick arrived.
class ExclusiveProbe : public UIWindows {
public:
    int OnTimer(int id) override {
        ++ticks;
        recordGoneAtCall = !GetRoot()->timerRecords.IsRunning(id);
        return 0;
    }
    std::atomic<int> ticks{0};
    bool recordGoneAtCall = false;
};

TEST_F(ElementTimers, AnExclusiveTimerFiresOnceAndIsGoneBeforeItsCall) {
    ExclusiveProbe* e = Attach(std::make_unique<ExclusiveProbe>());
    ProbeElement* shared = Attach(std::make_unique<ProbeElement>());
    int exclusiveId = 0;
    int sharedId = 0;
    OnGui([&] {
        sharedId = root.StartTimer(shared, 10);
        exclusiveId = root.StartExclusiveTimer(e, 10);  // never shared, even at the same interval
    });
    EXPECT_NE(exclusiveId, 0);
    EXPECT_NE(exclusiveId, sharedId);
    ASSERT_TRUE(WaitUntil([&] { return e->ticks >= 1; }));
    ASSERT_TRUE(LetTimersRun(root, 10, 5));
    EXPECT_EQ(e->ticks, 1);
    EXPECT_TRUE(e->recordGoneAtCall);
    OnGui([&] { root.StopTimer(shared, sharedId); });
}

TEST_F(ElementTimers, ADeletedElementLeavesItsTimers) {
    auto log = std::make_shared<ProbeElement::Log>();
    ProbeElement* doomed = Attach(std::make_unique<ProbeElement>(log));
    int id = 0;
    OnGui([&] {
        id = root.StartTimer(doomed, 10);
        doomed->Destroy();
        EXPECT_FALSE(root.timerRecords.IsRunning(id));
    });
    ASSERT_TRUE(LetTimersRun(root, 10));  // a tick reaching the deleted element would crash here
    EXPECT_TRUE(log->destroyed);
}

// A tick may run a message loop of its own, which fires other timers inside the first firing: an
// element deleted there is skipped by the outer firing too, which would otherwise call it.
TEST_F(ElementTimers, AnElementDeletedInANestedFiringIsSkippedByTheOuterOne) {
    std::vector<UIWindows*> reached;
    OnGui([&] {
        ProbeElement* first = root.AddChild(std::make_unique<ProbeElement>());
        ProbeElement* doomed = root.AddChild(std::make_unique<ProbeElement>());
        ProbeElement* inner = root.AddChild(std::make_unique<ProbeElement>());
        const int outerId = root.StartTimer(first, 60000);
        EXPECT_EQ(root.StartTimer(doomed, 60000), outerId);
        const int innerId = root.StartTimer(inner, 50000);
        root.timerRecords.Fire(root.hwnd, outerId, [&](UIWindows* element) {
            reached.push_back(element);
            if (element != first)
                return;
            root.timerRecords.Fire(root.hwnd, innerId, [&](UIWindows* nested) {
                reached.push_back(nested);
                doomed->Destroy();
            });
        });
        EXPECT_EQ(reached, (std::vector<UIWindows*>{first, inner}));
        root.StopTimer(first, outerId);
        root.StopTimer(inner, innerId);
        first->Destroy();
        inner->Destroy();
    });
}

TEST(ElementTimersWithoutWindow, NoTimerIsMade) {
    TestRoot root(0, 0, 10, 10);
    UIWindows element;
    EXPECT_EQ(root.StartTimer(&element, 20), 0);
    EXPECT_EQ(root.StartExclusiveTimer(&element, 20), 0);
    EXPECT_FALSE(root.StopTimer(&element, 1));
    EXPECT_FALSE(root.thread.HasThread());
}

class Fades : public RootTest {
protected:
    // Until the element's fade has ended, as its GUI thread sees it.
    bool WaitForFadeEnd(UIWindows* element) {
        return WaitUntil([&] {
            bool done = false;
            GuiCall::On(&root, [&] { done = element->fadeTimer == 0; });
            return done;
        });
    }
};

TEST_F(Fades, FadingOutStepsByFiftyAndHidesAtTheEnd) {
    auto* probe = Attach(std::make_unique<FadeProbe>());
    probe->size = {10, 10};
    probe->Show(0);
    ASSERT_TRUE(probe->IsShown());
    ASSERT_EQ(probe->currentOpacity, 255);
    StateNotices notices(probe);

    probe->FadeTo(0);  // from the test thread: carried to the GUI thread
    ASSERT_TRUE(WaitUntil([&] { return !probe->IsShown(); }));
    OnGui([&] {
        EXPECT_EQ(probe->opacities, (std::vector<int>{205, 155, 105, 55, 5, 0}));
        EXPECT_EQ(probe->fadeTimer, 0);
        EXPECT_EQ(probe->shownOpacity, 255);  // a later FadeIn returns to it
        ASSERT_EQ(notices.seen.size(), 2u);   // at the start and at the end
        EXPECT_TRUE(notices.seen[0].fading);
        EXPECT_EQ(notices.seen[0].opacity, 255);
        EXPECT_FALSE(notices.seen[1].fading);
        EXPECT_EQ(notices.seen[1].opacity, 0);
    });
}

TEST_F(Fades, FadingInAnInvisibleElementEndsExactlyAtTheTarget) {
    auto log = std::make_shared<ProbeElement::Log>();
    auto* probe = Attach(std::make_unique<FadeProbe>());
    probe->size = {10, 10};
    probe->FadeTo(200);
    ASSERT_TRUE(WaitForFadeEnd(probe));
    OnGui([&] {
        EXPECT_TRUE(probe->IsShown());
        EXPECT_EQ(probe->opacities, (std::vector<int>{50, 100, 150, 200}));
        EXPECT_EQ(probe->currentOpacity, 200);
        EXPECT_EQ(probe->shownOpacity, 200);
    });
}

TEST_F(Fades, AFadeOutAskedBeforeAFadeInRaisedTheOpacityHidesTheElement) {
    auto* probe = Attach(std::make_unique<FadeProbe>());
    probe->size = {10, 10};
    OnGui([&] {
        probe->FadeTo(255);
        ASSERT_EQ(probe->currentOpacity, 0);
        probe->FadeTo(0);
    });
    ASSERT_TRUE(WaitForFadeEnd(probe));
    OnGui([&] {
        EXPECT_FALSE(probe->IsShown());
        EXPECT_EQ(probe->currentOpacity, 0);
        EXPECT_EQ(probe->shownOpacity, 255);  // a later FadeIn returns to it
    });
}

TEST_F(Fades, ShowingAnElementThatFadesOutStopsTheFadeAtOnce) {
    auto* probe = Attach(std::make_unique<FadeProbe>());
    probe->size = {10, 10};
    OnGui([&] {
        probe->Show(0);
        probe->FadeTo(0);
        EXPECT_TRUE(probe->IsFadingOut());
        probe->Show(0);
        EXPECT_EQ(probe->fadeTimer, 0);
        EXPECT_EQ(probe->currentOpacity, 255);
    });
    ASSERT_TRUE(LetTimersRun(root, 20));  // the fades' interval
    OnGui([&] {
        EXPECT_TRUE(probe->IsShown());
        EXPECT_EQ(probe->currentOpacity, 255);
        EXPECT_TRUE(probe->opacities.empty());
    });
}

TEST_F(Fades, StackedNeighboursMoveWithTheFade) {
    auto ownedFading = std::make_unique<FadeProbe>();
    auto ownedNeighbour = std::make_unique<UIWindows>();
    for (UIWindows* e : {static_cast<UIWindows*>(ownedFading.get()), ownedNeighbour.get()}) {
        e->layout.x = {LayoutStack, 0.0f, 0};
        e->layout.width = {LayoutPixels, 0.0f, 40};
        e->layout.height = {LayoutPixels, 0.0f, 10};
    }
    ownedFading->watched = ownedNeighbour.get();
    FadeProbe* fading = nullptr;
    UIWindows* neighbour = nullptr;
    OnGui([&] {
        fading = root.AddChild(std::move(ownedFading));
        neighbour = root.AddChild(std::move(ownedNeighbour));
        fading->Show(0);
        neighbour->Show(0);
        EXPECT_EQ(neighbour->position.x, 40);
        fading->FadeTo(0);
    });
    ASSERT_TRUE(WaitUntil([&] { return !fading->IsShown(); }));
    OnGui([&] {
        // advance 40 x opacity / 255 at 205, 155, 105, 55, 5; then hidden and gone from the stack.
        EXPECT_EQ(fading->watchedX, (std::vector<int>{32, 24, 16, 8, 0, 0}));
        EXPECT_EQ(neighbour->position.x, 0);
    });
}

TEST_F(Fades, FinishingAFadeFromAnotherThreadJumpsToItsEnd) {
    auto* probe = Attach(std::make_unique<FadeProbe>());
    probe->size = {10, 10};
    probe->fadeStep = 1;  // slow: about five seconds for the whole way
    probe->FadeTo(255);
    ASSERT_TRUE(probe->IsShown());
    probe->FinishFade();
    OnGui([&] {
        EXPECT_EQ(probe->currentOpacity, 255);
        EXPECT_EQ(probe->fadeTimer, 0);
    });
    probe->FadeTo(0);
    probe->StopFade();
    OnGui([&] {
        EXPECT_EQ(probe->fadeTimer, 0);
        EXPECT_TRUE(probe->IsShown());  // stopped where it was
    });
}

// Fading out a root that is not shown changes nothing. It used to take 0 as the opacity to show
// with, so the next showing was invisible and let every click through while it counted as shown.
TEST(FadesOfHiddenRoots, FadingOutAHiddenRootLeavesItsNextShowingSeen) {
    const Color32i green{30, 160, 40, 255};
    const struct Case {
        const char* what;
        bool shownBefore;
        bool onGuiThread;
    } cases[] = {
        {"never started", false, false},
        {"hidden, asked from another thread", true, false},
        {"hidden, asked on its GUI thread", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestRoot root(640, 200, 100, 80);
        root.frameFlags |= FrameLayered;
        root.backgroundColor = green;
        if (c.shownBefore) {
            root.Show(ShowDefaultMode);
            root.Hide();
        }
        if (c.onGuiThread)
            ASSERT_TRUE(GuiCall::On(&root, [&] { root.FadeTo(0); }));
        else
            root.FadeTo(0);
        EXPECT_FALSE(root.IsShown());
        EXPECT_EQ(root.shownOpacity, 255);

        root.Show(ShowDefaultMode);
        EXPECT_EQ(root.currentOpacity, 255);
        EXPECT_TRUE(screentest::WaitForScreen(
            [&] { return screentest::Near(screentest::ScreenGrab(640, 200, 100, 80).At(50, 40), green); },
            [&] { GuiCall::On(&root, [&] { root.Invalidate(); }); }));
    }
}

// Counts the draws of the tree it is in.
class DrawCounter : public UIWindows {
public:
    void Draw(RenderContext* context, const Rect<int>& rect) override {
        ++draws;
        UIWindows::Draw(context, rect);
    }
    std::atomic<int> draws{0};
};

// A step of a layered window's fade shows the picture it has with the step's alpha and does not
// draw the tree again: a whole window's draw costs tens of milliseconds under Wine, and on a loaded
// machine a fade that drew at every step went on for seconds.
TEST(LayeredFades, AStepShowsTheKeptPictureAtTheStepsAlphaWithoutDrawingTheTreeAgain) {
    const Color32i green{30, 160, 40, 255};
    TestRoot root(640, 200, 100, 80);
    root.frameFlags |= FrameLayered;
    root.backgroundColor = green;
    root.fadeStep = 10;
    DrawCounter* counter = root.AddChild(std::make_unique<DrawCounter>());
    counter->size = {10, 10};
    counter->flags |= ElementVisible;
    root.Show(ShowDefaultMode);
    auto greenAt = [&](int level) {
        const Color32i expected{static_cast<uint8_t>(green.r * level / 255),
                                static_cast<uint8_t>(green.g * level / 255),
                                static_cast<uint8_t>(green.b * level / 255), 255};
        return screentest::Near(screentest::ScreenGrab(640, 200, 100, 80).At(50, 40), expected, 12);
    };
    ASSERT_TRUE(screentest::WaitForScreen([&] { return greenAt(255); },
                                          [&] { GuiCall::On(&root, [&] { root.Invalidate(); }); }));
    const int drawsBefore = counter->draws;

    root.FadeTo(0);
    // Half way, on the root's thread, where no step comes in between: what shows is the picture at
    // the step's alpha (over black: no compositor blends it).
    bool checked = false;
    ASSERT_TRUE(WaitUntil([&] {
        GuiCall::On(&root, [&] {
            const int level = root.currentOpacity;
            if (level > 160 || level < 60 || root.fadeTimer == 0)
                return;
            checked = true;
            root.Render();
            EXPECT_TRUE(WaitUntil([&] { return greenAt(level); }, 1000)) << "at opacity " << level;
        });
        return checked;
    }));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(root.hwnd); }));
    // The first step draws the picture that the others show; the hide asks for a draw of its own.
    EXPECT_LE(counter->draws - drawsBefore, 2);
}

// A fade-out asked right after a show still queued for the GUI thread acts on the shown root.
TEST(FadesOfHiddenRoots, AFadeOutAfterAQueuedShowHidesTheRoot) {
    TestRoot root(640, 200, 100, 80);
    root.Start();
    root.ShowLater(ShowDefaultMode);
    root.FadeTo(0);
    EXPECT_TRUE(WaitUntil([&] {
        bool hidden = false;
        GuiCall::On(&root, [&] { hidden = !root.IsShown() && root.fadeTimer == 0; });
        return hidden;
    }));
    EXPECT_EQ(root.shownOpacity, 255);
}

// A hidden element's fade-out keeps its shown opacity too.
TEST(FadesOfHiddenRoots, FadingOutAHiddenElementKeepsItsShownOpacity) {
    TestRoot root(0, 0, 20, 20);
    root.Show(ShowDefaultMode);
    UIWindows* child = nullptr;
    ASSERT_TRUE(GuiCall::On(&root, [&] { child = root.AddChild(std::make_unique<UIWindows>()); }));
    child->FadeTo(0);
    ASSERT_TRUE(GuiCall::On(&root, [&] {
        EXPECT_FALSE(child->IsShown());
        child->Show(ShowDefaultMode);
        EXPECT_EQ(child->currentOpacity, 255);
    }));
}

TEST(FadesOfHiddenRoots, ApplyAtOnceUnderAnInvisibleRoot) {
    TestRoot root(0, 0, 20, 20);
    auto* panel = root.AddChild(std::make_unique<UIWindows>());
    auto* child = panel->AddChild(std::make_unique<UIWindows>());
    // The root was never shown: the child's ancestor above its parent is invisible.
    child->FadeTo(90);
    EXPECT_TRUE(child->IsShown());
    EXPECT_EQ(child->currentOpacity, 90);
    EXPECT_EQ(child->fadeTimer, 0);
}

}  // namespace
