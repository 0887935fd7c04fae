// Bounded runs: work that returns in time is reported finished; work that does not is left running
// and still finishes on its own, and later runs go on regardless.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>

#include "core/BoundedCall.h"
#include "support/WaitUntil.h"

namespace {

TEST(BoundedRun, WorkThatReturnsInTimeIsFinished) {
    auto ran = std::make_shared<std::atomic<bool>>(false);
    EXPECT_EQ(RunBounded([ran] { ran->store(true); }, 5000), BoundedRun::kFinished);
    EXPECT_TRUE(ran->load());
}

TEST(BoundedRun, WorkPastItsLimitTimesOutAndStillFinishes) {
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    EXPECT_EQ(RunBounded(
                  [release, finished] {
                      while (!release->load())
                          Sleep(1);
                      finished->store(true);
                  },
                  20),
              BoundedRun::kTimedOut);
    EXPECT_FALSE(finished->load());
    release->store(true);
    EXPECT_TRUE(WaitUntil([&] { return finished->load(); }));
    // The next run also frees the one that timed out.
    EXPECT_EQ(RunBounded([] {}, 5000), BoundedRun::kFinished);
}

}  // namespace
