// The calls that other threads hand to one GUI thread. Callers queue a clone and post (do not wait)
// or send (wait) the window's private message; the window's handler runs the queued calls in order
// on its GUI thread. Any target of `CallbackMarshalledDeliver` (a root window, `MarshalTarget`)
// keeps one queue and forwards its `DeliverCallback`, its private message and its end to it.
//
// A call that cannot be run is dropped: it is deleted unexecuted (never twice, never leaked) and a
// synchronous caller gets false, its result variable keeping the value it had.
#pragma once

#include <windows.h>

#include <list>
#include <memory>

#include "core/CriticalSection.h"

class Callback;

// The private message of a window that runs its marshalled calls.
constexpr UINT WM_MARSHALLED_CALL = WM_USER + 1;

class MarshalQueue {
public:
    MarshalQueue() = default;
    ~MarshalQueue();  // drops what is still queued
    MarshalQueue(const MarshalQueue&) = delete;
    MarshalQueue& operator=(const MarshalQueue&) = delete;

    // The target side of the marshalled deliverer: on guiThreadId cb runs at once; elsewhere a clone
    // is posted (async) or sent to window. cb stays the caller's.
    bool Deliver(Callback* cb, bool async, DWORD guiThreadId, HWND window);

    // Queue call (owned from here) and post window's message. A callback object that is already
    // queued is not queued again. False when dropped (no window, the message could not be posted).
    bool Post(Callback* call, HWND window);
    // Queue call (owned from here) and send window's message; returns once the call has run or has
    // been dropped: true when it ran.
    bool Send(Callback* call, HWND window);

    // On the GUI thread, for `WM_MARSHALLED_CALL`: runs queued calls in order until the queue is
    // empty; the lock is not held while a call runs, so calls may queue further calls. True when
    // any call was taken. sender is the message's wParam: the thread that sent it, 0 when posted.
    // A sending thread's own calls run first (still in their order) and it is answered as soon as
    // its waiting call has run: behind another thread's call it could wait for ever, as that call
    // may be waiting for the sender (closing the sender's window from this GUI thread does).
    // Once targetGone says so (a call closed the window), nothing more runs: the calls left are for
    // a window that is no more, and some would wait on other windows' threads for nothing.
    bool RunQueued(DWORD sender = 0, bool (*targetGone)(const void*) = nullptr, const void* target = nullptr);

    // Deletes every queued call unexecuted; for a window that is going away. The repeating call
    // is not deleted: it goes back to be posted again.
    void DropAll();

    // A call posted again and again (the gaze tick): its queue nodes are made once and move between
    // the queue and the queue's own store, so posting it allocates nothing. It may be queued once
    // while an earlier posting runs. Set it before it is first posted.
    void SetRepeating(std::unique_ptr<Callback> call);
    // Queues the repeating call and posts window's message; true when it is queued (also when it
    // already was), false when there is none or the message could not be posted.
    bool PostRepeating(HWND window);

private:
    // A sending thread waits on this until its call has run or been dropped.
    struct Completion {
        HANDLE done = nullptr;
        bool ran = false;
    };
    // Deleting an entry that carries a completion releases its waiting sender.
    struct Entry {
        Entry(Callback* call, Completion* completion, DWORD thread)
            : owned(call), call(call), completion(completion), thread(thread) {}
        // An entry of the repeating call, which the queue owns.
        explicit Entry(Callback* repeating) : call(repeating), completion(nullptr), thread(0) {}
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        ~Entry();
        void Finish(bool ran);
        bool Repeating() const { return call && !owned; }

        std::unique_ptr<Callback> owned;  // null for the repeating call
        Callback* call;
        Completion* completion;  // on the sender's stack; null for posted calls
        DWORD thread;            // the thread that queued the call (last queued, for the repeating one)
    };

    // The first queued entry (of thread, unless 0), taken off the queue; empty when there is none.
    std::list<Entry> TakeFirst(DWORD thread);
    // Runs the entry taken and, when it is the repeating call's, gives its node back to the store.
    void RunTaken(std::list<Entry>& taken);

    std::unique_ptr<Callback> repeating_;
    // Guards the lists and repeatingQueued_; never held while a call runs or is deleted.
    CriticalSection lock_;
    std::list<Entry> queue_;           // entries leave by splicing, so they are deleted outside the lock
    std::list<Entry> repeatingStore_;  // the repeating call's nodes while not queued or running
    bool repeatingQueued_ = false;     // a node of the repeating call waits in queue_
};
