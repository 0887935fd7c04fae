#include "services/PipeChannel.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "core/Log.h"
#include "core/PipeSecurity.h"
#include "core/WorkerThread.h"

namespace {

constexpr DWORD kPipeBufferBytes = 1024;
constexpr DWORD kConnectWaitMs = 1000;  // for a client to connect
constexpr DWORD kIoWaitMs = 1000;       // for a message to arrive or to be taken by the pipe
constexpr DWORD kNoPipeWaitMs = 1000;   // before a Read without a pipe gives up
// A cancelled operation completes at once in practice; the limit only keeps a thread from hanging
// on a system that never reports it.
constexpr DWORD kCancelWaitMs = 5000;
constexpr DWORD kCancelSliceMs = 50;

// An alertable wait, so completion routines run; with endOnStop it also ends when the calling
// worker thread is asked to stop. True when it ended for that reason.
bool WaitAlertably(DWORD milliseconds, bool endOnStop) {
    WorkerThread* worker = endOnStop ? WorkerThread::Current() : nullptr;
    if (worker && worker->StopEvent())
        return WaitForSingleObjectEx(worker->StopEvent(), milliseconds, TRUE) == WAIT_OBJECT_0;
    SleepEx(milliseconds, TRUE);
    return false;
}

// Until a completion routine clears flag, the time is up or (endOnStop) a stop is asked.
void WaitWhile(const bool& flag, DWORD milliseconds, bool endOnStop) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    while (flag) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline || WaitAlertably(static_cast<DWORD>(deadline - now), endOnStop))
            return;
    }
}

bool IsLostConnection(DWORD error) {
    return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
}

// The server ends of a pipe of count instances, local clients only, also with the default security.
std::vector<UniqueFile> CreateServerEnds(const StringW& name, unsigned count) {
    const DWORD openMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED;
    const DWORD pipeMode = PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_REJECT_REMOTE_CLIENTS;
    std::vector<UniqueFile> ends = CreatePipeInstances(name.CStr(), openMode, pipeMode, count, kPipeBufferBytes);
    if (ends.empty()) {
        const DWORD error = GetLastError();
        LogWin32Failure((L"Pipe " + std::wstring(name.CStr())).c_str(), L"CreateNamedPipeW", error, logger::Info);
        SetLastError(error);
    }
    return ends;
}

}  // namespace

PipeChannel::PipeChannel(const StringW& pipeName)
    : name(pipeName), connectEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    static_assert(offsetof(IoRecord, overlapped) == 0, "completion routines cast the OVERLAPPED to its record");
    connectRecord.owner = readRecord.owner = writeRecord.owner = this;
    output.Reserve(kBufferBytes);
    input.Reserve(kBufferBytes);
}

PipeChannel::~PipeChannel() {
    DropConnection();
}

bool PipeChannel::CreateServer() {
    // A channel is one end at a time.
    AdoptServerEnd(UniqueFile());
    std::vector<UniqueFile> ends = CreateServerEnds(name, 1);
    if (ends.empty())
        return false;
    pipe = std::move(ends.front());
    return true;
}

std::vector<std::unique_ptr<PipeChannel>> PipeChannel::CreateServers(const StringW& name, unsigned count) {
    std::vector<std::unique_ptr<PipeChannel>> channels;
    for (UniqueFile& end : CreateServerEnds(name, count)) {
        channels.push_back(std::make_unique<PipeChannel>(name));
        channels.back()->AdoptServerEnd(std::move(end));
    }
    return channels;
}

void PipeChannel::AdoptServerEnd(UniqueFile serverEnd) {
    DropConnection();
    pipe = std::move(serverEnd);
    isServer = true;
}

DWORD PipeChannel::PeerProcessId() const {
    ULONG processId = 0;
    if (!pipe || !connected)
        return 0;
    const BOOL known = isServer ? GetNamedPipeClientProcessId(pipe.Get(), &processId)
                                : GetNamedPipeServerProcessId(pipe.Get(), &processId);
    return known ? processId : 0;
}

bool PipeChannel::Connect() {
    if (!pipe) {
        isServer = false;
        OpenClientEnd();
        NoteConnected(pipe.IsValid());
    }
    if (!connected && pipe && isServer)
        NoteConnected(ListenForClient(0));
    return pipe && connected;
}

void PipeChannel::OpenClientEnd() {
    // Identification only: the server may learn who we are but cannot act as this process.
    pipe.Reset(CreateFileW(
        name.CStr(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
        FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
    openError = pipe ? ERROR_SUCCESS : GetLastError();
    if (!pipe)
        return;
    // A client end opens in byte-read mode, where replies written back to back could run together.
    // This also refuses a name that turns out to be no pipe.
    DWORD mode = PIPE_READMODE_MESSAGE;
    if (!SetNamedPipeHandleState(pipe.Get(), &mode, nullptr, nullptr))
        pipe.Reset();
}

bool PipeChannel::ListenForClient(DWORD waitMs) {
    connectRecord.overlapped = OVERLAPPED{};
    connectRecord.overlapped.hEvent = connectEvent.Get();
    if (ConnectNamedPipe(pipe.Get(), &connectRecord.overlapped))
        return true;
    const DWORD error = GetLastError();
    // The client came before the request; it may even have left already (ERROR_NO_DATA), and what
    // it wrote before it left is still to be read: the read that follows gets that, or finds the
    // pipe broken and resets the instance.
    if (error == ERROR_PIPE_CONNECTED || error == ERROR_NO_DATA)
        return true;
    if (error != ERROR_IO_PENDING) {
        WaitAlertably(waitMs, true);  // no busy loop on a pipe that refuses to listen
        return false;
    }

    WorkerThread* worker = WorkerThread::Current();
    const HANDLE events[] = {connectEvent.Get(), worker ? worker->StopEvent() : nullptr};
    const DWORD count = events[1] ? 2 : 1;
    if (WaitForMultipleObjects(count, events, FALSE, waitMs) != WAIT_OBJECT_0)
        CancelIoEx(pipe.Get(), &connectRecord.overlapped);
    // The request is over before its record is used again. The instance keeps listening: a client
    // that comes later is reported by the next request.
    DWORD unused = 0;
    return GetOverlappedResult(pipe.Get(), &connectRecord.overlapped, &unused, TRUE) != FALSE;
}

bool PipeChannel::Read() {
    if (input.length != 0)
        return true;
    if (!connected) {
        if (!pipe)
            Connect();  // a client that lost its server opens it again
        if (!pipe) {
            WaitAlertably(kNoPipeWaitMs, true);
            return false;
        }
        if (!connected) {
            if (!ListenForClient(kConnectWaitMs))
                return false;
            NoteConnected(true);
        }
    }
    if (!readPending && !StartRead())
        return false;
    WaitWhile(readPending, kIoWaitMs, true);
    // Nothing stays outstanding between calls: what has not come by now is asked for again by the
    // next Read. A cancelled pipe read consumes nothing.
    AwaitCancelled(readRecord, readPending);
    if (lostConnection)
        Disconnect();
    return input.length != 0;
}

bool PipeChannel::StartRead() {
    input.Clear();
    readRecord.overlapped = OVERLAPPED{};
    readPending = true;
    // One byte of the storage stays free for the terminator, so a message that fills the rest is
    // still received whole.
    if (ReadFileEx(pipe.Get(), input.Storage(), MaxMessageBytes(), &readRecord.overlapped, &OnReadComplete))
        return true;
    // Wine reports a message longer than the buffer as a failure and may or may not queue the
    // completion routine: the message is known to be too long either way, so the rest of it is
    // dropped even when no routine comes to say so.
    if (GetLastError() == ERROR_MORE_DATA) {
        DropOverlongMessage();
        return true;
    }
    readPending = false;
    Disconnect();
    return false;
}

bool PipeChannel::Write() {
    if (!pipe || !connected)
        return false;
    writeRecord.overlapped = OVERLAPPED{};
    writeError = ERROR_IO_INCOMPLETE;
    writtenBytes = 0;
    writePending = true;
    if (!WriteFileEx(pipe.Get(), output.CStr(), output.length, &writeRecord.overlapped, &OnWriteComplete)) {
        writePending = false;
        Disconnect();
        return false;
    }
    WaitWhile(writePending, kIoWaitMs, false);
    // A message the pipe has not taken by now is withdrawn whole; if it went through meanwhile,
    // its completion says so.
    AwaitCancelled(writeRecord, writePending);
    const bool delivered = writeError == ERROR_SUCCESS && writtenBytes == output.length;
    if (lostConnection)
        Disconnect();
    return delivered;
}

void PipeChannel::AwaitCancelled(IoRecord& record, bool& pending) {
    if (!pending)
        return;
    CancelIoEx(pipe.Get(), &record.overlapped);
    // Its completion routine must have run before the record or the buffer is used again.
    const ULONGLONG deadline = GetTickCount64() + kCancelWaitMs;
    while (pending && GetTickCount64() < deadline)
        SleepEx(kCancelSliceMs, TRUE);
    if (pending && HasOverlappedIoCompleted(&record.overlapped)) {
        // The operation is over but no routine came: nothing writes into the record any more.
        pending = false;
    }
}

bool PipeChannel::Disconnect() {
    DropConnection();
    // The instance listens again at once, so that a client can open the pipe before the next Read
    // (a second start of the program hands over through it).
    if (pipe && isServer)
        NoteConnected(ListenForClient(0));
    return false;
}

void PipeChannel::Close() {
    DropConnection();
    pipe.Reset();
}

void PipeChannel::NoteConnected(bool now) {
    if (now && !connected)
        ++connections;
    connected = now;
}

void PipeChannel::DropConnection() {
    connected = false;
    lostConnection = false;
    discarding = false;
    // What the departed client left unread is its own: read on, it would run as the next client's.
    input.Clear();
    if (!pipe)
        return;
    if (isServer)
        DisconnectNamedPipe(pipe.Get());  // the instance stays ours
    else
        pipe.Reset();
}

void CALLBACK PipeChannel::OnReadComplete(DWORD error, DWORD bytes, OVERLAPPED* record) {
    PipeChannel* self = reinterpret_cast<IoRecord*>(record)->owner;
    self->readPending = false;
    if (error == ERROR_SUCCESS && !self->discarding && self->input.SetLength(bytes))
        return;
    self->input.Clear();  // the terminator again, over whatever the read stored
    if (error == ERROR_SUCCESS) {
        self->discarding = false;  // that was the last piece of a dropped message
    } else if (error == ERROR_MORE_DATA) {
        self->DropOverlongMessage();
    } else if (IsLostConnection(error)) {
        self->lostConnection = true;
    }
}

void PipeChannel::DropOverlongMessage() {
    // A message too long for the buffer is dropped whole: a piece of it read as a message of its
    // own would be taken for commands.
    if (!discarding)
        LogLine(logger::Warning, L"Pipe " + std::wstring(name.CStr()) + L": a message longer than " +
                                     std::to_wstring(MaxMessageBytes()) + L" bytes was dropped.");
    discarding = true;
}

void CALLBACK PipeChannel::OnWriteComplete(DWORD error, DWORD bytes, OVERLAPPED* record) {
    PipeChannel* self = reinterpret_cast<IoRecord*>(record)->owner;
    self->writePending = false;
    self->writeError = error;
    self->writtenBytes = bytes;
    if (IsLostConnection(error))
        self->lostConnection = true;
}

uint8_t PipeChannel::TakeByte() {
    if (input.length == 0)
        return 0;
    const uint8_t value = static_cast<uint8_t>(input.CStr()[0]);
    input.EraseFront(1);
    return value;
}

uint32_t PipeChannel::TakeUInt32() {
    const unsigned count = std::min<uint32_t>(4, input.length);
    const auto* bytes = reinterpret_cast<const uint8_t*>(input.CStr());
    uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i)
        value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    input.EraseFront(count);
    return value;
}

void PipeChannel::AppendByte(uint8_t value) {
    const char byte = static_cast<char>(value);
    output.Append(&byte, 1);
}

void PipeChannel::AppendUInt32(uint32_t value) {
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 24)};
    output.Append(bytes, sizeof bytes);
}
