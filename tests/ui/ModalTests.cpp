// Modal panels: one element at a time shown centred over the dimmed window, the only target of
// input while it shows, and deleted by the toolkit once it has faded out.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <memory>

#include "TreeSupport.h"

using namespace treetest;

namespace {

// A probe element fills the window behind the panel, and each probe writes its events and its
// destruction into a shared log, so a test can see who received input and can read the log after
// the element is gone. ShowModal makes a panel the root's modalElement; EndModal, or a newer
// panel, moves a shown one to previousModalElement, where it stays until its fade ends and it is
// deleted. Checks of the root's state that must belong to one moment run inside a single OnGui
// call, and deletion is polled from the test thread.
constexpr int kModalLeft = 800;
constexpr int kModalTop = 100;

class Modal : public testing::Test {
protected:
    void SetUp() override {
        // The window covers 100 x 100 pixels from (800, 100), so the real pointer is parked
        // outside it and adds no mouse messages to those the tests send.
        SetCursorPos(1910, 1070);
        // Covers the whole window, so a click that slips past the modal panel is bound to land in
        // behindLog.
        auto ownedBehind = ProbeAt(0, 0, 100, 100, behindLog);
        ownedBehind->flags |= ElementVisible;
        behind = root.AddChild(std::move(ownedBehind));
        root.backgroundColor = {255, 255, 255, 255};
        root.fadeStep = 127;
        root.Show(ShowDefaultMode);
        ASSERT_NE(root.hwnd, nullptr);
    }

    // A 40 x 40 red panel with a child; it fades quickly. ShowModal takes it over.
    ProbeElement* NewPanel(std::shared_ptr<ProbeElement::Log> log) {
        auto panel = ProbeAt(0, 0, 40, 40, std::move(log));
        panel->backgroundColor = {255, 0, 0, 255};
        panel->fadeStep = 127;
        return panel.release();
    }
    // Both values are read in one GUI call. The element must stay alive while this polls, so it
    // suits a panel that nothing is about to end.
    bool FullyShown(UIWindows* element) {
        return WaitUntil([&] {
            bool shown = false;
            GuiCall::On(&root, [&] { shown = element->currentOpacity == 255 && element->fadeTimer == 0; });
            return shown;
        });
    }
    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(&root, body)); }

    TestRoot root{kModalLeft, kModalTop, 100, 100};
    std::shared_ptr<ProbeElement::Log> behindLog = std::make_shared<ProbeElement::Log>();
    ProbeElement* behind = nullptr;
};

TEST_F(Modal, OnlyThePanelTakesInputAndItIsDeletedAfterFadingOut) {
    auto log = std::make_shared<ProbeElement::Log>();
    ProbeElement* panel = NewPanel(log);
    UIWindows* inside = panel->AddChild(Block(5, 5, 10, 10));
    root.ShowModal(panel);
    ASSERT_TRUE(FullyShown(panel));
    OnGui([&] {
        EXPECT_EQ(root.modalElement, panel);
        EXPECT_EQ(panel->parent, &root);
        // The root is the panel's parent but does not list it among its children: it is held
        // through modalElement alone.
        EXPECT_FALSE(root.HasChild(panel));
        // (100 - 40) / 2 = 30 on both axes.
        EXPECT_EQ(panel->position, Vector2<int>(30, 30));  // centred
        EXPECT_FALSE(behind->IsInModalScope());
        // The scope holds what is inside the panel and leaves out the panel itself.
        EXPECT_FALSE(panel->IsInModalScope());
        EXPECT_TRUE(inside->IsInModalScope());
        EXPECT_EQ(root.ChildAt({10, 10}, true), nullptr);
        // The point is (5, 5) within the panel, where its child lies, yet the root's search
        // answers with the panel.
        EXPECT_EQ(root.ChildAt({35, 35}, false), panel);
    });

    EXPECT_NE(SendMessageW(root.hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10)), 1);
    // Less the panel's origin (30, 30) this is (5, 6). The two coordinates differ, so swapping
    // them would be noticed.
    SendMessageW(root.hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(35, 36));
    OnGui([&] {
        EXPECT_TRUE(behindLog->events.empty());
        ASSERT_EQ(log->points.size(), 1u);
        EXPECT_EQ(log->points[0], Vector2<int>(5, 6));
        root.EndModal(panel);
        EXPECT_EQ(root.modalElement, nullptr);
        EXPECT_EQ(root.previousModalElement, panel);  // still fading out
        // Elements behind are back in scope as soon as the panel is ended, without waiting for its
        // fade.
        EXPECT_TRUE(behind->IsInModalScope());
    });
    ASSERT_TRUE(WaitUntil([&] { return log->destroyed; }));
    OnGui([&] { EXPECT_EQ(root.previousModalElement, nullptr); });
    // The same point that was ignored under the panel now reaches the element behind, exactly
    // once.
    SendMessageW(root.hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10));
    OnGui([&] { EXPECT_EQ(behindLog->events.size(), 1u); });
}

// The dimmed white comes to 255 * (255 - 127) / 255 = 128, and the check allows 2 either way for
// rounding.
TEST_F(Modal, ThePanelIsDrawnOverTheWindowDimmedToHalf) {
    ProbeElement* panel = NewPanel(std::make_shared<ProbeElement::Log>());
    // Before: the window's own white.
    ASSERT_TRUE(
        WaitUntil([&] { return ScreenPixel(kModalLeft + 10, kModalTop + 10) == Color32i(255, 255, 255, 255); }));
    root.ShowModal(panel);
    ASSERT_TRUE(FullyShown(panel));
    // Black of alpha 255 / 2 = 127 over white; the panel's own red in the middle.
    EXPECT_TRUE(WaitUntil([&] { return std::abs(ScreenPixel(kModalLeft + 10, kModalTop + 10).r - 128) <= 2; }))
        << int(ScreenPixel(kModalLeft + 10, kModalTop + 10).r);
    // The panel covers 30 to 69 on both axes, so (50, 50) lies well inside it.
    Color32i middle = ScreenPixel(kModalLeft + 50, kModalTop + 50);
    EXPECT_GE(middle.r, 250);
    EXPECT_LE(middle.g, 3);
    // Column 29 is the last one left of the panel. It must match the dimmed area further out, so
    // the red does not spill over its edge.
    EXPECT_EQ(ScreenPixel(kModalLeft + 29, kModalTop + 50).g, ScreenPixel(kModalLeft + 10, kModalTop + 10).g);
}

TEST_F(Modal, ANewPanelReplacesTheShownOneWhichGoesAway) {
    auto logs = std::vector{std::make_shared<ProbeElement::Log>(), std::make_shared<ProbeElement::Log>(),
                            std::make_shared<ProbeElement::Log>()};
    ProbeElement* first = NewPanel(logs[0]);
    ProbeElement* second = NewPanel(logs[1]);
    ProbeElement* third = NewPanel(logs[2]);
    root.ShowModal(first);
    ASSERT_TRUE(FullyShown(first));
    // The whole exchange is one GUI call, so no fade step can run in between and second is still
    // fully transparent when third arrives.
    OnGui([&] {
        root.ShowModal(second);
        EXPECT_EQ(root.modalElement, second);
        EXPECT_EQ(root.previousModalElement, first);
        // A third at once: the first, still fading out, is dropped, and the second, which has not
        // appeared yet, is hidden at once: both go.
        root.ShowModal(third);
        EXPECT_EQ(root.modalElement, third);
        EXPECT_EQ(root.previousModalElement, nullptr);
        EXPECT_FALSE(second->IsShown());
    });
    EXPECT_TRUE(WaitUntil([&] { return logs[0]->destroyed && logs[1]->destroyed; }));
    // Dropping the two older panels must leave the current one untouched.
    OnGui([&] {
        EXPECT_FALSE(logs[2]->destroyed);
        EXPECT_EQ(root.modalElement, third);
        root.EndModal(third);
    });
    EXPECT_TRUE(WaitUntil([&] { return logs[2]->destroyed; }));
}

TEST_F(Modal, APanelEndedBeforeItAppearedIsDeletedToo) {
    auto log = std::make_shared<ProbeElement::Log>();
    ProbeElement* panel = NewPanel(log);
    OnGui([&] {
        root.ShowModal(panel);
        // Showing and ending happen in the same GUI call, so the opacity is still 0 and there is
        // nothing to fade out; deletion must not depend on a fade having run.
        EXPECT_EQ(panel->currentOpacity, 0);
        root.EndModal(panel);
    });
    EXPECT_TRUE(WaitUntil([&] { return log->destroyed; }));
    OnGui([&] {
        EXPECT_EQ(root.modalElement, nullptr);
        EXPECT_EQ(root.previousModalElement, nullptr);
    });
}

// The panel is not waited for, so hiding may catch it before or during its fade-in.
TEST_F(Modal, HidingTheWindowLetsGoOfThePanel) {
    auto log = std::make_shared<ProbeElement::Log>();
    root.ShowModal(NewPanel(log));
    root.Hide();
    EXPECT_TRUE(WaitUntil([&] { return log->destroyed; }));
    EXPECT_EQ(root.modalElement, nullptr);
}

// Needs no fixture, because the root has to die inside the test. The log is held outside the block
// and so survives both root and panel.
TEST(ModalWithRoot, APanelStillShownIsDeletedWithItsRoot) {
    auto log = std::make_shared<ProbeElement::Log>();
    {
        TestRoot root(kModalLeft, kModalTop + 150, 60, 60);
        root.Show(ShowDefaultMode);
        root.ShowModal(ProbeAt(0, 0, 20, 20, log).release());
    }
    // Checked without polling: the root's destructor must have deleted the panel before it
    // returned.
    EXPECT_TRUE(log->destroyed);
}

}  // namespace
