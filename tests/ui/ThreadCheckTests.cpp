// The GUI-thread checks of the element tree: a GUI-only method of a started root called from
// another thread reaches the failure hook; the same call on the GUI thread, or on a tree without a
// window, does not. A counting hook stands in for the default one, which would end the process.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "TreeSupport.h"
#include "core/ThreadCheck.h"

using namespace treetest;

namespace {

std::atomic<int> failures{0};

void CountFailure(const char*, int, const char*) {
    ++failures;
}

// Installs the counting hook for one test and puts the previous one back.
class CountingHook {
public:
    CountingHook() : previous_(SetThreadCheckHook(&CountFailure)) { failures = 0; }
    ~CountingHook() { SetThreadCheckHook(previous_); }
    CountingHook(const CountingHook&) = delete;
    CountingHook& operator=(const CountingHook&) = delete;

private:
    ThreadCheckHook previous_;
};

// GUI-only calls that change nothing when they do run: a null child is neither added nor removed.
struct GuiOnlyCall {
    const char* name;
    void (*call)(UIWindows& element);
};

const GuiOnlyCall kCalls[] = {
    {"AddChild", [](UIWindows& element) { element.AddChild(std::unique_ptr<UIWindows>()); }},
    {"RemoveChild", [](UIWindows& element) { element.RemoveChild(nullptr); }},
};

class ThreadCheck : public testing::TestWithParam<GuiOnlyCall> {};

TEST_P(ThreadCheck, FiresOffTheGuiThreadOfAStartedRoot) {
#if !TESSIVO_THREAD_CHECKS
    GTEST_SKIP() << "this build has no thread checks";
#endif
    CountingHook hook;
    TestRoot root(100, 700, 40, 30);
    root.Show(ShowDefaultMode);
    ASSERT_NE(root.hwnd, nullptr);
    UIWindows* child = nullptr;
    ASSERT_TRUE(GuiCall::On(&root, [&] { child = root.AddChild(std::make_unique<UIWindows>()); }));
    ASSERT_EQ(failures, 0);

    GetParam().call(root);  // from the test thread
    EXPECT_EQ(failures, 1);
    GetParam().call(*child);
    EXPECT_EQ(failures, 2);
}

TEST_P(ThreadCheck, StaysQuietOnTheGuiThread) {
    CountingHook hook;
    TestRoot root(100, 700, 40, 30);
    root.Show(ShowDefaultMode);
    ASSERT_NE(root.hwnd, nullptr);
    ASSERT_TRUE(GuiCall::On(&root, [&] { GetParam().call(root); }));
    EXPECT_EQ(failures, 0);
}

TEST_P(ThreadCheck, StaysQuietOnATreeWithoutAWindow) {
    CountingHook hook;
    TestRoot root(100, 700, 40, 30);
    GetParam().call(root);
    UIWindows loose;
    GetParam().call(loose);
    EXPECT_EQ(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(GuiOnlyCalls, ThreadCheck, testing::ValuesIn(kCalls),
                         [](const testing::TestParamInfo<GuiOnlyCall>& info) { return std::string(info.param.name); });

TEST(ThreadCheckHook, ANullHookPutsTheDefaultBack) {
    ThreadCheckHook original = SetThreadCheckHook(&CountFailure);
    EXPECT_EQ(SetThreadCheckHook(nullptr), &CountFailure);
    EXPECT_EQ(SetThreadCheckHook(original), original);
}

}  // namespace
