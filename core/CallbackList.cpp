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
    UniqueEvent wake;
    {
        ScopedLock lock(lock_);
        auto kept =
            std::stable_partition(entries_.begin(), entries_.end(), [key](const Entry& e) { return e.key != key; });
        std::move(kept, entries_.end(), std::back_inserter(erased));
        entries_.erase(kept, entries_.end());
        if (!DeliveryRunningElsewhere(key))
            return !erased.empty();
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
    return !erased.empty();
}

void CallbackList::Fire(bool async) {
    FireCopies(nullptr, async);
}

void CallbackList::FireWithArgs(const void* firstArg) {
    FireCopies(firstArg, true);
}

void CallbackList::FireCopies(const void* firstArg, bool async) {
    std::vector<Entry> copies;
    {
        ScopedLock lock(lock_);
        copies.reserve(entries_.size());
        for (const Entry& entry : entries_) {
            if (std::unique_ptr<Callback> clone = entry.callback->Clone())
                copies.push_back({entry.key, entry.serial, std::move(clone)});
        }
    }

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

    for (Entry& copy : copies) {
        {
            // An entry removed since the copy was made is not delivered: its Remove may have
            // returned and its subscriber be gone.
            ScopedLock lock(lock_);
            bool subscribed = std::any_of(entries_.begin(), entries_.end(),
                                          [&copy](const Entry& e) { return e.serial == copy.serial; });
            if (!subscribed)
                continue;
            deliveries_.push_back({copy.key, GetCurrentThreadId()});
        }
        DeliveryScope scope{*this, copy.key};
        if (firstArg)
            copy.callback->SetArgs(firstArg);
        copy.callback->Invoke(async);
    }
}

bool CallbackList::DeliveryRunningElsewhere(void* key) const {
    DWORD self = GetCurrentThreadId();
    return std::any_of(deliveries_.begin(), deliveries_.end(),
                       [&](const Delivery& d) { return d.key == key && d.threadId != self; });
}
