// A thread with a hidden message-only window that runs the calls other threads marshal to it: the
// smallest target of `CallbackMarshalledDeliver`, for services that need one thread of their own
// to run calls in order. It offers what a root window offers: a GUI thread started on first use,
// `DeliverCallback`, `PostCall`, `SendCall`, and `WM_MARSHALLED_CALL` handled by its window.
#pragma once

#include <windows.h>

#include <atomic>

#include "core/CriticalSection.h"
#include "core/MarshalQueue.h"
#include "core/UniqueHandle.h"
#include "core/WorkerThread.h"

class Callback;

class MarshalTarget {
public:
    MarshalTarget() = default;
    // Closes the window and joins the thread; not to be called on the target's own thread.
    ~MarshalTarget();
    MarshalTarget(const MarshalTarget&) = delete;
    MarshalTarget& operator=(const MarshalTarget&) = delete;

    // Starts the thread and returns once its window has been created or has failed: true when the
    // window exists. A target that holds a thread is not started again.
    bool Start();
    // Destroys the window and ends the thread; calls still queued are dropped. From another thread
    // it waits for the thread to end, and the target can be started again. On the target's own
    // thread it only destroys the window: the thread ends after the current message, and until a
    // later Close (or the destructor) joins it, calls to the target are dropped.
    void Close();

    // See `CallbackMarshalledDeliver`; starts the thread when the target has none.
    bool DeliverCallback(Callback* cb, bool async);
    // Queue call (owned from here) and post or send the private message; see `MarshalQueue`.
    bool PostCall(Callback* call);
    bool SendCall(Callback* call);

    DWORD GuiThreadId() const { return thread_.ThreadId(); }
    HWND Window() const { return window_.load(std::memory_order_acquire); }

private:
    void ThreadMain();
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    CriticalSection lock_;  // Start and a joining Close, one at a time
    WorkerThread thread_;
    UniqueEvent windowTried_;  // set by the thread once the window exists or could not be made
    std::atomic<HWND> window_{nullptr};
    MarshalQueue calls_;
};
