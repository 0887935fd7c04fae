// Sends batches of usage records to the feedback server as HTTP multipart uploads, on a worker
// thread of its own, and keeps retrying an upload that failed: at most ten attempts, at least ten
// seconds apart, with the other queued uploads tried in between. Nothing is shown; a request that
// fails for the tenth time is dropped. While the server cannot be reached the queue stays bounded:
// a new upload beyond maxQueued pushes out the one queued longest, with a line in the log.
//
// The program's one instance (Instance) lives until the process ends. Other instances (tests) stop
// their worker when destroyed, promptly even in the middle of an exchange with a stuck server.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <memory>

#include "core/CriticalSection.h"
#include "core/Singleton.h"
#include "core/StringA.h"
#include "core/StringW.h"
#include "core/Time.h"
#include "core/UniqueHandle.h"
#include "core/WorkerThread.h"
#include "services/SocketTransport.h"

struct UploadRequest {
    StringW path;  // the script on the server, without the leading slash ("upload.php")
    StringW key;   // the query parameter key ("usage")
    StringA data;  // the bytes to upload
    StringW uploadName;
    int32_t attempts = 0;      // failed attempts so far
    int32_t maxAttempts = 10;  // negative: no limit
    Time lastFailure;          // end of the last failed attempt; 0 before the first
    uint64_t queuedOrder = 0;  // counts up with each Enqueue: the lowest was queued first
};

// The fixed texts around the uploaded bytes of one multipart body.
struct MultipartFrame {
    StringA opening;  // boundary line, part headers, blank line
    StringA closing;  // line end, closing boundary, blank line
};

// 27 minus signs and the time in decimal.
StringA MultipartBoundary(int64_t time);
MultipartFrame MakeMultipartFrame(const StringA& boundary, const StringW& uploadName);

class FeedbackUploader : public Singleton<FeedbackUploader> {
public:
    struct Options {
        StringW host;
        uint16_t port = kHttpPort;
        int32_t maxAttempts = 10;
        int retryDelayMs = 10000;  // from the end of a failed attempt to the next one
        int replyTimeoutMs = 5000;
        int connectTimeoutMs = SocketTransport::kConnectTimeoutMs;
        size_t maxQueued = 64;  // waiting uploads, besides the one being sent
        // What the retry delay is measured on; null: Time::Now. The worker looks at it again at
        // least every kRetryPollMs while an upload waits for its retry.
        Time (*clock)() = nullptr;
    };

    static constexpr DWORD kRetryPollMs = 500;

    // Starts the worker.
    explicit FeedbackUploader(Options options);
    // Stops the worker (ending a running exchange at once) and drops what is still queued.
    ~FeedbackUploader();
    FeedbackUploader(const FeedbackUploader&) = delete;
    FeedbackUploader& operator=(const FeedbackUploader&) = delete;

    // Queues one upload: POST "/" + path + "?key=" + key with data as the file uploadName.
    void Enqueue(const StringW& path, const StringW& key, const StringA& data, const StringW& uploadName);
    // One attempt; true when the server answered exactly "done".
    bool Upload(UploadRequest& request);

private:
    friend class Singleton<FeedbackUploader>;
    // The program's instance: the feedback server of the settings on port 80.
    FeedbackUploader();

    void RunWorker();
    Time Now() const { return options_.clock ? options_.clock() : Time::Now(); }
    // The first queued request when it is due. One still waiting for its retry goes to the back
    // instead, and waitMs says when to look again (INFINITE: the queue is empty).
    std::unique_ptr<UploadRequest> TakeDue(DWORD& waitMs);
    void Requeue(std::unique_ptr<UploadRequest> request);
    // Caller holds lock_; the queue is not empty.
    void DropOldest();
    // Until the stop event or wakeEvent is signalled, at most milliseconds.
    void Wait(DWORD milliseconds);

    Options options_;
    UniqueEvent wakeEvent_;  // auto reset
    CriticalSection lock_;   // guards queue_
    std::deque<std::unique_ptr<UploadRequest>> queue_;
    uint64_t enqueued_ = 0;  // guarded by lock_
    WorkerThread thread_;
};
