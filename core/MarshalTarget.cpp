/*
 * Runs calls from other threads on one thread that owns a message-only window. Start launches that
 * thread and waits until ThreadMain has tried to create the window, whose handle WindowProc
 * publishes in window_. Calls then pass through calls_ and WM_MARSHALLED_CALL to RunQueued on that
 * thread. Destroying the window clears the handle, drops what is queued and ends the message loop,
 * so that Close can join the thread.
 */
#include "core/MarshalTarget.h"

#include "core/Callback.h"
#include "core/ModuleFiles.h"

namespace {

constexpr wchar_t kClassName[] = L"Tessivo Marshal Target";

}  // namespace

MarshalTarget::~MarshalTarget() {
    Close();
}

bool MarshalTarget::Start() {
    // The target's own thread must not wait for lock_: a Close on another thread may hold it while
    // waiting for this thread to end.
    if (thread_.IsCurrentThread())
        return Window() != nullptr;
    ScopedLock lock(lock_);
    if (thread_.HasThread())
        return Window() != nullptr;

    // The event is manual-reset and stays set after an earlier run; left set, it would end the
    // wait below before the new thread has tried its window.
    if (windowTried_)
        ResetEvent(windowTried_.Get());
    else
        windowTried_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!windowTried_)
        return false;
    if (!thread_.Start(MakeDirectCallback(this, &MarshalTarget::ThreadMain)))
        return false;
    WaitForSingleObject(windowTried_.Get(), INFINITE);
    return Window() != nullptr;
}

void MarshalTarget::Close() {
    if (thread_.IsCurrentThread()) {
        if (HWND window = Window())
            DestroyWindow(window);
        thread_.Stop();
        return;
    }
    ScopedLock lock(lock_);
    // The window is destroyed by its own thread, whose message loop then ends.
    if (HWND window = Window())
        SendMessageW(window, WM_CLOSE, 0, 0);
    thread_.Stop();
}

bool MarshalTarget::DeliverCallback(Callback* cb, bool async) {
    // A failed start needs no handling here: Window() is then null and the queue drops the call.
    if (!thread_.HasThread())
        Start();
    return calls_.Deliver(cb, async, GuiThreadId(), Window());
}

bool MarshalTarget::PostCall(Callback* call) {
    return calls_.Post(call, Window());
}

bool MarshalTarget::SendCall(Callback* call) {
    return calls_.Send(call, Window());
}

void MarshalTarget::ThreadMain() {
    // Registered once per process and shared by all targets, since a second registration of the
    // same name would fail.
    static const ATOM windowClass = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &MarshalTarget::WindowProc;
        wc.hInstance = GetOwnModuleHandle();
        wc.lpszClassName = kClassName;
        return RegisterClassExW(&wc);
    }();

    HWND window = nullptr;
    if (windowClass)
        window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetOwnModuleHandle(), this);
    // Set on failure too, or Start would wait for ever.
    SetEvent(windowTried_.Get());
    if (window) {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // Calls posted while the window was being destroyed never got their message.
    calls_.DropAll();
}

LRESULT CALLBACK MarshalTarget::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MarshalTarget*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window_.store(hwnd, std::memory_order_release);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // Null for messages that arrive before WM_NCCREATE has stored the pointer; they get default
    // handling.
    auto* self = reinterpret_cast<MarshalTarget*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self) {
        switch (message) {
        case WM_MARSHALLED_CALL: self->calls_.RunQueued(); return 0;
        case WM_DESTROY:
            // From here calls are dropped at once; those already queued are dropped now.
            self->window_.store(nullptr, std::memory_order_release);
            self->calls_.DropAll();
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY: self->window_.store(nullptr, std::memory_order_release); break;
        default: break;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
