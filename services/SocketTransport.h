// The TCP connection under an HttpConnection: one non-blocking IPv4 socket to a host and the bytes
// received from it that the reader has not consumed yet. Every wait is bounded, and an owner that
// must be able to give up at once (a worker asked to stop) hands in an abort event.
#pragma once

#include <winsock2.h>

#include <cstdint>

#include "core/StringA.h"
#include "core/StringW.h"
#include "services/UniqueSocket.h"

constexpr uint16_t kHttpPort = 80;

class SocketTransport {
public:
    static constexpr int kConnectTimeoutMs = 30000;

    // Starts Windows Sockets once per process.
    explicit SocketTransport(const StringW& host, uint16_t port = kHttpPort);
    ~SocketTransport();
    SocketTransport(const SocketTransport&) = delete;
    SocketTransport& operator=(const SocketTransport&) = delete;

    bool Connect();
    bool IsConnected() const { return socket_.IsValid(); }
    void Close();

    // Waits up to timeoutMs (negative: no limit, 0: no wait) for bytes, then takes what one recv
    // gives (at most 8192 bytes). False on a time-out; false with the socket closed when the peer
    // has closed the connection, on an error or on the abort event.
    bool Receive(int timeoutMs);
    // Sends all length bytes. Whenever the socket's send buffer is full it waits up to timeoutMs
    // for room; no room in that time, an error or the abort event: false.
    bool Send(const char* bytes, uint32_t length, int timeoutMs);
    // The text narrowed with the ANSI code page, up to its first NUL.
    bool SendText(const StringW& text, int timeoutMs);
    // Cuts the bytes before the first CR LF out of the buffer (the CR LF is dropped too); false
    // while the buffer holds no CR LF.
    bool ReadLine(StringA& line);

    static bool ResolveIPv4(const StringW& host, sockaddr_in& address);

    // Received bytes not consumed yet.
    StringA& Buffer() { return buffer_; }
    // Event whose signal ends every wait at once with a failure; not owned, may be null.
    void SetAbortEvent(HANDLE event) { abortEvent_ = event; }
    void SetConnectTimeout(int milliseconds) { connectTimeoutMs_ = milliseconds; }

private:
    enum class Wait { kReadable, kWritable, kConnected };
    enum class Readiness { kReady, kTimedOut, kFailed };
    // Negative timeoutMs: no limit. kFailed for an error, a failed connect or the abort event.
    Readiness WaitFor(Wait what, int timeoutMs);
    bool Aborted() const;

    StringA buffer_;
    StringW host_;
    uint16_t port_;
    UniqueSocket socket_;
    HANDLE abortEvent_ = nullptr;
    int connectTimeoutMs_ = kConnectTimeoutMs;
};
