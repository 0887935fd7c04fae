#include "core/MarshalQueue.h"

#include <algorithm>

#include "core/Callback.h"
#include "core/MessageWait.h"
#include "core/UniqueHandle.h"

MarshalQueue::Entry::~Entry() {
    if (completion)
        Finish(false);
}

void MarshalQueue::Entry::Finish(bool ran) {
    // The call is deleted before the sender is released: after SetEvent its stack (the result
    // variable and the completion) may be gone.
    if (owned) {
        owned.reset();
        call = nullptr;
    }
    if (Completion* waiting = std::exchange(completion, nullptr)) {
        waiting->ran = ran;
        SetEvent(waiting->done);
    }
}

MarshalQueue::~MarshalQueue() {
    DropAll();
}

bool MarshalQueue::Deliver(Callback* cb, bool async, DWORD guiThreadId, HWND window) {
    if (!cb)
        return false;
    if (guiThreadId != 0 && guiThreadId == GetCurrentThreadId()) {
        cb->Call();
        return true;
    }
    if (!window)
        return false;
    std::unique_ptr<Callback> clone = cb->Clone();
    if (!clone)
        return false;
    return async ? Post(clone.release(), window) : Send(clone.release(), window);
}

bool MarshalQueue::Post(Callback* call, HWND window) {
    if (!call)
        return false;
    std::list<Entry> dropped;
    {
        ScopedLock lock(lock_);
        if (std::any_of(queue_.begin(), queue_.end(), [call](const Entry& e) { return e.call == call; }))
            return true;
        queue_.emplace_back(call, nullptr, GetCurrentThreadId());
        if (window && PostMessageW(window, WM_MARSHALLED_CALL, 0, 0))
            return true;
        // Still the last entry: the GUI thread takes entries only under the lock.
        dropped.splice(dropped.end(), queue_, std::prev(queue_.end()));
    }
    return false;
}

bool MarshalQueue::Send(Callback* call, HWND window) {
    std::unique_ptr<Callback> owned(call);
    if (!owned || !window)
        return false;
    UniqueEvent done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!done)
        return false;

    Completion completion{done.Get()};
    const DWORD sender = GetCurrentThreadId();
    {
        ScopedLock lock(lock_);
        queue_.emplace_back(owned.release(), &completion, sender);
    }
    SendMessageW(window, WM_MARSHALLED_CALL, static_cast<WPARAM>(sender), 0);

    // SendMessageW also returns when the window is gone, or when a drain that was already running
    // (a call that handles messages while it waits) answered the message before reaching this call.
    // A call still queued is taken back and dropped; one that was taken is waited for.
    std::list<Entry> dropped;
    {
        ScopedLock lock(lock_);
        auto it = std::find_if(queue_.begin(), queue_.end(),
                               [&completion](const Entry& e) { return e.completion == &completion; });
        if (it != queue_.end())
            dropped.splice(dropped.end(), queue_, it);
    }
    dropped.clear();
    WaitHandlingSentMessages(done.Get());
    return completion.ran;
}

bool MarshalQueue::RunQueued(DWORD sender, bool (*targetGone)(const void*), const void* target) {
    auto gone = [&] { return targetGone && targetGone(target); };
    bool handled = false;
    if (sender != 0 && InSendMessage()) {
        for (std::list<Entry> taken = TakeFirst(sender); !taken.empty(); taken = TakeFirst(sender)) {
            handled = true;
            const bool waiting = taken.front().completion != nullptr;
            RunTaken(taken);
            if (waiting) {
                ReplyMessage(0);
                break;
            }
        }
    }
    // Only what is queued now: calls queued while these run come with messages of their own, and a
    // drain that took them too would never end while calls keep coming (gaze ticks under load),
    // holding back sent messages, timers and painting for as long.
    size_t queued = 0;
    {
        ScopedLock lock(lock_);
        queued = queue_.size();
    }
    for (; queued > 0 && !gone(); --queued) {
        std::list<Entry> taken = TakeFirst(0);
        if (taken.empty())
            break;
        handled = true;
        RunTaken(taken);
    }
    return handled;
}

void MarshalQueue::RunTaken(std::list<Entry>& taken) {
    Entry& entry = taken.front();
    entry.Finish(entry.call->Invoke(false));
    if (entry.Repeating()) {
        ScopedLock lock(lock_);
        repeatingStore_.splice(repeatingStore_.end(), taken);
    }
}

void MarshalQueue::SetRepeating(std::unique_ptr<Callback> call) {
    ScopedLock lock(lock_);
    // Nodes of an earlier call still queued or running would point at a deleted call.
    if (repeating_ || !call)
        return;
    repeating_ = std::move(call);
    // One waiting in the queue, one running: the most there can be at once.
    repeatingStore_.emplace_back(repeating_.get());
    repeatingStore_.emplace_back(repeating_.get());
}

bool MarshalQueue::PostRepeating(HWND window) {
    ScopedLock lock(lock_);
    if (repeatingQueued_)
        return true;
    if (repeatingStore_.empty() || !window)
        return false;
    queue_.splice(queue_.end(), repeatingStore_, repeatingStore_.begin());
    // As any posted call: a sender's own calls run in their order, this one among them.
    queue_.back().thread = GetCurrentThreadId();
    if (PostMessageW(window, WM_MARSHALLED_CALL, 0, 0)) {
        repeatingQueued_ = true;
        return true;
    }
    repeatingStore_.splice(repeatingStore_.end(), queue_, std::prev(queue_.end()));
    return false;
}

std::list<MarshalQueue::Entry> MarshalQueue::TakeFirst(DWORD thread) {
    std::list<Entry> taken;
    ScopedLock lock(lock_);
    auto first = thread == 0 ? queue_.begin() : std::find_if(queue_.begin(), queue_.end(), [thread](const Entry& e) {
        return e.thread == thread;
    });
    if (first != queue_.end()) {
        if (first->Repeating())
            repeatingQueued_ = false;
        taken.splice(taken.end(), queue_, first);
    }
    return taken;
}

void MarshalQueue::DropAll() {
    std::list<Entry> dropped;
    {
        ScopedLock lock(lock_);
        for (auto it = queue_.begin(); it != queue_.end();) {
            auto entry = it++;
            if (entry->Repeating())
                repeatingStore_.splice(repeatingStore_.end(), queue_, entry);
        }
        repeatingQueued_ = false;
        dropped.splice(dropped.end(), queue_);
    }
}
