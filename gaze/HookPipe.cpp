#include "gaze/HookPipe.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/Callback.h"
#include "core/Log.h"
#include "core/PipeSecurity.h"
#include "gaze/HookLibrary.h"

namespace {

constexpr DWORD kPipeBufferBytes = 1024;
// How often the reader tries again to take a name that someone else holds.
constexpr DWORD kRetakeMs = 100;
// How long a client waits for a slot before the one silent the longest is let go: a slot that
// frees anyway (a client that went) is taken first.
constexpr ULONGLONG kWaitBeforeLettingGoMs = 250;
// Records taken from one client before the others get their turn: a few pipe buffers' worth, more
// than a client can have waiting, so only a client that keeps writing while it is read yields.
constexpr int kRecordsPerTurn = 4 * kPipeBufferBytes / sizeof(HookMessage);

}  // namespace

HookPipe::HookPipe() : HookPipe(kPipeName) {}

HookPipe::HookPipe(const std::wstring& pipeName) : pipeName_(pipeName) {
    for (PipeInstance& instance : instances_) {
        instance.event.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        instance.overlapped.hEvent = instance.event.Get();
    }
    // The hooks write to whoever serves the name: it must be the program alone before they exist.
    const bool owned = TakeName();
    if (!owned) {
        const DWORD error = GetLastError();
        if (IsPipeNameTaken(error))
            LogLine(logger::Warning, L"Hook pipe: " + pipeName_ +
                                         L" is held by another process: the hooks are not installed until it is free.");
        else
            LogWin32Failure(L"Hook pipe", L"CreateNamedPipeW", error);
    }
    if (!readerThread_.Start(MakeDirectCallback(this, &HookPipe::RunReader)))
        LogWin32Failure(L"Hook pipe", L"starting the reader thread", GetLastError());
    if (!owned)
        return;

    if (!SetupHook(pipeName_.c_str())) {
        // Our thread must not run on while exit() tears the process's statics down.
        readerThread_.Stop();
        std::exit(1);
    }
    hooksInstalled_.store(true);
}

HookPipe::~HookPipe() {
    readerThread_.Stop();
    if (hooksInstalled_.exchange(false))
        UninstallHook();
    // Closing the instances ends every connection.
}

void HookPipe::TearDownAfterCrash() {
    if (HookPipe* pipe = Existing(); pipe && pipe->hooksInstalled_.exchange(false))
        UninstallHook();
    DestroyInstance();
}

bool HookPipe::TakeName() {
    // Remote clients are refused in every form, also with the default security.
    const DWORD pipeMode = PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;
    std::vector<UniqueFile> pipes = CreatePipeInstances(pipeName_.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                                        pipeMode, kInstances, kPipeBufferBytes);
    if (pipes.empty())
        return false;
    for (int i = 0; i < kInstances; ++i)
        instances_[i].pipe = std::move(pipes[i]);
    owned_ = true;
    return true;
}

void HookPipe::InstallHooksLate() {
    if (SetupHook(pipeName_.c_str())) {
        hooksInstalled_.store(true);
        LogInfo(L"Hook pipe: " + pipeName_ + L" is free now: the hooks are installed.");
    } else {
        LogLine(logger::Severe, L"Hook pipe: the hook library refused to install the hooks.");
    }
}

void HookPipe::RunReader() {
    WaitForTheName();
    if (!owned_)
        return;
    for (PipeInstance& instance : instances_)
        Listen(instance);

    WorkerThread* self = WorkerThread::Current();
    std::array<HANDLE, kInstances + 1> events;
    events[0] = self->StopEvent();
    for (int i = 0; i < kInstances; ++i)
        events[i + 1] = instances_[i].event.Get();
    while (!self->StopRequested()) {
        const DWORD woken =
            WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, WaitTimeout());
        wakeUps_.fetch_add(1);
        if (self->StopRequested())
            break;
        // The wait names the first instance whose event is set, and any other that is set ends the
        // next wait at once, so a wake serves that one alone instead of asking every instance's
        // event (a request to the system each). Once a client has handed on its turn, the wait
        // would name it again before the others: all set instances are served in order then.
        const DWORD index = woken - WAIT_OBJECT_0;
        if (std::exchange(turnHandedOn_, false))
            ServeEverySetInstance();
        else if (index >= 1 && index <= kInstances)
            ServeInstance(instances_[index - 1]);
        AdmitWaiting();
    }
    for (PipeInstance& instance : instances_)
        CancelPending(instance);
}

void HookPipe::WaitForTheName() {
    WorkerThread* self = WorkerThread::Current();
    while (!owned_ && WaitForSingleObject(self->StopEvent(), kRetakeMs) == WAIT_TIMEOUT) {
        wakeUps_.fetch_add(1);
        if (TakeName())
            InstallHooksLate();
    }
}

DWORD HookPipe::WaitTimeout() const {
    // Only a client that waits for a slot has a deadline.
    DWORD timeout = INFINITE;
    const ULONGLONG now = GetTickCount64();
    for (const PipeInstance& instance : instances_) {
        if (instance.state != InstanceState::Waiting)
            continue;
        const ULONGLONG due = instance.since + kWaitBeforeLettingGoMs;
        timeout = std::min<DWORD>(timeout, due > now ? static_cast<DWORD>(due - now) : 0);
    }
    return timeout;
}

void HookPipe::ServeEverySetInstance() {
    for (PipeInstance& instance : instances_) {
        if (WaitForSingleObject(instance.event.Get(), 0) == WAIT_OBJECT_0)
            ServeInstance(instance);
    }
}

// An instance whose event is set; each client's records in the order written.
void HookPipe::ServeInstance(PipeInstance& instance) {
    if (instance.state == InstanceState::Waiting)
        return;
    if (!instance.pending) {
        // Set by hand: a client that was there at once, or a client whose turn ended early.
        ResetEvent(instance.event.Get());
        if (instance.state == InstanceState::Listening)
            OnConnected(instance);
        else
            ReadAll(instance);
        return;
    }
    DWORD bytes = 0;
    const BOOL done = GetOverlappedResult(instance.pipe.Get(), &instance.overlapped, &bytes, FALSE);
    const DWORD error = done ? ERROR_SUCCESS : GetLastError();
    if (error == ERROR_IO_INCOMPLETE)
        return;
    instance.pending = false;
    if (instance.state == InstanceState::Listening) {
        // A client that already left (ERROR_NO_DATA) is served like one that stays: what it
        // wrote before it went is read, then the broken pipe frees its slot.
        if (done || error == ERROR_PIPE_CONNECTED || error == ERROR_NO_DATA)
            OnConnected(instance);
        else
            LetGo(instance);
        return;
    }
    if (done) {
        TakeRecord(instance, bytes);
    } else if (error == ERROR_MORE_DATA) {
        DiscardRestOfMessage(instance);
    } else {
        LetGo(instance);  // the client went
        return;
    }
    ReadAll(instance);
}

void HookPipe::Listen(PipeInstance& instance) {
    instance.state = InstanceState::Listening;
    ResetEvent(instance.event.Get());
    if (ConnectNamedPipe(instance.pipe.Get(), &instance.overlapped)) {
        instance.pending = true;  // completed: the event is set and the result waits to be taken
        return;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_IO_PENDING) {
        instance.pending = true;
    } else if (error == ERROR_PIPE_CONNECTED || error == ERROR_NO_DATA) {
        // A client came between the last disconnect and this call: taken at the next pass.
        instance.pending = false;
        SetEvent(instance.event.Get());
    } else {
        instance.pending = false;
        LogWin32Failure(L"Hook pipe", L"ConnectNamedPipe", error);
    }
}

void HookPipe::OnConnected(PipeInstance& instance) {
    // Nothing is outstanding on a waiting client: its event stays clear until it is served.
    ResetEvent(instance.event.Get());
    instance.state = InstanceState::Waiting;
    instance.since = GetTickCount64();
    if (ServedCount() < kClientSlots)
        Serve(instance);
}

void HookPipe::Serve(PipeInstance& instance) {
    instance.state = InstanceState::Served;
    instance.since = GetTickCount64();
    ReadAll(instance);
}

void HookPipe::ReadAll(PipeInstance& instance) {
    for (int taken = 0; instance.state == InstanceState::Served; ++taken) {
        if (taken == kRecordsPerTurn) {
            // The others' turn; this client's next records at the next pass.
            SetEvent(instance.event.Get());
            turnHandedOn_ = true;
            return;
        }
        instance.record = HookMessage();
        ResetEvent(instance.event.Get());
        DWORD bytes = 0;
        if (ReadFile(instance.pipe.Get(), &instance.record, sizeof instance.record, nullptr, &instance.overlapped) &&
            GetOverlappedResult(instance.pipe.Get(), &instance.overlapped, &bytes, FALSE)) {
            TakeRecord(instance, bytes);
            continue;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_IO_PENDING) {
            instance.pending = true;
            return;
        }
        if (error == ERROR_MORE_DATA) {
            DiscardRestOfMessage(instance);
            continue;
        }
        LetGo(instance);
    }
}

void HookPipe::TakeRecord(PipeInstance& instance, DWORD bytes) {
    instance.since = GetTickCount64();
    if (bytes < kHookMessageMinBytes || WorkerThread::Current()->StopRequested())
        return;
    current_ = instance.record;
    listeners_.Fire(false);
}

void HookPipe::DiscardRestOfMessage(PipeInstance& instance) {
    // A message longer than a record is dropped whole, so its tail is never taken for a record of
    // its own. Its rest is in the pipe as soon as its start is.
    instance.since = GetTickCount64();
    char scratch[kPipeBufferBytes];
    DWORD read = 0;
    for (;;) {
        BOOL done = ReadFile(instance.pipe.Get(), scratch, sizeof scratch, nullptr, &instance.overlapped);
        if (!done && GetLastError() == ERROR_IO_PENDING)
            done = GetOverlappedResult(instance.pipe.Get(), &instance.overlapped, &read, TRUE);
        if (done || GetLastError() != ERROR_MORE_DATA)
            return;
    }
}

void HookPipe::LetGo(PipeInstance& instance) {
    // The instance stays the program's and listens again for the next client.
    CancelPending(instance);
    DisconnectNamedPipe(instance.pipe.Get());
    Listen(instance);
}

void HookPipe::AdmitWaiting() {
    const ULONGLONG now = GetTickCount64();
    for (PipeInstance& waiting : instances_) {
        if (waiting.state != InstanceState::Waiting)
            continue;
        if (ServedCount() < kClientSlots) {
            Serve(waiting);
            continue;
        }
        if (now - waiting.since < kWaitBeforeLettingGoMs)
            continue;
        PipeInstance* silent = nullptr;
        for (PipeInstance& served : instances_) {
            if (served.state == InstanceState::Served && (!silent || served.since < silent->since))
                silent = &served;
        }
        if (silent)
            LetGo(*silent);
        Serve(waiting);
    }
}

void HookPipe::CancelPending(PipeInstance& instance) {
    if (!instance.pending)
        return;
    DWORD bytes = 0;
    CancelIoEx(instance.pipe.Get(), &instance.overlapped);
    GetOverlappedResult(instance.pipe.Get(), &instance.overlapped, &bytes, TRUE);
    instance.pending = false;
}

int HookPipe::ServedCount() const {
    int served = 0;
    for (const PipeInstance& instance : instances_)
        served += instance.state == InstanceState::Served ? 1 : 0;
    return served;
}
