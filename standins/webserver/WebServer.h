// Our stand-in for the feedback and update servers: a small HTTP/1.1 server on 127.0.0.1. It
// accepts the multipart uploads of usage records (POST /upload.php?key=... with the field
// "upload[]") and answers "done", serves registered files with a Content-Length or in chunks,
// and keeps every request it received so tests can check the bytes. Tests script the reply to each
// coming connection (a raw answer, a cut-off answer, a close, a stall) to make the client fail.
//
// Each connection carries one request; after the reply the server keeps the connection until the
// client closes it, as a keep-alive server would, so a client must see the end of a response
// without the server closing.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "services/UniqueSocket.h"

class WebServer {
public:
    using Clock = std::chrono::steady_clock;

    enum class Coding { kContentLength, kChunked };

    struct Reply {
        enum class Kind {
            kServe,        // the server's own answer: upload, file or 404
            kRaw,          // pieces, sent with pauseMs between them
            kClose,        // the request is read, then the connection closed without an answer
            kStall,        // the request is read and never answered
            kStallUnread,  // nothing is read and nothing answered
        };
        Kind kind = Kind::kServe;
        std::vector<std::string> pieces;
        DWORD pauseMs = 0;
        size_t cutAfter = SIZE_MAX;     // only this many bytes of the answer go out
        bool closeAfterAnswer = false;  // close the connection after the answer instead of keeping it

        static Reply Serve() { return {}; }
        static Reply Raw(std::vector<std::string> pieces, DWORD pauseMs = 0);
        // A complete answer with a Content-Length.
        static Reply Text(const std::string& statusLine, const std::string& body);
        static Reply Close() { return Of(Kind::kClose); }
        static Reply Stall() { return Of(Kind::kStall); }
        static Reply StallUnread() { return Of(Kind::kStallUnread); }
        // The server's own answer, broken off after bytes bytes of it; then the connection is
        // kept open (stall) or closed.
        static Reply Cut(size_t bytes, bool stall);

    private:
        static Reply Of(Kind kind);
    };

    struct Request {
        std::string method;
        std::string target;
        std::string head;  // the bytes up to and including the blank line
        std::string body;  // Content-Length bytes after the head
        // In the order received.
        std::vector<std::pair<std::string, std::string>> headers;
        Clock::time_point acceptedAt;
        // When the last byte of the answer went out, or the connection was closed without one.
        Clock::time_point answeredAt;

        // The first value of the header, names compared without regard to case; empty when absent.
        std::string Header(const std::string& name) const;
    };

    struct Upload {
        std::string key;
        std::string fileName;
        std::string data;
        // Usage uploads (key "usage") are zlib streams of usage records: inflated here.
        bool inflated = false;
        std::string records;
    };

    WebServer();
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Listens on 127.0.0.1:port; port 0 takes a free one (see Port). On failure WSAGetLastError tells why.
    bool Start(uint16_t port = 0);
    // Ends every connection and waits for the threads.
    void Stop();
    uint16_t Port() const { return port_; }

    // A file served at path (the request target without its query). lastModified, when not empty,
    // goes out as the Last-Modified header. Chunked files go out in chunks of chunkSize bytes.
    void AddFile(const std::string& path, std::string content, Coding coding = Coding::kContentLength,
                 std::string lastModified = {}, size_t chunkSize = 4096);
    // The reply to the next connection that has none scripted yet; unscripted connections are served.
    void Script(Reply reply);
    // Called on a connection thread for every accepted upload.
    void SetUploadListener(std::function<void(const Upload&)> listener);
    // As the real feedback server does: a usage upload that does not inflate to a stream beginning
    // with a start-time record (code 1) is refused with 400 "bad upload" (it is still kept).
    void CheckUsageUploads(bool check);

    std::vector<Request> Requests() const;
    std::vector<Upload> Uploads() const;
    size_t ConnectionCount() const;
    // Until that many requests have been read completely (or connections accepted); false on time-out.
    bool WaitForRequests(size_t count, DWORD timeoutMs) const;
    bool WaitForConnections(size_t count, DWORD timeoutMs) const;

private:
    struct File {
        std::string content;
        Coding coding;
        std::string lastModified;
        size_t chunkSize;
    };

    void AcceptLoop();
    void Serve(UniqueSocket socket, Reply reply, Clock::time_point acceptedAt);
    bool ReadRequest(SOCKET socket, Request& request);
    std::vector<std::string> OwnAnswer(const Request& request);
    std::vector<std::string> FileAnswer(const File& file);
    // Sends the pieces, at most limit bytes in all; false when the client went away or the server stops.
    bool SendPieces(SOCKET socket, const std::vector<std::string>& pieces, DWORD pauseMs, size_t limit);
    // Until the client closes the connection or the server stops.
    void HoldUntilClosed(SOCKET socket);
    // Waits in short slices so a stopping server is never kept waiting; false when it stops.
    bool WaitReady(SOCKET socket, bool forWriting);
    bool Stopping() const { return stopping_.load(); }

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::map<std::string, File> files_;
    std::deque<Reply> script_;
    std::vector<Request> requests_;
    std::vector<Upload> uploads_;
    size_t connectionCount_ = 0;
    std::function<void(const Upload&)> uploadListener_;
    bool checkUsageUploads_ = false;

    UniqueSocket listener_;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Connection> liveConnections_;  // touched only by the accept thread and by Stop after it
};

// The upload in a request to /upload.php?key=...: the part "upload[]" of a multipart/form-data
// body, inflated when it is a usage upload. False when the request is not such an upload or its
// body is not well formed.
bool ParseUpload(const WebServer::Request& request, WebServer::Upload& upload);
// A whole zlib stream (with its header); false when data is not one.
bool Inflate(const std::string& data, std::string& out);
