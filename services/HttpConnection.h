// The program's HTTP/1.1 client: one request and its response per object, over a plain TCP
// socket, no TLS, no redirects, no interpretation of the status code.
//
//   HttpConnection connection(host);
//   connection.url = L"/path?query";
//   if (connection.SendRequest() && connection.ReceiveResponse(5000))
//       Use(connection.Response().body);
//
// The response is read incrementally: the head line by line, then the body by Content-Length or
// chunked coding into Response().body, or, when downloadPath is set, straight into that file.
// Texts cross the wire narrowed to (and widened from) the ANSI code page.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/StringA.h"
#include "core/StringW.h"
#include "core/UniqueHandle.h"
#include "services/HttpMessage.h"
#include "services/SocketTransport.h"

class HttpConnection {
public:
    // How long each send waits for room in the socket's send buffer before giving up.
    static constexpr int kSendWaitMs = 5000;

    explicit HttpConnection(const StringW& host, uint16_t port = kHttpPort);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // Connects when there is no connection yet, then sends the request line, Host, the request's
    // headers in the map's order, the blank line and the body. No header is added on its own: a
    // caller that sends a body sets Content-Length.
    bool SendRequest();
    // Further raw text after the request (the closing part of a multipart body).
    bool SendText(const StringW& text);
    // Reads until the response is complete (true), the time runs out or the connection ends
    // (false). Negative timeoutMs: no limit.
    bool ReceiveResponse(int timeoutMs);

    HttpMessage& Request() { return request_; }
    const HttpMessage& Response() const { return response_; }
    SocketTransport& Transport() { return transport_; }
    bool IsComplete() const { return complete_; }
    int32_t Progress() const { return progress_; }

    StringW method = L"GET";
    StringW url;           // the request target (path and query), sent as it stands
    StringW downloadPath;  // not empty: the response body goes into this file

private:
    bool IsDownload() const { return downloadPath.length != 0; }
    bool IsBodyComplete() const;
    StringA RequestHead() const;
    // One step of reading the buffered bytes; false when nothing could be taken.
    bool ProcessIncoming();
    void TakeHeadLine(const StringA& line);
    void EndOfHead();
    bool TakeBodyLine();
    bool TakeChunkPiece();
    bool WriteDownloadBytes();
    // Opens the download file; false when it cannot. Sets complete_ when the file is already current.
    bool OpenDownloadFile();
    void FinishDownloadFile();
    // A response that can no longer be read correctly ends the exchange.
    void Fail();

    HttpMessage request_;
    HttpMessage response_;
    StringW host_;
    SocketTransport transport_;
    UniqueFile downloadFile_;
    bool downloadOpened_ = false;
    bool statusLineRead_ = false;
    bool headComplete_ = false;
    bool complete_ = false;
    int32_t progress_ = 0;
};
