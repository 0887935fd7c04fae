/*
 * Runs a TCP connection on a non-blocking socket, with the waiting for that socket gathered in
 * WaitFor, which uses select and watches the abort event. Connect resolves the host and opens the
 * socket, Receive adds what arrives to buffer_, and ReadLine cuts lines out of that buffer without
 * touching the network. The constructor opens no connection, so Receive and Send return false
 * until Connect has succeeded. No lock guards socket_ or buffer_, so calls on one object must not
 * overlap.
 */
#include "services/SocketTransport.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <string_view>

namespace {

// Set only when WSAStartup succeeded, so a later transport tries again after a failure. Two first
// transports racing both start Windows Sockets, which counts starts and is harmless: it is never
// cleaned up.
std::atomic<bool> socketsStarted{false};

void StartSocketsOnce() {
    if (socketsStarted.load(std::memory_order_acquire))
        return;
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) == 0)
        socketsStarted.store(true, std::memory_order_release);
}

// How long one select may last while an abort event is to be watched.
constexpr int kAbortPollMs = 50;

// 1250 ms becomes 1 s and 250000 microseconds. WaitFor converts a negative slice too, but then
// hands select a null pointer and the result goes unused.
timeval ToTimeval(int milliseconds) {
    timeval value;
    value.tv_sec = milliseconds / 1000;
    value.tv_usec = (milliseconds % 1000) * 1000;
    return value;
}

}  // namespace

SocketTransport::SocketTransport(const StringW& host, uint16_t port) : host_(host), port_(port) {
    StartSocketsOnce();
}

SocketTransport::~SocketTransport() = default;

void SocketTransport::Close() {
    // buffer_ keeps its bytes, so lines received before the peer closed can still be read.
    socket_.Reset();
}

// A non-blocking connect usually reports WSAEWOULDBLOCK, and its outcome is then learned through
// WaitFor. An earlier connection is closed first and each failure leaves no socket behind, so
// IsConnected afterwards agrees with the result.
bool SocketTransport::Connect() {
    socket_.Reset(socket(AF_INET, SOCK_STREAM, 0));
    if (!socket_)
        return false;
    u_long nonBlocking = 1;
    sockaddr_in address{};
    if (ioctlsocket(socket_.Get(), FIONBIO, &nonBlocking) != 0 || !ResolveIPv4(host_, address)) {
        Close();
        return false;
    }
    address.sin_port = htons(port_);
    if (connect(socket_.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return true;
    if (WSAGetLastError() == WSAEWOULDBLOCK && WaitFor(Wait::kConnected, connectTimeoutMs_) == Readiness::kReady)
        return true;
    Close();
    return false;
}

bool SocketTransport::Aborted() const {
    return abortEvent_ && WaitForSingleObject(abortEvent_, 0) == WAIT_OBJECT_0;
}

// select cannot watch an event handle, so with an abort event the wait is cut into slices of at
// most kAbortPollMs and the event is tested between them. For 120 ms that gives slices of about
// 50, 50 and 20 ms, the last one marked by lastSlice. Without an event one select covers the whole
// time. A negative timeout stays unlimited: with an event it loops in 50 ms slices, without one
// select gets no limit.
SocketTransport::Readiness SocketTransport::WaitFor(Wait what, int timeoutMs) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        if (Aborted())
            return Readiness::kFailed;
        int slice = timeoutMs;
        if (timeoutMs >= 0) {
            const ULONGLONG elapsed = GetTickCount64() - start;
            slice = elapsed >= static_cast<ULONGLONG>(timeoutMs) ? 0 : timeoutMs - static_cast<int>(elapsed);
        }
        const bool lastSlice = !abortEvent_ || (slice >= 0 && slice <= kAbortPollMs);
        if (abortEvent_ && !lastSlice)
            slice = kAbortPollMs;

        // select overwrites the sets it is given, so they are filled again in each round.
        fd_set ready, failed;
        FD_ZERO(&ready);
        FD_ZERO(&failed);
        FD_SET(socket_.Get(), &ready);
        FD_SET(socket_.Get(), &failed);  // where Windows reports a connect that failed
        timeval limit = ToTimeval(slice);
        const int count = what == Wait::kReadable ? select(0, &ready, nullptr, nullptr, slice < 0 ? nullptr : &limit)
                                                  : select(0, nullptr, &ready, &failed, slice < 0 ? nullptr : &limit);
        if (count == SOCKET_ERROR)
            return Readiness::kFailed;
        if (count > 0) {
            if (what != Wait::kConnected)
                return Readiness::kReady;
            // A finished connect attempt is not yet a successful one: the failure set and the
            // socket's pending error decide which it was.
            int error = 0;
            int size = sizeof error;
            const bool failedToConnect =
                FD_ISSET(socket_.Get(), &failed) ||
                getsockopt(socket_.Get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 ||
                error != 0;
            return failedToConnect ? Readiness::kFailed : Readiness::kReady;
        }
        // The event may have been signalled during the last slice, and an abort must not pass for
        // a time-out: Receive keeps the socket open after kTimedOut but closes it after kFailed.
        if (lastSlice)
            return Aborted() ? Readiness::kFailed : Readiness::kTimedOut;
    }
}

bool SocketTransport::Receive(int timeoutMs) {
    if (!socket_)
        return false;
    if (timeoutMs != 0) {
        const Readiness readiness = WaitFor(Wait::kReadable, timeoutMs);
        if (readiness == Readiness::kTimedOut)
            return false;
        if (readiness == Readiness::kFailed) {
            Close();
            return false;
        }
    }
    char chunk[8192];
    const int count = recv(socket_.Get(), chunk, sizeof chunk, 0);
    if (count > 0) {
        // Bytes that cannot be kept (no memory) are dropped; the response then cannot complete.
        buffer_.Append(chunk, static_cast<unsigned>(count));
        return true;
    }
    // Nothing there yet is no reason to give up the connection (only a call without a wait sees this).
    if (count == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
        return false;
    // Reached when recv returns 0, meaning the peer has closed its side, or on an error other than
    // WSAEWOULDBLOCK.
    Close();
    return false;
}

// The time limit starts anew with each wait, so a long transfer may take longer than timeoutMs in
// total. After false the socket is still open and part of the bytes may already be sent, so
// repeating the call could send them twice.
bool SocketTransport::Send(const char* bytes, uint32_t length, int timeoutMs) {
    if (!socket_)
        return false;
    // A non-blocking send may take only part of the bytes; the rest follows as room appears.
    uint32_t sent = 0;
    while (sent < length) {
        const int piece = static_cast<int>(std::min<uint32_t>(length - sent, INT_MAX));
        const int count = send(socket_.Get(), bytes + sent, piece, 0);
        if (count > 0) {
            sent += static_cast<uint32_t>(count);
            continue;
        }
        if (WSAGetLastError() != WSAEWOULDBLOCK || WaitFor(Wait::kWritable, timeoutMs) != Readiness::kReady)
            return false;
    }
    return true;
}

bool SocketTransport::SendText(const StringW& text, int timeoutMs) {
    const StringA narrow(text);
    return Send(narrow.CStr(), static_cast<uint32_t>(strlen(narrow.CStr())), timeoutMs);
}

// With "OK\r\nrest" buffered, line becomes "OK" and "rest" stays. A CR at the very end does not
// count until its LF has arrived, and an empty line gives true with an empty string.
bool SocketTransport::ReadLine(StringA& line) {
    const std::string_view buffered(buffer_.CStr(), buffer_.length);
    const size_t end = buffered.find("\r\n");
    if (end == std::string_view::npos)
        return false;
    line = buffer_.Mid(0, static_cast<unsigned>(end));
    buffer_.EraseFront(static_cast<unsigned>(end + 2));
    return true;
}

// Leaves address untouched when it returns false. No service name is passed to getaddrinfo, so the
// port is not set here; Connect fills it in afterwards.
bool SocketTransport::ResolveIPv4(const StringW& host, sockaddr_in& address) {
    const StringA name(host);
    if (name.length == 0)
        return false;
    addrinfo* entries = nullptr;
    if (getaddrinfo(name.CStr(), nullptr, nullptr, &entries) != 0)
        return false;
    bool found = false;
    for (const addrinfo* entry = entries; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof address) {
            std::memcpy(&address, entry->ai_addr, sizeof address);
            found = true;  // the last one counts
        }
    }
    freeaddrinfo(entries);
    return found;
}
