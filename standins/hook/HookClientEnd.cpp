#include "HookClientEnd.h"

#include <cstring>

#include "gaze/HookMessage.h"

bool HookClientEnd::Connect(DWORD patienceMs, bool neverBlock) {
    const ULONGLONG deadline = GetTickCount64() + patienceMs;
    for (;;) {
        pipe_.Reset(CreateFileW(pipeName_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
        if (pipe_)
            break;
        const DWORD error = GetLastError();
        if (GetTickCount64() >= deadline)
            return false;
        // Busy: every instance has a client; the program makes the next one within milliseconds.
        if (error == ERROR_PIPE_BUSY)
            WaitNamedPipeW(pipeName_.c_str(), 50);
        else
            Sleep(20);
    }
    DWORD mode = PIPE_READMODE_MESSAGE | (neverBlock ? PIPE_NOWAIT : PIPE_WAIT);
    if (!SetNamedPipeHandleState(pipe_.Get(), &mode, nullptr, nullptr)) {
        pipe_.Reset();  // not a pipe after all
        return false;
    }
    return true;
}

bool HookClientEnd::Write(const void* bytes, DWORD size) {
    if (!pipe_)
        return false;
    DWORD written = 0;
    if (WriteFile(pipe_.Get(), bytes, size, &written, nullptr))
        return written == size;  // with neverBlock a full pipe takes nothing
    pipe_.Reset();
    return false;
}

bool HookClientEnd::WriteEvent(uint32_t kind, uint32_t virtualKey) {
    HookMessage message;
    message.kind = kind;
    message.virtualKey = virtualKey;
    const uint32_t processId = GetCurrentProcessId();
    const uint32_t number = ++sequence_;
    std::memcpy(message.reserved, &processId, sizeof processId);
    std::memcpy(message.reserved + 4, &number, sizeof number);
    return Write(&message, sizeof message);
}

bool HookClientEnd::ServerGone() {
    if (!pipe_)
        return true;
    DWORD available = 0;
    if (PeekNamedPipe(pipe_.Get(), nullptr, 0, nullptr, &available, nullptr))
        return false;
    pipe_.Reset();
    return true;
}
