/*
 * Answers HTTP requests on the loopback address and records them, with replies that can be
 * scripted to pause, stall, break off or close. One thread accepts connections and hands each to a
 * thread of its own, together with the next scripted reply. That thread reads a single request,
 * builds the answer from the stored files or the upload check, records the request and sends.
 * Files, script and records are shared under lock_, and changed_ wakes those who wait for counts.
 * Every socket wait is sliced, so Stop can end all threads by setting one flag and joining them.
 */
#include "standins/webserver/WebServer.h"

#include <ws2tcpip.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// Longest single wait before a loop looks at the stop flag again; it bounds how long Stop waits
// for an idle thread.
constexpr int kSliceMs = 50;
// Checked before each further read, so a head may exceed this by up to one read before it is
// refused.
constexpr size_t kMaxHead = 64 * 1024;

bool EqualsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char above 127 may have,
               // hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    // A character other than a blank exists at this point, so the backward search cannot fail.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string TextAnswer(const std::string& statusLine, const std::string& body) {
    return statusLine + "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

// The value of parameter name in the query of target ("/upload.php?key=usage").
std::string QueryParameter(const std::string& target, const std::string& name) {
    const size_t query = target.find('?');
    if (query == std::string::npos)
        return {};
    size_t start = query + 1;
    // For "/upload.php?key=usage" start is 12 and end is 21, the text's size, so the pair is
    // "key=usage". The next start, 22, ends the loop. A start equal to the size, after a trailing
    // "&", is still valid for substr and gives an empty pair. Values are returned as sent, without
    // percent-decoding.
    while (start <= target.size()) {
        size_t end = target.find('&', start);
        if (end == std::string::npos)
            end = target.size();
        const std::string pair = target.substr(start, end - start);
        // The "=" is part of the comparison, so "key" does not match "key2=...".
        if (pair.compare(0, name.size() + 1, name + "=") == 0)
            return pair.substr(name.size() + 1);
        start = end + 1;
    }
    return {};
}

// The value of attribute name (name="value") in a header value; false when absent.
bool QuotedAttribute(const std::string& header, const std::string& name, std::string& value) {
    const std::string opening = name + "=\"";
    size_t start = header.find(opening);
    // "filename=" also contains "name=": the attribute must start the text or follow "; ".
    while (start != std::string::npos && start != 0 && header[start - 1] != ' ')
        start = header.find(opening, start + 1);
    if (start == std::string::npos)
        return false;
    start += opening.size();
    // The value ends at the next quote; a backslash before a quote has no special meaning here.
    const size_t end = header.find('"', start);
    if (end == std::string::npos)
        return false;
    value = header.substr(start, end - start);
    return true;
}

}  // namespace

WebServer::Reply WebServer::Reply::Of(Kind kind) {
    Reply reply;
    reply.kind = kind;
    return reply;
}

WebServer::Reply WebServer::Reply::Raw(std::vector<std::string> pieces, DWORD pauseMs) {
    Reply reply = Of(Kind::kRaw);
    reply.pieces = std::move(pieces);
    reply.pauseMs = pauseMs;
    return reply;
}

WebServer::Reply WebServer::Reply::Text(const std::string& statusLine, const std::string& body) {
    return Raw({TextAnswer(statusLine, body)});
}

// The reply keeps its default kind and only limits how many bytes of the answer go out. With stall
// the connection then stays open, so the client waits for the rest; without it the connection ends
// early.
WebServer::Reply WebServer::Reply::Cut(size_t bytes, bool stall) {
    Reply reply;
    reply.cutAfter = bytes;
    reply.closeAfterAnswer = !stall;
    return reply;
}

// The first header of that name wins, compared without regard to case. An absent header and an
// empty one look the same to the caller.
std::string WebServer::Request::Header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (EqualsNoCase(key, name))
            return value;
    }
    return {};
}

// Takes the body apart as multipart form data and reads its first part only. On false, upload may
// already be partly filled, so callers use it only after true.
bool ParseUpload(const WebServer::Request& request, WebServer::Upload& upload) {
    const std::string path = request.target.substr(0, request.target.find('?'));
    if (request.method != "POST" || path != "/upload.php")
        return false;
    const std::string contentType = request.Header("Content-Type");
    const std::string typePrefix = "multipart/form-data; boundary=";
    if (contentType.compare(0, typePrefix.size(), typePrefix) != 0 || contentType.size() == typePrefix.size())
        return false;
    // In the body each boundary is preceded by two more dashes: boundary "abc" appears as "--abc",
    // and as "--abc--" at the end.
    const std::string delimiter = "--" + contentType.substr(typePrefix.size());

    const std::string& body = request.body;
    if (body.compare(0, delimiter.size() + 2, delimiter + "\r\n") != 0)
        return false;
    const size_t partHeadStart = delimiter.size() + 2;
    const size_t partHeadEnd = body.find("\r\n\r\n", partHeadStart);
    if (partHeadEnd == std::string::npos)
        return false;
    std::string disposition;
    size_t lineStart = partHeadStart;
    while (lineStart < partHeadEnd) {
        size_t lineEnd = body.find("\r\n", lineStart);
        // The last header line ends exactly at partHeadEnd, where the line break before the blank
        // line begins.
        lineEnd = std::min(lineEnd, partHeadEnd);
        const std::string line = body.substr(lineStart, lineEnd - lineStart);
        const size_t colon = line.find(':');
        if (colon != std::string::npos && EqualsNoCase(line.substr(0, colon), "Content-Disposition"))
            disposition = Trim(line.substr(colon + 1));
        lineStart = lineEnd + 2;
    }
    std::string fieldName;
    if (disposition.compare(0, 10, "form-data;") != 0 || !QuotedAttribute(disposition, "name", fieldName) ||
        fieldName != "upload[]" || !QuotedAttribute(disposition, "filename", upload.fileName))
        return false;

    // The data ends at the closing delimiter, which must be there: a short body is no upload.
    const size_t dataStart = partHeadEnd + 4;
    // The line break before the delimiter belongs to the delimiter, not to the data. For an empty
    // file it stands right at dataStart, and the data is empty.
    const size_t dataEnd = body.find("\r\n" + delimiter + "--", dataStart);
    if (dataEnd == std::string::npos)
        return false;
    upload.data = body.substr(dataStart, dataEnd - dataStart);
    upload.key = QueryParameter(request.target, "key");
    // A failed inflate does not make the parse fail: the upload still counts, and upload.inflated
    // tells the caller how it went.
    if (upload.key == "usage")
        upload.inflated = Inflate(upload.data, upload.records);
    return true;
}

// Unpacks a zlib stream chunk by chunk. True needs the stream's end and no input left over; on
// false, out may hold what was unpacked until then.
bool Inflate(const std::string& data, std::string& out) {
    out.clear();
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    char chunk[16384];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - stream.avail_out);
        // A completely filled chunk may mean that zlib holds more output, so the loop then goes on
        // even with no input left.
        if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
            break;  // the input ended before the stream did
    }
    // The whole input is one stream, nothing after it.
    const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return whole;
}

WebServer::WebServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
}

WebServer::~WebServer() {
    // The threads and the listener still use Winsock, so they must be gone before the cleanup.
    Stop();
    WSACleanup();
}

// Port 0 lets the system pick a free port; getsockname then reads back the real one for port_. A
// running server must be stopped first, because assigning to a thread that is still joinable
// terminates the program.
bool WebServer::Start(uint16_t port) {
    listener_.Reset(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!listener_)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    int size = sizeof address;
    if (bind(listener_.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_.Get(), SOMAXCONN) != 0 ||
        getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        // Closing the socket may overwrite the last error, so it is saved and restored for the
        // caller.
        const int error = WSAGetLastError();
        listener_.Reset();
        WSASetLastError(error);
        return false;
    }
    port_ = ntohs(address.sin_port);
    // Must come before the thread starts, as AcceptLoop would otherwise end at once when the
    // server is started again after a Stop.
    stopping_ = false;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

// The accept thread is joined first because it is the one that adds to liveConnections_; after
// that the list can be walked without a lock. A second call finds nothing left to do. It must not
// be called from the upload listener, which runs on a connection's thread: that thread would wait
// for itself.
void WebServer::Stop() {
    stopping_ = true;
    if (acceptThread_.joinable())
        acceptThread_.join();
    for (Connection& connection : liveConnections_)
        connection.thread.join();
    liveConnections_.clear();
    listener_.Reset();
}

void WebServer::AddFile(const std::string& path, std::string content, Coding coding, std::string lastModified,
                        size_t chunkSize) {
    std::lock_guard<std::mutex> guard(lock_);
    // A file already stored under the path is replaced. The chunk size is at least 1, since
    // FileAnswer's loop would not advance with 0.
    files_[path] = File{std::move(content), coding, std::move(lastModified), std::max<size_t>(chunkSize, 1)};
}

// Each accepted connection uses up one scripted reply, oldest first; with none left it gets a
// default Reply.
void WebServer::Script(Reply reply) {
    std::lock_guard<std::mutex> guard(lock_);
    script_.push_back(std::move(reply));
}

void WebServer::CheckUsageUploads(bool check) {
    std::lock_guard<std::mutex> guard(lock_);
    checkUsageUploads_ = check;
}

void WebServer::SetUploadListener(std::function<void(const Upload&)> listener) {
    std::lock_guard<std::mutex> guard(lock_);
    uploadListener_ = std::move(listener);
}

std::vector<WebServer::Request> WebServer::Requests() const {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

std::vector<WebServer::Upload> WebServer::Uploads() const {
    std::lock_guard<std::mutex> guard(lock_);
    return uploads_;
}

size_t WebServer::ConnectionCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return connectionCount_;
}

// The count is the total recorded so far, not the number of new requests, so the call returns at
// once when enough have already come in.
bool WebServer::WaitForRequests(size_t count, DWORD timeoutMs) const {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return requests_.size() >= count; });
}

bool WebServer::WaitForConnections(size_t count, DWORD timeoutMs) const {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return connectionCount_ >= count; });
}

// True when the socket is ready, false when the server is stopping or select fails. The set and
// the time are rebuilt on each turn because select may change them. A slice is 50 * 1000 = 50000
// microseconds.
bool WebServer::WaitReady(SOCKET socket, bool forWriting) {
    while (!Stopping()) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(socket, &set);
        timeval slice{0, kSliceMs * 1000};
        const int count =
            forWriting ? select(0, nullptr, &set, nullptr, &slice) : select(0, &set, nullptr, nullptr, &slice);
        // Zero means that the slice ran out, so the stop flag is checked and the wait repeated.
        if (count != 0)
            return count > 0;
    }
    return false;
}

void WebServer::AcceptLoop() {
    while (WaitReady(listener_.Get(), false)) {
        UniqueSocket client(accept(listener_.Get(), nullptr, nullptr));
        if (!client)
            continue;
        const Clock::time_point acceptedAt = Clock::now();
        Reply reply;
        {
            // The reply is chosen when the connection is accepted, not when its request arrives,
            // so scripted replies follow the order of connections even if a later one sends its
            // request first.
            std::lock_guard<std::mutex> guard(lock_);
            if (!script_.empty()) {
                reply = std::move(script_.front());
                script_.pop_front();
            }
            ++connectionCount_;
        }
        changed_.notify_all();
        // Threads of connections that have ended are joined here, so a long run does not pile them up.
        std::erase_if(liveConnections_, [](Connection& connection) {
            // The flag is set as the thread's last step, so the join below hardly waits and new
            // connections are not held up.
            if (!connection.done->load())
                return false;
            connection.thread.join();
            return true;
        });
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([this, client = std::move(client), reply = std::move(reply), acceptedAt, done]() mutable {
            Serve(std::move(client), std::move(reply), acceptedAt);
            done->store(true);
        });
        liveConnections_.push_back({std::move(thread), std::move(done)});
    }
}

bool WebServer::ReadRequest(SOCKET socket, Request& request) {
    std::string received;
    size_t headEnd;
    char chunk[8192];
    while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
        if (received.size() > kMaxHead || !WaitReady(socket, false))
            return false;
        const int count = recv(socket, chunk, sizeof chunk, 0);
        if (count <= 0)
            return false;
        received.append(chunk, static_cast<size_t>(count));
    }
    // The head keeps its closing blank line, which also gives the last header line a line break
    // for the loop below to find.
    request.head = received.substr(0, headEnd + 4);

    const size_t requestLineEnd = request.head.find("\r\n");
    const std::string requestLine = request.head.substr(0, requestLineEnd);
    const size_t firstSpace = requestLine.find(' ');
    // Without a first space, npos + 1 wraps to 0 and the search is harmless; both results are
    // checked next.
    const size_t secondSpace = requestLine.find(' ', firstSpace + 1);
    if (firstSpace == std::string::npos || secondSpace == std::string::npos)
        return false;
    request.method = requestLine.substr(0, firstSpace);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4,
    // "/a".
    request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    // With no headers the request line ends at headEnd, so start is already past it and the loop
    // does not run.
    for (size_t start = requestLineEnd + 2; start < headEnd;) {
        const size_t end = request.head.find("\r\n", start);
        const std::string line = request.head.substr(start, end - start);
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            request.headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
        start = end + 2;
    }

    // A missing or unreadable length counts as 0, so the body is then empty.
    const size_t length = std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10);
    // The read that completed the head may already have brought part of the body, or all of it.
    request.body = received.substr(headEnd + 4);
    while (request.body.size() < length) {
        if (!WaitReady(socket, false))
            return false;
        const int count =
            recv(socket, chunk, static_cast<int>(std::min(sizeof chunk, length - request.body.size())), 0);
        if (count <= 0)
            return false;
        request.body.append(chunk, static_cast<size_t>(count));
    }
    // Bytes beyond the announced length stay out of the body, where a test can see they were too many.
    request.body.resize(std::min(request.body.size(), length));
    return true;
}

// Returns the answer in the pieces that SendPieces sends with pauses between them: head and
// content, or head, one piece per chunk and the end mark. Ten bytes in chunks of 4 give data
// pieces of 4, 4 and 2 bytes.
std::vector<std::string> WebServer::FileAnswer(const File& file) {
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    if (!file.lastModified.empty())
        head += "Last-Modified: " + file.lastModified + "\r\n";
    if (file.coding == Coding::kContentLength)
        return {head + "Content-Length: " + std::to_string(file.content.size()) + "\r\n\r\n", file.content};

    std::vector<std::string> pieces{head + "Transfer-Encoding: chunked\r\n\r\n"};
    for (size_t start = 0; start < file.content.size(); start += file.chunkSize) {
        const std::string data = file.content.substr(start, file.chunkSize);
        char size[16];
        // Chunk sizes are hexadecimal: 16 bytes of data are announced as "10".
        snprintf(size, sizeof size, "%zx\r\n", data.size());
        pieces.push_back(size + data + "\r\n");
    }
    pieces.push_back("0\r\n\r\n");
    return pieces;
}

std::vector<std::string> WebServer::OwnAnswer(const Request& request) {
    Upload upload;
    if (ParseUpload(request, upload)) {
        std::function<void(const Upload&)> listener;
        bool check = false;
        {
            std::lock_guard<std::mutex> guard(lock_);
            uploads_.push_back(upload);
            // The listener is copied and called after the lock is released. Uploads() and the
            // other accessors take the same mutex, so a listener calling them under the lock would
            // deadlock.
            listener = uploadListener_;
            check = checkUsageUploads_;
        }
        if (listener)
            listener(upload);
        // Usage uploads must have inflated to records whose first byte is 1; uploads with another
        // key always pass. The result matters only while the check is switched on, and a refused
        // upload stays on record.
        const bool usable =
            upload.key != "usage" || (upload.inflated && !upload.records.empty() && upload.records[0] == 1);
        if (check && !usable)
            return {TextAnswer("HTTP/1.1 400 Bad Request", "bad upload")};
        return {TextAnswer("HTTP/1.1 200 OK", "done")};
    }
    // An upload request that could not be parsed is answered as a bad one, not as a missing file.
    if (request.target.compare(0, 12, "/upload.php?") == 0 || request.target == "/upload.php")
        return {TextAnswer("HTTP/1.1 400 Bad Request", "bad upload")};

    // Held until the answer is built, because found points into files_, which AddFile may change
    // from another thread.
    std::lock_guard<std::mutex> guard(lock_);
    auto found = files_.find(request.target.substr(0, request.target.find('?')));
    if (request.method == "GET" && found != files_.end())
        return FileAnswer(found->second);
    return {TextAnswer("HTTP/1.1 404 Not Found", "not found")};
}

// Sends the pieces in order, up to limit bytes over all of them. With pieces of 100 and 50 bytes
// and a limit of 120, the second sends min(50, 20) = 20. Reaching the limit counts as success;
// false means a failed send or a stopping server.
bool WebServer::SendPieces(SOCKET socket, const std::vector<std::string>& pieces, DWORD pauseMs, size_t limit) {
    size_t total = 0;
    for (size_t i = 0; i < pieces.size() && total < limit; ++i) {
        if (i > 0 && pauseMs > 0) {
            // The pause is slept in slices so that Stop can interrupt it: 120 ms become 50, 50 and
            // 20.
            for (DWORD waited = 0; waited < pauseMs && !Stopping(); waited += kSliceMs)
                Sleep(std::min<DWORD>(kSliceMs, pauseMs - waited));
        }
        const size_t length = std::min(pieces[i].size(), limit - total);
        for (size_t sent = 0; sent < length;) {
            if (!WaitReady(socket, true))
                return false;
            const int count =
                send(socket, pieces[i].data() + sent, static_cast<int>(std::min<size_t>(length - sent, 65536)), 0);
            if (count <= 0)
                return false;
            // send may take fewer bytes than offered, so the loop goes on from what was really
            // taken.
            sent += static_cast<size_t>(count);
        }
        total += length;
    }
    return true;
}

// Reads and drops whatever the client still sends, until it closes, the connection fails or the
// server stops.
void WebServer::HoldUntilClosed(SOCKET socket) {
    char chunk[4096];
    while (WaitReady(socket, false) && recv(socket, chunk, sizeof chunk, 0) > 0) {
    }
}

void WebServer::Serve(UniqueSocket socket, Reply reply, Clock::time_point acceptedAt) {
    u_long nonBlocking = 1;
    // A non-blocking socket keeps a large send from blocking the thread beyond the reach of the
    // stop flag; the waiting is done in WaitReady.
    ioctlsocket(socket.Get(), FIONBIO, &nonBlocking);
    if (reply.kind == Reply::Kind::kStallUnread) {
        // The request is neither read nor recorded: the connection shows up in ConnectionCount but
        // not in Requests.
        while (!Stopping())
            Sleep(kSliceMs);
        return;
    }

    Request request;
    request.acceptedAt = acceptedAt;
    if (!ReadRequest(socket.Get(), request))
        return;
    // The server's own answer first: an upload is on record by the time its request is.
    std::vector<std::string> pieces = reply.pieces;
    if (reply.kind == Reply::Kind::kServe)
        pieces = OwnAnswer(request);
    size_t index;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The index is kept instead of a reference, because other connections may append to
        // requests_ before this answer is sent.
        index = requests_.size();
        requests_.push_back(request);
    }
    changed_.notify_all();

    // The request is on record but gets no answer, so its answeredAt is not set.
    if (reply.kind == Reply::Kind::kStall) {
        HoldUntilClosed(socket.Get());
        return;
    }
    bool holdOpen = false;
    // kClose skips the sending and goes straight on to close the connection.
    if (reply.kind != Reply::Kind::kClose) {
        if (!SendPieces(socket.Get(), pieces, reply.pauseMs, reply.cutAfter))
            return;
        holdOpen = !reply.closeAfterAnswer;
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Reached only when sending succeeded, including an answer cut on purpose, or when nothing
        // was to be sent.
        requests_[index].answeredAt = Clock::now();
    }
    changed_.notify_all();
    if (holdOpen) {
        HoldUntilClosed(socket.Get());
        return;
    }
    // Closed gracefully, so what was sent still arrives before the end of the connection.
    shutdown(socket.Get(), SD_SEND);
}
