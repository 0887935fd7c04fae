#include "core/CallbackList.h"

#include <algorithm>
#include <iterator>

#include "core/Callback.h"
#include "core/MessageWait.h"
#include "core/UniqueHandle.h"

CallbackList::~CallbackList() = default;

bool CallbackList::Add(void* key, std::unique_ptr<Callback> cb) {
    if (!cb)
        return false;
    std::unique_ptr<Callback> clone = cb->Clone();
    if (!clone)
        return false;
    ScopedLock lock(lock_);
    entries_.push_back({key, nextSerial_++, std::move(clone)});
    return true;
}

bool CallbackList::Remove(void* key) {
    std::vector<Entry> erased;  // deleted at the end, outside the lock
    bool wasSubscribed = false;
    UniqueEvent wake;
    {
        ScopedLock lock(lock_);
        MoveEntriesOf(key, entries_, erased);
        wasSubscribed = !erased.empty();
        // Copies kept by idle snapshots go too; a snapshot in use drops them at its next refresh.
        for (const std::unique_ptr<Snapshot>& snapshot : snapshots_) {
            if (!snapshot->inUse)
                MoveEntriesOf(key, snapshot->copies, erased);
        }
        if (!DeliveryRunningElsewhere(key))
            return wasSubscribed;
        wake.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        if (wake)
            waiters_.push_back({key, wake.Get()});
    }

    // A delivery that had already started when the entries went is waited for; the thread that
    // runs it may be sending to this thread's windows, so sent messages are handled meanwhile.
    for (;;) {
        if (wake) {
            WaitHandlingSentMessages(wake.Get());
        } else {
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            Sleep(1);
        }
        ScopedLock lock(lock_);
        if (!DeliveryRunningElsewhere(key)) {
            std::erase_if(waiters_, [&wake](const Waiter& w) { return w.wake == wake.Get(); });
            break;
        }
    }
    return wasSubscribed;
}

void CallbackList::Fire(bool async) {
    FireCopies(nullptr, async);
}

void CallbackList::FireWithArgs(const void* firstArg) {
    FireCopies(firstArg, true);
}

void CallbackList::FireCopies(const void* firstArg, bool async) {
    // Gives the snapshot back for the next firing, also if a delivery throws.
    struct SnapshotLoan {
        CallbackList& list;
        Snapshot* snapshot = nullptr;
        ~SnapshotLoan() {
            if (snapshot) {
                ScopedLock lock(list.lock_);
                snapshot->inUse = false;
            }
        }
    };
    SnapshotLoan loan{*this};
    {
        ScopedLock lock(lock_);
        loan.snapshot = &TakeSnapshot();
        RefreshCopies(*loan.snapshot, entries_);
    }
    loan.snapshot->spare.clear();  // copies of entries removed since its last firing

    // Ends one delivery record and wakes a Remove of its key, also if the delivery throws.
    struct DeliveryScope {
        CallbackList& list;
        void* key;
        ~DeliveryScope() {
            ScopedLock lock(list.lock_);
            DWORD self = GetCurrentThreadId();
            auto it = std::find_if(list.deliveries_.begin(), list.deliveries_.end(),
                                   [&](const Delivery& d) { return d.key == key && d.threadId == self; });
            if (it != list.deliveries_.end())
                list.deliveries_.erase(it);
            for (const Waiter& waiter : list.waiters_) {
                if (waiter.key == key)
                    SetEvent(waiter.wake);
            }
        }
    };

    for (Entry& copy : loan.snapshot->copies) {
        {
            // An entry removed since the copy was made is not delivered: its Remove may have
            // returned and its subscriber be gone.
            ScopedLock lock(lock_);
            auto entry = std::lower_bound(entries_.begin(), entries_.end(), copy.serial,
                                          [](const Entry& e, uint64_t serial) { return e.serial < serial; });
            if (entry == entries_.end() || entry->serial != copy.serial)
                continue;
            // What an earlier firing set or a call changed in the copy's arguments does not carry over.
            copy.callback->CopyArgsFrom(*entry->callback);
            deliveries_.push_back({copy.key, GetCurrentThreadId()});
        }
        DeliveryScope scope{*this, copy.key};
        if (firstArg)
            copy.callback->SetArgs(firstArg);
        copy.callback->Invoke(async);
    }
}

CallbackList::Snapshot& CallbackList::TakeSnapshot() {
    auto idle = std::find_if(snapshots_.begin(), snapshots_.end(),
                             [](const std::unique_ptr<Snapshot>& s) { return !s->inUse; });
    if (idle == snapshots_.end()) {
        snapshots_.push_back(std::make_unique<Snapshot>());
        idle = std::prev(snapshots_.end());
    }
    (*idle)->inUse = true;
    return **idle;
}

void CallbackList::RefreshCopies(Snapshot& snapshot, const std::vector<Entry>& entries) {
    // Both vectors keep the capacity of the largest list seen, so a list that stays the same
    // needs no allocation here from its first firing on.
    snapshot.copies.reserve(entries.size());
    snapshot.spare.reserve(entries.size());
    std::swap(snapshot.copies, snapshot.spare);
    // Both lists are in serial order: a copy is kept while its entry is, new entries are cloned,
    // and copies of removed entries stay in spare.
    auto old = snapshot.spare.begin();
    for (const Entry& entry : entries) {
        while (old != snapshot.spare.end() && old->serial < entry.serial)
            ++old;
        if (old != snapshot.spare.end() && old->serial == entry.serial) {
            snapshot.copies.push_back(std::move(*old));
            ++old;
        } else if (std::unique_ptr<Callback> clone = entry.callback->Clone()) {
            snapshot.copies.push_back({entry.key, entry.serial, std::move(clone)});
        }
    }
}

void CallbackList::MoveEntriesOf(void* key, std::vector<Entry>& from, std::vector<Entry>& to) {
    auto moved = std::stable_partition(from.begin(), from.end(), [key](const Entry& e) { return e.key != key; });
    std::move(moved, from.end(), std::back_inserter(to));
    from.erase(moved, from.end());
}

bool CallbackList::DeliveryRunningElsewhere(void* key) const {
    DWORD self = GetCurrentThreadId();
    return std::any_of(deliveries_.begin(), deliveries_.end(),
                       [&](const Delivery& d) { return d.key == key && d.threadId != self; });
}
