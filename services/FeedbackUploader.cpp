#include "services/FeedbackUploader.h"

#include <algorithm>
#include <ctime>

#include "core/Callback.h"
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
    Requeue(std::move(request));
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

void FeedbackUploader::Requeue(std::unique_ptr<UploadRequest> request) {
    {
        ScopedLock lock(lock_);
        queue_.push_back(std::move(request));
    }
    SetEvent(wakeEvent_.Get());
}

std::unique_ptr<UploadRequest> FeedbackUploader::TakeFirst() {
    ScopedLock lock(lock_);
    if (queue_.empty())
        return nullptr;
    std::unique_ptr<UploadRequest> first = std::move(queue_.front());
    queue_.pop_front();
    return first;
}

void FeedbackUploader::Wait(DWORD milliseconds) {
    const HANDLE events[] = {thread_.StopEvent(), wakeEvent_.Get()};
    WaitForMultipleObjects(2, events, FALSE, milliseconds);
}

void FeedbackUploader::RunWorker() {
    while (!thread_.StopRequested()) {
        std::unique_ptr<UploadRequest> request = TakeFirst();
        if (!request) {
            Wait(INFINITE);
            continue;
        }
        // Signed: a failure time in the future (the clock was set back) counts as too soon.
        const int64_t sinceFailure = Time::Now().MillisecondsSince(request->lastFailure);
        if (request->lastFailure.microseconds != 0 && sinceFailure < options_.retryDelayMs) {
            {
                ScopedLock lock(lock_);
                queue_.push_back(std::move(request));
            }
            // No longer than until this request is due, so a short retry delay is kept to.
            Wait(static_cast<DWORD>(std::clamp<int64_t>(options_.retryDelayMs - sinceFailure, 1, kRetryPollMs)));
            continue;
        }
        if (Upload(*request))
            continue;
        request->attempts += 1;
        if (request->maxAttempts >= 0 && request->attempts >= request->maxAttempts)
            continue;  // dropped
        request->lastFailure = Time::Now();
        Requeue(std::move(request));
    }
}
