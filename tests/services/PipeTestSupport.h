// For the pipe channel tests: pipe names of this test process's own, and a bare client end that
// shows exactly which messages cross the pipe.
#pragma once

#include <windows.h>

#include <atomic>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/StringW.h"
#include "core/UniqueHandle.h"
#include "support/Events.h"

// Unique per process and call, so test programs running side by side never meet.
inline StringW TestPipeName() {
    static std::atomic<int> counter{0};
    return StringW(L"\\\\.\\pipe\\tessivo-test-%lu-%d", static_cast<unsigned long>(GetCurrentProcessId()), ++counter);
}

// A client end opened with plain Win32 calls in message-read mode. One write and one read may be
// under way at a time; each wait is bounded and an unfinished operation is cancelled.
class RawPipeClient {
public:
    explicit RawPipeClient(const StringW& name)
        : pipe_(CreateFileW(name.CStr(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                            nullptr)),
          writeEvent_(test_events::NewEvent()),
          readEvent_(test_events::NewEvent()) {
        DWORD mode = PIPE_READMODE_MESSAGE;
        if (pipe_ && !SetNamedPipeHandleState(pipe_.Get(), &mode, nullptr, nullptr))
            pipe_.Reset();
    }
    ~RawPipeClient() { Close(); }
    RawPipeClient(const RawPipeClient&) = delete;
    RawPipeClient& operator=(const RawPipeClient&) = delete;

    bool IsOpen() const { return pipe_.IsValid(); }
    // Whether the server still holds the other end. Asks without a message, which the server
    // would take for the client speaking.
    bool IsConnected() const {
        DWORD available = 0;
        return IsOpen() && PeekNamedPipe(pipe_.Get(), nullptr, 0, nullptr, &available, nullptr);
    }

    // Starts writing one message; FinishWrite waits for it.
    bool BeginWrite(const std::string& message) {
        writing_ = message;
        writeRecord_ = OVERLAPPED{};
        writeRecord_.hEvent = writeEvent_.Get();
        writeStarted_ =
            WriteFile(pipe_.Get(), writing_.data(), static_cast<DWORD>(writing_.size()), nullptr, &writeRecord_) ||
            GetLastError() == ERROR_IO_PENDING;
        return writeStarted_;
    }
    bool FinishWrite(DWORD waitMs = test_events::kWait) {
        DWORD written = 0;
        const bool finished = writeStarted_ && Finish(writeRecord_, waitMs, &written) && written == writing_.size();
        writeStarted_ = false;
        return finished;
    }
    bool Write(const std::string& message, DWORD waitMs = test_events::kWait) {
        return BeginWrite(message) && FinishWrite(waitMs);
    }

    // One whole message; nothing when none came within the time or the pipe broke.
    std::optional<std::string> ReadMessage(DWORD waitMs = test_events::kWait) {
        std::vector<char> buffer(1 << 20);
        OVERLAPPED record{};
        record.hEvent = readEvent_.Get();
        DWORD read = 0;
        if (!ReadFile(pipe_.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), nullptr, &record) &&
            GetLastError() != ERROR_IO_PENDING)
            return std::nullopt;
        if (!Finish(record, waitMs, &read))
            return std::nullopt;
        return std::string(buffer.data(), read);
    }

    void Close() {
        if (!pipe_)
            return;
        CancelIoEx(pipe_.Get(), nullptr);
        DWORD unused = 0;
        // The buffer outlives the write. A write that failed at once has no result to wait for.
        if (writeStarted_)
            GetOverlappedResult(pipe_.Get(), &writeRecord_, &unused, TRUE);
        pipe_.Reset();
    }

private:
    bool Finish(OVERLAPPED& record, DWORD waitMs, DWORD* bytes) {
        if (WaitForSingleObject(record.hEvent, waitMs) != WAIT_OBJECT_0)
            CancelIoEx(pipe_.Get(), &record);
        return GetOverlappedResult(pipe_.Get(), &record, bytes, TRUE) != FALSE;
    }

    UniqueFile pipe_;
    UniqueEvent writeEvent_;
    UniqueEvent readEvent_;
    OVERLAPPED writeRecord_{};
    bool writeStarted_ = false;  // a write may be outstanding
    std::string writing_;
};

// Bytes from a list, for messages with NUL bytes in them.
inline std::string Bytes(std::initializer_list<unsigned char> values) {
    return std::string(values.begin(), values.end());
}
