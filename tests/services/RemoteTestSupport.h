// For the remote-control tests: request and reply bytes, and a client that talks to a
// remote-control pipe the way another program would.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PipeTestSupport.h"
#include "support/Events.h"

namespace remotetest {

// A process id as it crosses the pipe: four bytes, little-endian.
inline std::string Pid(uint32_t pid) {
    return std::string{static_cast<char>(pid), static_cast<char>(pid >> 8), static_cast<char>(pid >> 16),
                       static_cast<char>(pid >> 24)};
}

inline std::string Code(uint8_t code) {
    return std::string(1, static_cast<char>(code));
}

// "0B 78 56 34 12 00": messages readable in a failure report.
inline std::string Hex(const std::string& bytes) {
    std::string text;
    char part[4];
    for (unsigned char byte : bytes) {
        snprintf(part, sizeof part, text.empty() ? "%02X" : " %02X", byte);
        text += part;
    }
    return text;
}

inline std::vector<std::string> Hex(const std::vector<std::string>& messages) {
    std::vector<std::string> texts;
    for (const std::string& message : messages)
        texts.push_back(Hex(message));
    return texts;
}

// A client end that opens the pipe as soon as it exists and can take it.
class RemoteClient {
public:
    explicit RemoteClient(const StringW& name, DWORD waitMs = test_events::kWait) {
        for (ULONGLONG deadline = GetTickCount64() + waitMs;;) {
            pipe_.emplace(name);
            if (pipe_->IsOpen() || GetTickCount64() >= deadline)
                break;
            Sleep(20);
        }
    }

    bool IsOpen() const { return pipe_ && pipe_->IsOpen(); }
    bool IsConnected() const { return pipe_ && pipe_->IsConnected(); }
    bool Send(const std::string& message) { return IsOpen() && pipe_->Write(message); }
    std::optional<std::string> Receive(DWORD waitMs = test_events::kWait) {
        return IsOpen() ? pipe_->ReadMessage(waitMs) : std::nullopt;
    }

    // The next count replies, fewer when they stop coming.
    std::vector<std::string> ReceiveReplies(size_t count) {
        std::vector<std::string> replies;
        while (replies.size() < count) {
            std::optional<std::string> reply = Receive();
            if (!reply)
                break;
            replies.push_back(*reply);
        }
        return replies;
    }

    void Close() { pipe_.reset(); }

private:
    std::optional<RawPipeClient> pipe_;
};

}  // namespace remotetest
