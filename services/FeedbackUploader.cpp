/*
 * Queues uploads and sends them one after another on a worker thread. Enqueue adds a request under
 * the lock and wakes the worker, which takes the front one if it is due, sends it outside the lock
 * and, on failure, stamps it and puts it at the back. A queued request is owned by either the
 * queue or the worker, never both, so the lock is not held during network traffic. The stop event
 * ends the worker's waits as well as a running exchange.
 */
#include "services/FeedbackUploader.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "core/Callback.h"
#include "core/Log.h"
#include "services/HttpConnection.h"
#include "services/ServerHosts.h"

StringA MultipartBoundary(int64_t time) {
    return StringA("---------------------------%lld", static_cast<long long>(time));
}

MultipartFrame MakeMultipartFrame(const StringA& boundary, const StringW& uploadName) {
    MultipartFrame frame;
    frame.opening = StringA(
        "--%s\r\n"
        "Content-Disposition: form-data; name=\"upload[]\"; filename=\"%s\"\r\n"
        "Content-Type: application/octet-stream\r\n"
        "\r\n",
        boundary.CStr(), StringA(uploadName).CStr());
    frame.closing = StringA("\r\n--%s--\r\n\r\n", boundary.CStr());
    return frame;
}

FeedbackUploader::FeedbackUploader() : FeedbackUploader(Options{.host = FeedbackServerHost()}) {}

FeedbackUploader::FeedbackUploader(Options options)
    : options_(std::move(options)), wakeEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    thread_.Start(MakeDirectCallback(this, &FeedbackUploader::RunWorker));
}

FeedbackUploader::~FeedbackUploader() {
    // Must happen before the members go: the worker uses the queue, the lock and the event until
    // it has stopped.
    thread_.Stop();
}

void FeedbackUploader::Enqueue(const StringW& path, const StringW& key, const StringA& data,
                               const StringW& uploadName) {
    auto request = std::make_unique<UploadRequest>();
    request->path = path;
    request->key = key;
    request->data = data;
    request->uploadName = uploadName;
    request->maxAttempts = options_.maxAttempts;
    {
        ScopedLock lock(lock_);
        request->queuedOrder = ++enqueued_;
        // With maxQueued at 64, a 65th waiting upload first pushes one out. The empty test keeps
        // DropOldest from searching an empty queue when maxQueued is 0.
        while (!queue_.empty() && queue_.size() >= options_.maxQueued)
            DropOldest();
        queue_.push_back(std::move(request));
    }
    SetEvent(wakeEvent_.Get());
}

void FeedbackUploader::DropOldest() {
    // Failed uploads go to the back again, so the front is not always the one queued first.
    const auto oldest = std::min_element(queue_.begin(), queue_.end(),
                                         [](const auto& a, const auto& b) { return a->queuedOrder < b->queuedOrder; });
    LogLine(logger::Warning, L"Usage upload: " + std::to_wstring(queue_.size()) +
                                 L" uploads are waiting; the oldest (" + (*oldest)->uploadName.CStr() + L", " +
                                 std::to_wstring((*oldest)->data.length) + L" bytes, " +
                                 std::to_wstring((*oldest)->attempts) + L" failed attempts) is dropped.");
    queue_.erase(oldest);
}

bool FeedbackUploader::Upload(UploadRequest& request) {
    HttpConnection connection(options_.host, options_.port);
    connection.Transport().SetAbortEvent(thread_.StopEvent());
    connection.Transport().SetConnectTimeout(options_.connectTimeoutMs);
    connection.method = L"POST";
    connection.url = StringW(L"/") + request.path + L"?key=" + request.key;

    const StringA boundary = MultipartBoundary(_time64(nullptr));
    const MultipartFrame frame = MakeMultipartFrame(boundary, request.uploadName);
    HttpMessage& message = connection.Request();
    message.AddHeader(L"Accept", L"text/html");
    message.AddHeader(L"Content-Type", StringW(L"multipart/form-data; boundary=%ls", StringW(boundary).CStr()));
    // Counts all three parts, although message.body holds only the opening: the data and the
    // closing part are sent separately after it.
    const uint32_t bodyLength = frame.opening.length + request.data.length + frame.closing.length;
    message.AddHeader(L"Content-Length", StringW(L"%d", static_cast<int>(bodyLength)));
    message.body = StringW(frame.opening);

    // A body that does not arrive whole must not be followed by its closing part: the server would
    // take the closing bytes for data.
    return connection.SendRequest() &&
           connection.Transport().Send(request.data.CStr(), request.data.length, HttpConnection::kSendWaitMs) &&
           connection.SendText(StringW(frame.closing)) && connection.ReceiveResponse(options_.replyTimeoutMs) &&
           connection.Response().body == L"done";
}

// Does not apply maxQueued. If Enqueue filled the queue to 64 during the attempt, this makes it
// 65, and the next Enqueue drops two before adding its own.
void FeedbackUploader::Requeue(std::unique_ptr<UploadRequest> request) {
    {
        ScopedLock lock(lock_);
        queue_.push_back(std::move(request));
    }
    SetEvent(wakeEvent_.Get());
}

// Looks at one request per call: an upload that is not yet due costs the worker one wait, at most
// kRetryPollMs, before the next in the queue is tried.
std::unique_ptr<UploadRequest> FeedbackUploader::TakeDue(DWORD& waitMs) {
    ScopedLock lock(lock_);
    waitMs = INFINITE;
    if (queue_.empty())
        return nullptr;
    std::unique_ptr<UploadRequest> first = std::move(queue_.front());
    queue_.pop_front();
    // Signed: a failure time in the future (the clock was set back) counts as too soon.
    const int64_t sinceFailure = Now().MillisecondsSince(first->lastFailure);
    // A zero lastFailure marks a request that has not failed, which is due at once. With a delay
    // of 10000, a failure 9800 ms ago gives waitMs 200, while one 3000 ms ago leaves 7000 and is
    // cut to 500.
    if (first->lastFailure.microseconds != 0 && sinceFailure < options_.retryDelayMs) {
        // Sent to the back within the same hold of the lock, so Enqueue always sees it queued.
        queue_.push_back(std::move(first));
        // No longer than until this request is due, so a short retry delay is kept to.
        waitMs = static_cast<DWORD>(std::clamp<int64_t>(options_.retryDelayMs - sinceFailure, 1, kRetryPollMs));
        return nullptr;
    }
    return first;
}

void FeedbackUploader::Wait(DWORD milliseconds) {
    const HANDLE events[] = {thread_.StopEvent(), wakeEvent_.Get()};
    // The wake event stays signalled until a wait takes it, so an upload queued between TakeDue
    // and this call ends the wait at once and is not missed.
    WaitForMultipleObjects(2, events, FALSE, milliseconds);
}

void FeedbackUploader::RunWorker() {
    while (!thread_.StopRequested()) {
        DWORD waitMs = INFINITE;
        std::unique_ptr<UploadRequest> request = TakeDue(waitMs);
        if (!request) {
            Wait(waitMs);
            continue;
        }
        if (Upload(*request))
            continue;
        request->attempts += 1;
        // With maxAttempts at 10, the tenth failure makes attempts 10 and the request is destroyed
        // here instead of queued again. A negative limit skips the test, so such a request is
        // retried until it succeeds, is pushed out or the worker stops.
        if (request->maxAttempts >= 0 && request->attempts >= request->maxAttempts)
            continue;  // dropped
        request->lastFailure = Now();
        Requeue(std::move(request));
    }
}
