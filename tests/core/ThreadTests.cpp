/*
 * Runs small bodies on WorkerThread records and checks starting, stopping and restarting, then
 * lets such threads race for the first instance of a Singleton. A test passes a Body method to
 * Start through Task; the method stores what it saw and signals an event, and the test waits for
 * that event before it reads the results. Stop asks the body to leave and joins it, so bodies and
 * racers must live until then.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "core/Callback.h"
#include "core/Singleton.h"
#include "core/UniqueHandle.h"
#include "core/WorkerThread.h"
#include "support/Events.h"

namespace {

using namespace test_events;

// Thread bodies that report what they saw of their own record.
struct Body {
    UniqueEvent entered = NewEvent();
    UniqueEvent left = NewEvent();
    std::atomic<WorkerThread*> current{nullptr};
    // Counts wakeups that found the stop flag clear, which happens when the stop event is
    // signalled without a stop request.
    std::atomic<int> spuriousWakeups{0};
    std::atomic<bool> sawStop{false};
    std::atomic<bool> selfStopResult{false};

    void ReturnAtOnce() {
        // Stored before the event is set, so a test that has waited for the event reads the final
        // value.
        current = WorkerThread::Current();
        SetEvent(left.Get());
    }

    // The body convention: wait on the stop event, leave when the flag is found set.
    void WaitForStop() {
        WorkerThread* self = WorkerThread::Current();
        current = self;
        SetEvent(entered.Get());
        while (!self->StopRequested()) {
            WaitForSingleObject(self->StopEvent(), INFINITE);
            if (!self->StopRequested())
                ++spuriousWakeups;
            if (spuriousWakeups > 1000)  // a stop event left signalled: give up rather than spin
                break;
        }
        // Read again because the loop can also end through the wakeup limit, without a stop
        // request.
        sawStop = self->StopRequested();
        SetEvent(left.Get());
    }

    void StopItself() {
        WorkerThread* self = WorkerThread::Current();
        current = self;
        selfStopResult = self->Stop();
        // The zero timeout asks for the event's state without blocking. Flag and event must both
        // be set, since a body may look at either.
        sawStop = self->StopRequested() && WaitForSingleObject(self->StopEvent(), 0) == WAIT_OBJECT_0;
        SetEvent(left.Get());
    }
};

std::unique_ptr<Callback> Task(Body& body, void (Body::*method)()) {
    return MakeDirectCallback(&body, method);
}

TEST(WorkerThread, StopOnANeverStartedRecordReturnsAtOnce) {
    WorkerThread record;
    EXPECT_TRUE(record.Stop());
    EXPECT_FALSE(record.HasThread());
    EXPECT_EQ(WorkerThread::Current(), nullptr);  // the test's own thread has no record
}

TEST(WorkerThread, StopJoinsABodyThatAlreadyReturned) {
    Body body;
    WorkerThread record;
    ASSERT_TRUE(record.Start(Task(body, &Body::ReturnAtOnce)));
    ASSERT_TRUE(Signalled(body.left, kWait));
    EXPECT_EQ(body.current.load(), &record);
    // A body that has returned still counts as running; Stop is what joins the thread and resets
    // the record.
    EXPECT_TRUE(record.HasThread());  // running until joined

    EXPECT_TRUE(record.Stop());
    EXPECT_FALSE(record.HasThread());
    EXPECT_EQ(record.ThreadId(), 0u);
}

TEST(WorkerThread, StopEndsABodyBlockedOnItsStopEvent) {
    Body body;
    WorkerThread record;
    ASSERT_TRUE(record.Start(Task(body, &Body::WaitForStop)));
    ASSERT_TRUE(Signalled(body.entered, kWait));
    // The wait is expected to time out, which shows that the body stays blocked until it is asked
    // to stop.
    EXPECT_FALSE(Signalled(body.left, kQuiet));

    EXPECT_TRUE(record.Stop());
    // With a zero timeout this passes only if the body had already signalled when Stop returned.
    EXPECT_TRUE(Signalled(body.left, 0));  // Stop returned only after the body ended
    EXPECT_TRUE(body.sawStop);
    EXPECT_FALSE(record.HasThread());
}

TEST(WorkerThread, RestartedRecordDoesNotSeeTheEarlierStop) {
    WorkerThread record;
    Body first;
    ASSERT_TRUE(record.Start(Task(first, &Body::WaitForStop)));
    ASSERT_TRUE(Signalled(first.entered, kWait));
    ASSERT_TRUE(record.Stop());

    Body second;
    // Starting again must clear both the stop flag and the stop event of the first run.
    ASSERT_TRUE(record.Start(Task(second, &Body::WaitForStop)));
    ASSERT_TRUE(Signalled(second.entered, kWait));
    EXPECT_FALSE(record.StopRequested());
    EXPECT_FALSE(Signalled(second.left, kQuiet));
    // Checks the event separately from the flag: had it stayed signalled, the body would have
    // woken with the flag clear and counted that.
    EXPECT_EQ(second.spuriousWakeups, 0);
    EXPECT_EQ(second.current.load(), &record);

    EXPECT_TRUE(record.Stop());
    EXPECT_TRUE(second.sawStop);
}

TEST(WorkerThread, RunningRecordRefusesASecondStart) {
    WorkerThread record;
    Body running;
    ASSERT_TRUE(record.Start(Task(running, &Body::WaitForStop)));
    ASSERT_TRUE(Signalled(running.entered, kWait));

    Body other;
    // The refused start returns false and does not run its body. The first thread stays attached
    // to the record, so the Stop below still reaches it.
    EXPECT_FALSE(record.Start(Task(other, &Body::ReturnAtOnce)));
    EXPECT_FALSE(Signalled(other.left, kQuiet));

    EXPECT_TRUE(record.Stop());
    EXPECT_TRUE(running.sawStop);
}

TEST(WorkerThread, StopFromTheWorkerItselfOnlyAsks) {
    WorkerThread record;
    Body body;
    ASSERT_TRUE(record.Start(Task(body, &Body::StopItself)));
    // A Stop that joined its own thread would never return, so the event would not come and this
    // wait would time out.
    ASSERT_TRUE(Signalled(body.left, kWait)) << "Stop on the worker's own thread waited for itself";
    EXPECT_TRUE(body.selfStopResult);
    EXPECT_TRUE(body.sawStop);
    EXPECT_TRUE(record.HasThread());  // left for a later Stop

    EXPECT_TRUE(record.Stop());
    EXPECT_FALSE(record.HasThread());
}

// Separate types per test, so each starts without an instance.
template <int kTag>
class CountedSingleton : public Singleton<CountedSingleton<kTag>> {
public:
    CountedSingleton() {
        ++constructed;
        Sleep(20);  // widens the window in which a second creator could slip in
    }
    ~CountedSingleton() { ++destroyed; }

    // The counters are separate for each tag and outlast the instances. Tests therefore compare
    // with the value at their start, which also holds when they run repeatedly in one process.
    static inline std::atomic<int> constructed{0};
    static inline std::atomic<int> destroyed{0};
};

struct InstanceRacer {
    HANDLE go = nullptr;
    std::atomic<void*> seen{nullptr};

    void Run() {
        // Holds the racers back so that they call Instance together. One SetEvent has to release
        // all of them, so the event must stay signalled.
        WaitForSingleObject(go, INFINITE);
        seen = CountedSingleton<1>::Instance();
    }
};

TEST(Singleton, ConcurrentFirstInstanceCreatesOneObject) {
    using Counted = CountedSingleton<1>;
    const int constructedBefore = Counted::constructed;
    constexpr int kThreads = 8;
    UniqueEvent go = NewEvent();
    std::vector<std::unique_ptr<InstanceRacer>> racers;
    std::vector<std::unique_ptr<WorkerThread>> threads;
    for (int i = 0; i < kThreads; ++i) {
        // Allocated one by one, because the threads keep the racer's address while the vector
        // grows.
        racers.push_back(std::make_unique<InstanceRacer>());
        racers.back()->go = go.Get();
        threads.push_back(std::make_unique<WorkerThread>());
        InstanceRacer* racer = racers.back().get();
        EXPECT_TRUE(threads.back()->Start(MakeDirectCallback(racer, &InstanceRacer::Run)));
    }
    SetEvent(go.Get());
    // Joining comes before the checks, so each racer has stored its pointer by then.
    for (auto& thread : threads)
        ASSERT_TRUE(thread->Stop());

    EXPECT_EQ(Counted::constructed - constructedBefore, 1);
    ASSERT_NE(Counted::Existing(), nullptr);
    for (auto& racer : racers)
        EXPECT_EQ(racer->seen.load(), Counted::Existing());
    // Leaves no instance behind, so a repeated run starts from the same state.
    Counted::DestroyInstance();
}

TEST(Singleton, InstanceAfterDestroyInstanceCreatesAFreshObject) {
    using Counted = CountedSingleton<2>;
    const int constructedBefore = Counted::constructed;
    const int destroyedBefore = Counted::destroyed;
    Counted::DestroyInstance();  // none exists: nothing happens
    EXPECT_EQ(Counted::destroyed - destroyedBefore, 0);

    ASSERT_NE(Counted::Instance(), nullptr);
    EXPECT_EQ(Counted::Instance(), Counted::Existing());
    Counted::DestroyInstance();
    EXPECT_EQ(Counted::destroyed - destroyedBefore, 1);
    EXPECT_EQ(Counted::Existing(), nullptr);

    ASSERT_NE(Counted::Instance(), nullptr);
    // Three calls to Instance made two objects: the second call returned the first object, and the
    // third came after it was destroyed.
    EXPECT_EQ(Counted::constructed - constructedBefore, 2);
    Counted::DestroyInstance();
    // The repeated call finds no instance and does nothing, so the count ends at 2.
    Counted::DestroyInstance();
    EXPECT_EQ(Counted::destroyed - destroyedBefore, 2);
}

}  // namespace
