#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "core/Callback.h"
#include "core/CallbackList.h"
#include "core/CriticalSection.h"
#include "core/MarshalTarget.h"
#include "core/UniqueHandle.h"
#include "core/WorkerThread.h"
#include "support/Events.h"
#include "support/HeapCount.h"

namespace {

using namespace test_events;

// An argument type that counts its live copies: stored, cloned, queued and dropped calls must
// leave none behind and delete none twice.
struct Tracked {
    static inline std::atomic<int> live{0};

    explicit Tracked(int value) : value(value) { ++live; }
    Tracked(const Tracked& other) : value(other.value) { ++live; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --live; }

    int value;
};

// The subscriber and call target of these tests: records what it was called with, and where.
class Probe {
public:
    void Ping() { Note(0); }
    void Record(int value) { Note(value); }
    int Add(int a, const Tracked& b) {
        Note(a + b.value);
        return a + b.value;
    }

    std::vector<int> Seen() {
        ScopedLock lock(lock_);
        return seen_;
    }
    int Calls() {
        ScopedLock lock(lock_);
        return static_cast<int>(seen_.size());
    }
    DWORD LastThread() const { return lastThread_; }

private:
    void Note(int value) {
        ScopedLock lock(lock_);
        seen_.push_back(value);
        lastThread_ = GetCurrentThreadId();
    }

    CriticalSection lock_;
    std::vector<int> seen_;
    std::atomic<DWORD> lastThread_{0};
};

std::unique_ptr<CallbackDeliver> Direct() {
    return std::make_unique<CallbackDirectDeliver>();
}

std::unique_ptr<CallbackDeliver> To(MarshalTarget& target) {
    return std::make_unique<CallbackMarshalledDeliver<MarshalTarget>>(&target);
}

// Runs one member of an object on a thread of its own; Join waits for it.
class Runner {
public:
    template <typename T>
    Runner(T* object, void (T::*method)()) {
        started_ = thread_.Start(std::make_unique<CallbackOM<T, void>>(Direct(), object, method));
    }
    ~Runner() { Join(); }
    bool Started() const { return started_; }
    void Join() { thread_.Stop(); }

private:
    WorkerThread thread_;
    bool started_ = false;
};

TEST(Callback, CallRunsTheMemberWithStoredCopiesAndWritesTheResult) {
    Probe probe;
    int result = -1;
    {
        std::unique_ptr<Callback> cb;
        {
            Tracked temporary(3);
            cb = std::make_unique<CallbackOM<Probe, int, int, const Tracked&>>(Direct(), &probe, &Probe::Add, &result,
                                                                               2, temporary);
        }  // the call keeps its own copy
        EXPECT_EQ(cb->ResultSize(), sizeof(int));
        cb->Call();
        EXPECT_EQ(result, 5);

        std::unique_ptr<Callback> clone = cb->Clone();
        ASSERT_NE(clone, nullptr);
        cb.reset();
        result = -1;
        EXPECT_TRUE(clone->Invoke(false));  // same object, operation, arguments and result pointer
        EXPECT_EQ(result, 5);
    }
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_EQ(probe.Seen(), (std::vector<int>{5, 5}));
}

TEST(Callback, SetArgsReplacesTheFirstArgument) {
    Probe probe;
    CallbackOM<Probe, void, int> withArgument(Direct(), &probe, &Probe::Record, 1);
    CallbackOM<Probe, void> withoutArgument(Direct(), &probe, &Probe::Ping);
    int replacement = 7;
    withArgument.SetArgs(&replacement);
    withoutArgument.SetArgs(&replacement);  // nothing to replace
    withArgument.Call();
    withoutArgument.Call();
    EXPECT_EQ(probe.Seen(), (std::vector<int>{7, 0}));
    EXPECT_EQ(withoutArgument.ResultSize(), 0u);
}

// A subscriber added twice hears every notice twice; one Remove of its key takes both entries.
TEST(CallbackList, KeyAddedTwiceHearsTwiceAndOneRemoveTakesBoth) {
    Probe a;
    Probe b;
    {
        CallbackList list;
        EXPECT_TRUE(list.Add(&a, std::make_unique<CallbackOM<Probe, void, int>>(Direct(), &a, &Probe::Record, 1)));
        EXPECT_TRUE(list.Add(&b, std::make_unique<CallbackOM<Probe, void, int>>(Direct(), &b, &Probe::Record, 2)));
        EXPECT_TRUE(list.Add(&a, std::make_unique<CallbackOM<Probe, int, int, const Tracked&>>(
                                     Direct(), &a, &Probe::Add, nullptr, 1, Tracked(2))));
        list.Fire(false);
        EXPECT_EQ(a.Seen(), (std::vector<int>{1, 3}));  // in the order added
        EXPECT_EQ(b.Seen(), (std::vector<int>{2}));

        EXPECT_TRUE(list.Remove(&a));
        EXPECT_FALSE(list.Remove(&a));
        list.Fire(true);
        EXPECT_EQ(a.Calls(), 2);
        EXPECT_EQ(b.Calls(), 2);
        EXPECT_FALSE(list.Add(&a, nullptr));
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(CallbackList, FireWithArgsSetsTheArgumentOfEachCopyOnly) {
    Probe probe;
    CallbackList list;
    list.Add(&probe, std::make_unique<CallbackOM<Probe, void, int>>(Direct(), &probe, &Probe::Record, 0));
    list.Add(&probe, std::make_unique<CallbackOM<Probe, void>>(Direct(), &probe, &Probe::Ping));
    int id = 42;
    list.FireWithArgs(&id);
    list.Fire(false);  // the stored entry keeps its own argument
    EXPECT_EQ(probe.Seen(), (std::vector<int>{42, 0, 0, 0}));
}

// A subscriber that allocates nothing when notified; the first notice of the outer firing fires
// the list once more from inside its delivery (a nested firing works on copies of its own).
class Tally {
public:
    explicit Tally(CallbackList* refire = nullptr) : refire_(refire) {}
    void Record(int value) {
        ++calls;
        sum += value;
        if (refire_ && !nested_) {
            nested_ = true;
            refire_->Fire(false);
            nested_ = false;
        }
    }

    std::atomic<int> calls{0};
    std::atomic<int> sum{0};

private:
    CallbackList* refire_;
    bool nested_ = false;
};

TEST(CallbackList, FiringAnUnchangedListAllocatesNothingAfterTheFirstFiring) {
    CallbackList list;
    Tally refirer(&list);
    Tally plain;
    list.Add(&refirer, std::make_unique<CallbackOM<Tally, void, int>>(Direct(), &refirer, &Tally::Record, 1));
    for (int i = 0; i < 3; ++i)
        list.Add(&plain, std::make_unique<CallbackOM<Tally, void, int>>(Direct(), &plain, &Tally::Record, 1));
    int argument = 10;
    list.Fire(false);  // takes its copies and their places
    list.FireWithArgs(&argument);

    constexpr int kFirings = 50;
    uint64_t before = test_heap::AllocationsOnThisThread();
    for (int i = 0; i < kFirings; ++i) {
        list.Fire(i % 2 == 0);
        list.FireWithArgs(&argument);
    }
    EXPECT_EQ(test_heap::AllocationsOnThisThread() - before, 0u);

    // Each firing reaches every entry once in the outer firing and once in the nested one, with
    // the fired argument only where one was given (the nested firing gives none).
    constexpr int kOuterFirings = 2 + 2 * kFirings;
    EXPECT_EQ(refirer.calls, 2 * kOuterFirings);
    EXPECT_EQ(plain.calls, 3 * 2 * kOuterFirings);
    EXPECT_EQ(plain.sum, 3 * (kOuterFirings + kOuterFirings / 2 * argument + kOuterFirings / 2));

    // A change to the list is seen by the next firing.
    list.Remove(&refirer);
    list.Add(&plain, std::make_unique<CallbackOM<Tally, void, int>>(Direct(), &plain, &Tally::Record, 100));
    plain.sum = 0;
    list.Fire(false);
    EXPECT_EQ(plain.sum, 103);
}

// Removes its own subscription from inside its delivery.
class SelfRemover {
public:
    explicit SelfRemover(CallbackList& list) : list_(list) {}
    void OnNotice() {
        ++calls;
        removed = list_.Remove(this);
    }

    std::atomic<int> calls{0};
    std::atomic<bool> removed{false};

private:
    CallbackList& list_;
};

TEST(CallbackList, SubscriberRemovingItselfHearsTheCurrentNoticeOnly) {
    CallbackList list;
    SelfRemover remover(list);
    Probe after;
    list.Add(&remover, std::make_unique<CallbackOM<SelfRemover, void>>(Direct(), &remover, &SelfRemover::OnNotice));
    list.Add(&remover, std::make_unique<CallbackOM<SelfRemover, void>>(Direct(), &remover, &SelfRemover::OnNotice));
    list.Add(&after, std::make_unique<CallbackOM<Probe, void>>(Direct(), &after, &Probe::Ping));

    list.Fire(false);  // would deadlock if the removal waited for its own delivery
    EXPECT_TRUE(remover.removed);
    // Its second entry had been copied for this notice but is gone before its turn.
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(after.Calls(), 1);

    list.Fire(false);
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(after.Calls(), 2);
}

// A subscriber whose delivery blocks until released.
class Blocker {
public:
    void OnNotice() {
        SetEvent(entered.Get());
        WaitForSingleObject(release.Get(), kWait);
        finished = true;
    }

    UniqueEvent entered = NewEvent();
    UniqueEvent release = NewEvent();
    std::atomic<bool> finished{false};
};

// Fires a list on a thread of its own, or removes a key from it.
struct ListUser {
    CallbackList* list = nullptr;
    void* key = nullptr;
    Blocker* watched = nullptr;
    UniqueEvent done = NewEvent();
    std::atomic<bool> finishedWhenRemoved{false};

    void Fire() {
        list->Fire(false);
        SetEvent(done.Get());
    }
    void Remove() {
        list->Remove(key);
        finishedWhenRemoved = watched->finished.load();
        SetEvent(done.Get());
    }
};

TEST(CallbackList, RemoveWaitsForADeliveryRunningOnAnotherThread) {
    CallbackList list;
    Blocker blocker;
    list.Add(&blocker, std::make_unique<CallbackOM<Blocker, void>>(Direct(), &blocker, &Blocker::OnNotice));

    ListUser firer{&list};
    Runner firing(&firer, &ListUser::Fire);
    ASSERT_TRUE(Signalled(blocker.entered, kWait));

    ListUser remover{&list, &blocker, &blocker};
    Runner removing(&remover, &ListUser::Remove);
    EXPECT_FALSE(Signalled(remover.done, kQuiet)) << "Remove returned while the delivery was still running";

    SetEvent(blocker.release.Get());
    ASSERT_TRUE(Signalled(remover.done, kWait));
    EXPECT_TRUE(remover.finishedWhenRemoved);
}

TEST(CallbackList, SubscriberRemovedBeforeItsTurnInARunningFireIsNotCalled) {
    CallbackList list;
    Blocker blocker;
    Probe later;
    list.Add(&blocker, std::make_unique<CallbackOM<Blocker, void>>(Direct(), &blocker, &Blocker::OnNotice));
    list.Add(&later, std::make_unique<CallbackOM<Probe, void>>(Direct(), &later, &Probe::Ping));

    ListUser firer{&list};
    Runner firing(&firer, &ListUser::Fire);
    ASSERT_TRUE(Signalled(blocker.entered, kWait));
    EXPECT_TRUE(list.Remove(&later));  // not in flight: returns at once
    SetEvent(blocker.release.Get());
    ASSERT_TRUE(Signalled(firer.done, kWait));
    EXPECT_EQ(later.Calls(), 0);
}

// Marshalled calls through a real target thread and window.
class Marshalled : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(Tracked::live, 0); }

    std::unique_ptr<Callback> AddCall(int* result, int a, int b) {
        return std::make_unique<CallbackOM<Probe, int, int, const Tracked&>>(To(target), &probe, &Probe::Add, result, a,
                                                                             Tracked(b));
    }
    std::unique_ptr<Callback> RecordCall(int value) {
        return std::make_unique<CallbackOM<Probe, void, int>>(To(target), &probe, &Probe::Record, value);
    }

    Probe probe;
    MarshalTarget target;  // destroyed first: its thread ends before the probe goes
};

TEST_F(Marshalled, SynchronousCallFromAnotherThreadRunsThereAndReturnsItsResult) {
    int result = -1;
    std::unique_ptr<Callback> cb = AddCall(&result, 2, 3);
    EXPECT_TRUE(cb->Invoke(false));  // starts the target on first use
    EXPECT_EQ(result, 5);
    ASSERT_NE(target.GuiThreadId(), 0u);
    EXPECT_NE(target.GuiThreadId(), GetCurrentThreadId());
    EXPECT_EQ(probe.LastThread(), target.GuiThreadId());
    EXPECT_EQ(Tracked::live, 1);  // only the caller's own; the clone went on the target thread
}

TEST_F(Marshalled, AsynchronousCallsRunInOrderOnTheTargetThread) {
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(RecordCall(i)->Invoke(true));
    EXPECT_TRUE(RecordCall(6)->Invoke(false));  // queued behind the others
    EXPECT_EQ(probe.Seen(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(probe.LastThread(), target.GuiThreadId());
}

TEST_F(Marshalled, FiredArgumentTravelsByValueToTheTargetThread) {
    CallbackList list;
    list.Add(&probe, RecordCall(0));
    int id = 17;
    list.FireWithArgs(&id);
    id = 99;  // the firer's storage changes before the call runs
    EXPECT_TRUE(RecordCall(1)->Invoke(false));
    EXPECT_EQ(probe.Seen(), (std::vector<int>{17, 1}));
}

// Makes a marshalled call from inside a call that already runs on the target thread.
class NestedCaller {
public:
    NestedCaller(Probe& probe, std::unique_ptr<Callback> inner, bool async)
        : probe_(probe), inner_(std::move(inner)), async_(async) {}
    void Run() {
        inner_->Invoke(async_);
        ranBeforeReturn = probe_.Calls() == 1 && probe_.LastThread() == GetCurrentThreadId();
    }
    bool ranBeforeReturn = false;

private:
    Probe& probe_;
    std::unique_ptr<Callback> inner_;
    bool async_;
};

class MarshalledInline : public Marshalled, public ::testing::WithParamInterface<bool> {};

TEST_P(MarshalledInline, CallOnTheTargetThreadRunsAtOnce) {
    NestedCaller caller(probe, RecordCall(7), GetParam());
    EXPECT_TRUE(MakeCallback(To(target), &caller, &NestedCaller::Run)->Invoke(false));
    EXPECT_TRUE(caller.ranBeforeReturn);
}

INSTANTIATE_TEST_SUITE_P(BothModes, MarshalledInline, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Async" : "Sync"; });

// Closes the target from a call running on its own thread, optionally after a go-ahead.
struct SelfCloser {
    MarshalTarget* target = nullptr;
    HANDLE go = nullptr;
    void Close() {
        if (go)
            WaitForSingleObject(go, kWait);
        target->Close();
    }
};

std::unique_ptr<Callback> CloseCall(MarshalTarget& target, SelfCloser& closer) {
    return std::make_unique<CallbackOM<SelfCloser, void>>(To(target), &closer, &SelfCloser::Close);
}

// A dropped call: Invoke answers false and a synchronous caller's result keeps its initial value.
TEST_F(Marshalled, CallsToATargetThatClosedItselfAreDropped) {
    SelfCloser closer{&target};
    ASSERT_TRUE(CloseCall(target, closer)->Invoke(false));
    EXPECT_EQ(target.Window(), nullptr);

    int result = -1;
    EXPECT_FALSE(AddCall(&result, 2, 3)->Invoke(false));
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(RecordCall(1)->Invoke(true));
    EXPECT_EQ(probe.Calls(), 0);
    EXPECT_EQ(Tracked::live, 0);

    // Closed from outside, the target starts again on the next call.
    target.Close();
    EXPECT_TRUE(AddCall(&result, 2, 3)->Invoke(false));
    EXPECT_EQ(result, 5);
}

// Makes a synchronous call from a thread of its own.
struct SyncCaller {
    std::unique_ptr<Callback> call;
    UniqueEvent calling = NewEvent();
    std::atomic<bool> ran{true};
    void Run() {
        SetEvent(calling.Get());
        ran = call->Invoke(false);
        call.reset();
    }
};

TEST_F(Marshalled, SynchronousCallQueuedWhenTheWindowDiesIsDropped) {
    UniqueEvent go = NewEvent();
    SelfCloser closer{&target, go.Get()};
    ASSERT_TRUE(CloseCall(target, closer)->Invoke(true));  // busy until go

    int result = -1;
    SyncCaller caller{AddCall(&result, 2, 3)};
    Runner calling(&caller, &SyncCaller::Run);
    ASSERT_TRUE(Signalled(caller.calling, kWait));
    Sleep(kQuiet);  // the call is queued behind the busy one (queued or not, it must be dropped)
    SetEvent(go.Get());
    calling.Join();

    EXPECT_FALSE(caller.ran);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(probe.Calls(), 0);
}

// A call that handles sent messages while it runs (as window operations that talk to other threads
// do) lets a synchronous caller's own message through before that caller's call is finished; the
// caller still waits for its call and gets its result.
class SlowPumpingCall {
public:
    void Hold() { WaitForSingleObject(go.Get(), kWait); }
    int Run() {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // handles the caller's pending message
        Sleep(kQuiet);
        return 42;
    }
    UniqueEvent go = NewEvent();
};

TEST_F(Marshalled, SynchronousCallTakenByARunningDrainIsWaitedFor) {
    SlowPumpingCall slow;
    ASSERT_TRUE(MakeCallback(To(target), &slow, &SlowPumpingCall::Hold)->Invoke(true));

    int result = -1;
    SyncCaller caller{
        std::make_unique<CallbackOM<SlowPumpingCall, int>>(To(target), &slow, &SlowPumpingCall::Run, &result)};
    Runner calling(&caller, &SyncCaller::Run);
    ASSERT_TRUE(Signalled(caller.calling, kWait));
    Sleep(kQuiet);  // the call is queued behind Hold, its message waiting for the target thread
    SetEvent(slow.go.Get());
    calling.Join();

    EXPECT_TRUE(caller.ran);
    EXPECT_EQ(result, 42);
}

// The shutdown case: a window's thread removes its subscription while another thread is in the
// middle of delivering to it synchronously. The removal must let that delivery through.
struct SendingSubscriber {
    Callback* toTarget = nullptr;  // a synchronous call to the remover's thread
    UniqueEvent delivering = NewEvent();
    void OnNotice() {
        SetEvent(delivering.Get());
        toTarget->Invoke(false);
    }
};

struct RemoverOnTarget {
    CallbackList* list = nullptr;
    SendingSubscriber* subscriber = nullptr;
    UniqueEvent removed = NewEvent();
    void Run() {
        WaitForSingleObject(subscriber->delivering.Get(), kWait);
        list->Remove(subscriber);
        SetEvent(removed.Get());
    }
};

TEST_F(Marshalled, RemoveOnATargetThreadHandlesADeliverySentToIt) {
    CallbackList list;
    SendingSubscriber subscriber;
    std::unique_ptr<Callback> ping(std::make_unique<CallbackOM<Probe, void>>(To(target), &probe, &Probe::Ping));
    subscriber.toTarget = ping.get();
    list.Add(&subscriber, std::make_unique<CallbackOM<SendingSubscriber, void>>(Direct(), &subscriber,
                                                                                &SendingSubscriber::OnNotice));

    RemoverOnTarget remover{&list, &subscriber};
    ASSERT_TRUE(MakeCallback(To(target), &remover, &RemoverOnTarget::Run)->Invoke(true));

    ListUser firer{&list};
    Runner firing(&firer, &ListUser::Fire);
    ASSERT_TRUE(Signalled(remover.removed, kWait)) << "the removal and the delivery wait for each other";
    ASSERT_TRUE(Signalled(firer.done, kWait));
    EXPECT_EQ(probe.Calls(), 1);
    EXPECT_EQ(probe.LastThread(), target.GuiThreadId());
}

}  // namespace
