// A list of subscribers' callbacks, keyed by the subscriber (its `this`, compared by address).
// Firing calls copies of the entries outside the lock, in the order they were added, so a
// subscriber may add or remove subscriptions (its own too) from inside a notice. The copies are
// kept for the next firing (a set per concurrent or nested firing), each given its entry's
// arguments again before its call, so that firing allocates nothing once the list stays the same.
//
// `Remove` is safe against deliveries in flight: once it returns, no delivery to that key is
// running on another thread and none will start, so a subscriber may be deleted right after
// removing itself. A subscriber removing itself from inside its own delivery does not wait for
// that delivery. Do not call `Remove` while holding a lock that the subscriber's delivery takes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CriticalSection.h"

class Callback;

class CallbackList {
public:
    CallbackList() = default;
    ~CallbackList();
    CallbackList(const CallbackList&) = delete;
    CallbackList& operator=(const CallbackList&) = delete;

    // Stores a clone of cb under key and deletes cb. The same key may
    // be added several times; it then receives every notice once per entry. False when cb is null
    // or could not be cloned (nothing is stored).
    bool Add(void* key, std::unique_ptr<Callback> cb);
    // Erases every entry of key and waits for deliveries to key in flight on other threads.
    // Returns whether an entry was erased.
    bool Remove(void* key);
    // Invokes (async) a clone of every entry.
    void Fire(bool async);
    // Like Fire, but first sets the first argument of each clone from firstArg; always async.
    void FireWithArgs(const void* firstArg);

private:
    struct Entry {
        void* key;
        uint64_t serial;  // tells a later entry of the same key from this one
        std::unique_ptr<Callback> callback;
    };
    // One firing's copies of the entries, in the entries' order; reused by later firings.
    struct Snapshot {
        std::vector<Entry> copies;
        std::vector<Entry> spare;  // the previous copies while they are brought up to date
        bool inUse = false;
    };
    struct Delivery {
        void* key;
        DWORD threadId;
    };
    // A Remove waiting for deliveries to its key; woken at the end of each delivery to that key.
    struct Waiter {
        void* key;
        HANDLE wake;
    };

    void FireCopies(const void* firstArg, bool async);
    Snapshot& TakeSnapshot();                                                          // under lock_
    static void RefreshCopies(Snapshot& snapshot, const std::vector<Entry>& entries);  // under lock_
    static void MoveEntriesOf(void* key, std::vector<Entry>& from, std::vector<Entry>& to);
    bool DeliveryRunningElsewhere(void* key) const;  // under lock_

    CriticalSection lock_;
    std::vector<Entry> entries_;  // in serial order
    std::vector<std::unique_ptr<Snapshot>> snapshots_;
    uint64_t nextSerial_ = 1;
    std::vector<Delivery> deliveries_;  // running deliveries, one record each
    std::vector<Waiter> waiters_;
};
