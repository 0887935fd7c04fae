// One end of a message-mode named pipe: the server end (one pipe instance that waits for a client,
// serves it, then waits for the next) or the client end.
//
//   PipeChannel channel(L"\\\\.\\pipe\\Name");
//   channel.CreateServer();
//   while (!WorkerThread::Current()->StopRequested()) {
//       if (!channel.Read())            // at most about two seconds
//           continue;
//       uint8_t code = channel.TakeByte();
//       channel.ClearOutput();
//       channel.AppendByte(code + 1);
//       channel.Write();                 // one message
//   }
//
// Each read receives one message into the input buffer; the caller takes its bytes from the
// front, and Read reports true while unread bytes remain. Each write sends the whole output buffer
// as one message. Reads and writes are overlapped with completion routines that run only inside
// the channel's own alertable waits; every wait is bounded, and the waits for a client or for data
// also end when the calling WorkerThread is asked to stop. No operation leaves I/O outstanding when
// it returns, so a channel may be driven by one thread and destroyed by another once that thread
// has finished with it.
//
// One thread at a time drives a channel; it has no lock.
#pragma once

#include <algorithm>

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/StringA.h"
#include "core/StringW.h"
#include "core/UniqueHandle.h"

class PipeChannel {
public:
    // Both buffers are reserved for this many bytes; a message up to this long is received whole.
    static constexpr unsigned kBufferBytes = 2048;

    // Opens nothing.
    explicit PipeChannel(const StringW& name);
    ~PipeChannel();
    PipeChannel(const PipeChannel&) = delete;
    PipeChannel& operator=(const PipeChannel&) = delete;

    // Creates the server end: the first and only instance of the pipe, local clients of this user
    // only (core/PipeSecurity.h). False when it cannot be created, in particular when the pipe
    // already exists (another process serves it). The first Read waits for a client.
    bool CreateServer();
    // The server ends of a pipe of count instances, all of them this process's, one channel each:
    // each serves one client at a time, and nobody can add an instance. Empty when the pipe cannot
    // be created, in particular when someone else serves the name.
    static std::vector<std::unique_ptr<PipeChannel>> CreateServers(const StringW& name, unsigned count);
    // Without a handle, opens the client end. On a listening server, takes a client that is
    // already waiting, without waiting for one. True when a handle is held and connected.
    bool Connect();
    // True when the input buffer holds unread bytes; otherwise tries to receive one message (a
    // listening server first waits for a client, a client that lost its server opens it again)
    // and reports whether bytes arrived. Waits at most about two seconds.
    bool Read();
    // Sends the output buffer as one message; true when the whole message was delivered to the
    // pipe within about a second. An undelivered message is withdrawn: no part of it arrives.
    // The output buffer is kept.
    bool Write();
    // Ends the current connection: a server keeps its pipe and listens again at once, a client
    // closes its handle. What the other end has not read yet is lost, and so is the unread rest of
    // the input buffer: it was the departed peer's. Always false.
    bool Disconnect();
    // Ends the connection and closes the handle: a server's instance is gone, and once every
    // instance is, the name is free for another process to serve.
    void Close();

    void ClearOutput() { output.Clear(); }
    // The first unread byte, removed; 0 when nothing is left.
    uint8_t TakeByte();
    // The next four bytes as a little-endian number, removed; bytes missing at the end of the
    // message count as zero.
    uint32_t TakeUInt32();
    // Append to the output buffer; when it cannot grow nothing is appended.
    void AppendByte(uint8_t value);
    void AppendUInt32(uint32_t value);

    bool IsConnected() const { return connected; }
    // How many connections the channel has had: a server that served one client and took the
    // next within one Read counts both.
    uint64_t Connections() const { return connections; }
    // The process at the other end: the connected client's (a server end) or the server's (a
    // client end); 0 when there is none or the system cannot tell.
    DWORD PeerProcessId() const;
    // Why the last opening of the client end failed; ERROR_SUCCESS when it did not fail.
    DWORD OpenError() const { return openError; }
    // The unread rest of the last message received.
    const StringA& Input() const { return input; }
    // The longest message received whole; a longer one is dropped whole. Fixed, not the buffer's
    // capacity: a reused string block can be larger than asked for, and the limit must not vary
    // with what the process did before.
    uint32_t MaxMessageBytes() const { return std::min<uint32_t>(kBufferBytes, input.StorageBytes() - 1); }

private:
    // An OVERLAPPED that knows its channel, so a completion routine finds it.
    struct IoRecord {
        OVERLAPPED overlapped;
        PipeChannel* owner;
    };

    static void CALLBACK OnReadComplete(DWORD error, DWORD bytes, OVERLAPPED* record);
    // The message being read is too long: its pieces are dropped up to its last.
    void DropOverlongMessage();
    static void CALLBACK OnWriteComplete(DWORD error, DWORD bytes, OVERLAPPED* record);

    void OpenClientEnd();
    void AdoptServerEnd(UniqueFile serverEnd);
    void NoteConnected(bool now);
    void DropConnection();
    bool ListenForClient(DWORD waitMs);
    bool StartRead();
    void AwaitCancelled(IoRecord& record, bool& pending);

    IoRecord connectRecord{};  // its event (auto-reset) is connectEvent
    IoRecord readRecord{};
    IoRecord writeRecord{};
    StringW name;
    UniqueFile pipe;
    UniqueEvent connectEvent;
    bool connected = false;
    bool isServer = false;
    bool readPending = false;
    bool writePending = false;
    DWORD openError = ERROR_SUCCESS;
    uint64_t connections = 0;
    // Set by completion routines, acted on by Read and Write after their waits.
    bool lostConnection = false;
    DWORD writeError = 0;
    DWORD writtenBytes = 0;
    // The rest of a message too long for the input buffer is still to be skipped.
    bool discarding = false;
    StringA output;
    StringA input;
};
