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
    call.reset();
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
        if (std::any_of(queue_.begin(), queue_.end(), [call](const Entry& e) { return e.call.get() == call; }))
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
            Entry& entry = taken.front();
            const bool waiting = entry.completion != nullptr;
            entry.Finish(entry.call->Invoke(false));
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
        Entry& entry = taken.front();
        entry.Finish(entry.call->Invoke(false));
    }
    return handled;
}

std::list<MarshalQueue::Entry> MarshalQueue::TakeFirst(DWORD thread) {
    std::list<Entry> taken;
    ScopedLock lock(lock_);
    auto first = thread == 0 ? queue_.begin() : std::find_if(queue_.begin(), queue_.end(), [thread](const Entry& e) {
        return e.thread == thread;
    });
    if (first != queue_.end())
        taken.splice(taken.end(), queue_, first);
    return taken;
}

void MarshalQueue::DropAll() {
    std::list<Entry> dropped;
    {
        ScopedLock lock(lock_);
        dropped.splice(dropped.end(), queue_);
    }
}
