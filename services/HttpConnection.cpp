/*
 * Sends one request and then takes its response apart piece by piece, with the progress kept in
 * flags and counters. ReceiveResponse is the loop: ProcessIncoming takes one piece out of the
 * transport's buffer, and the loop waits for more bytes only when no piece could be taken. Head
 * lines go to TakeHeadLine until the empty one, where EndOfHead settles how the body is measured.
 * After that the pieces go to the download file, the chunk reader or the line reader. A failed
 * step closes the transport, which the loop notices on its next pass.
 */
#include "services/HttpConnection.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <optional>
#include <string_view>

#include "core/ParseHex.h"
#include "core/Rounding.h"

namespace {

// A chunk must fit the counters (and the three bytes that are waited for with it).
constexpr uint32_t kMaxChunkSize = INT32_MAX - 3;

// The size of a chunk-size line: hexadecimal digits, optionally followed by extensions after ";"
// ("1a;name=value"), which say nothing about the size. Nothing for any other text.
std::optional<uint32_t> ParseChunkSize(const StringW& line) {
    // Without a ";" find gives npos and substr keeps the whole line. "1a;name=value" is cut to
    // "1a", which is 26.
    std::wstring_view digits(line.CStr(), line.length);
    digits = digits.substr(0, digits.find(L';'));
    // "1a ;x" leaves a blank after the cut, which is no hexadecimal digit.
    while (!digits.empty() && (digits.back() == L' ' || digits.back() == L'\t'))
        digits.remove_suffix(1);
    StringW text;
    text.Assign(digits.data(), static_cast<unsigned>(digits.size()));
    return TryParseHex(text);
}

FILETIME ToFileTime(const Time& time) {
    // FILETIME counts in units of 100 ns, ten to a microsecond: 1,000,000 microseconds become
    // 10,000,000 ticks.
    const uint64_t ticks = time.microseconds * 10;
    FILETIME fileTime;
    fileTime.dwLowDateTime = static_cast<DWORD>(ticks);
    fileTime.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return fileTime;
}

}  // namespace

HttpConnection::HttpConnection(const StringW& host, uint16_t port) : host_(host), transport_(host, port) {}

HttpConnection::~HttpConnection() = default;

StringA HttpConnection::RequestHead() const {
    // The temporary narrowed texts live until the end of the statement, long enough for the %s
    // conversions to read them.
    StringA head("%s %s HTTP/1.1\r\n", StringA(method).CStr(), StringA(url).CStr());
    if (host_.length != 0)
        head.Append(StringA("Host: %s\r\n", StringA(host_).CStr()).CStr());
    for (const auto& [name, value] : request_.headers)
        head.Append(StringA("%s: %s\r\n", StringA(name).CStr(), StringA(value).CStr()).CStr());
    head.Append("\r\n");
    return head;
}

bool HttpConnection::SendRequest() {
    if (!transport_.IsConnected() && !transport_.Connect())
        return false;
    const StringA head = RequestHead();
    if (!transport_.Send(head.CStr(), head.length, kSendWaitMs))
        return false;
    // The body is a send of its own, so false can also mean that the head has already gone out.
    return request_.body.length == 0 || transport_.SendText(request_.body, kSendWaitMs);
}

bool HttpConnection::SendText(const StringW& text) {
    return transport_.SendText(text, kSendWaitMs);
}

bool HttpConnection::IsBodyComplete() const {
    // The count covers only an announced length above zero. An empty body and the last chunk are
    // reported through complete_ instead.
    return (response_.contentLength > 0 && response_.received == response_.contentLength) ||
           (complete_ && headComplete_);
}

bool HttpConnection::ReceiveResponse(int timeoutMs) {
    // Measured on the tick count, so a change of the wall clock neither shortens nor stretches the wait.
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        // Opened before the completeness check, so an empty body still replaces an older file.
        if (IsDownload() && headComplete_ && !downloadOpened_ && !OpenDownloadFile()) {
            Fail();
            return false;
        }
        if (IsBodyComplete())
            break;
        if (!transport_.IsConnected())
            return false;

        // Without a limit this is only the length of one wait; the loop simply starts another.
        int wait = 10000;
        if (timeoutMs >= 0) {
            const ULONGLONG elapsed = GetTickCount64() - start;
            // Tested before the subtraction, so the rest is positive and fits an int: 5000 with
            // 1200 elapsed leaves 3800. A timeout of 0 returns here before anything is read.
            if (elapsed >= static_cast<ULONGLONG>(timeoutMs))
                return false;
            wait = timeoutMs - static_cast<int>(elapsed);
        }
        // Buffered bytes are used up first: waiting while a whole line is already there could cost
        // the full timeout.
        if (!ProcessIncoming())
            transport_.Receive(wait);
    }
    // A body that ended by its count may not have set the flag, which IsComplete reports.
    complete_ = true;
    FinishDownloadFile();
    return true;
}

bool HttpConnection::ProcessIncoming() {
    // False means too few bytes or a failure. The caller need not tell them apart, since a failure
    // has closed the transport.
    if (!headComplete_) {
        StringA line;
        if (!transport_.ReadLine(line))
            return false;
        TakeHeadLine(line);
        return true;
    }
    if (IsDownload())
        return WriteDownloadBytes();
    return response_.chunked ? TakeChunkPiece() : TakeBodyLine();
}

void HttpConnection::TakeHeadLine(const StringA& line) {
    const StringW text(line);
    if (!statusLineRead_) {
        // The first line is taken as the status line whatever it says; nothing here checks it.
        statusLineRead_ = true;
        response_.firstLine = text;
        return;
    }
    if (text.length == 0) {
        EndOfHead();
        return;
    }
    const std::wstring_view view(text.CStr(), text.length);
    // "Content-Length: 42" is split at 14: the name is the first 14 characters, the value starts
    // at 16. A line without the separator is kept whole as a name with an empty value.
    const size_t separator = view.find(L": ");
    if (separator == std::wstring_view::npos) {
        response_.AddHeader(text, StringW());
        return;
    }
    response_.AddHeader(text.Mid(0, static_cast<unsigned>(separator)),
                        text.Mid(static_cast<unsigned>(separator + 2), text.length));
}

void HttpConnection::EndOfHead() {
    headComplete_ = true;
    if (response_.GetHeader(L"Transfer-Encoding") == L"chunked") {
        response_.chunked = true;
        // A chunked body begins with a size line, so TakeChunkPiece must start in that state.
        response_.expectChunkSize = true;
    }
    // Without this header contentLength stays -1, which keeps an unknown length apart from an
    // empty body. Zero completes the response here, because no body step would run to do it.
    const StringW& length = response_.GetHeader(L"Content-Length");
    if (length.length != 0) {
        response_.contentLength = static_cast<int32_t>(wcstol(length.CStr(), nullptr, 10));
        if (response_.contentLength == 0)
            complete_ = true;
    }
}

bool HttpConnection::TakeBodyLine() {
    HttpMessage& r = response_;
    StringA line;
    if (transport_.ReadLine(line)) {
        // The line comes without its line end, so CR LF is put back and counted: "abc" adds 5 to
        // received.
        r.body.Append(StringW(line)).Append(L"\r\n");
        r.received += static_cast<int32_t>(line.length) + 2;
    } else {
        // A last piece without a line end is taken once it is exactly what is still missing.
        StringA& buffer = transport_.Buffer();
        // With a length of 10, "abcde" and its CR LF make 7. A buffered "xyz" is then exactly the
        // missing 3 and is taken, while "xy" alone waits for more.
        if (buffer.length == 0 || r.contentLength <= 0 ||
            static_cast<int64_t>(r.contentLength) - r.received != static_cast<int64_t>(buffer.length))
            return false;
        r.body.Append(StringW(buffer));
        r.received += static_cast<int32_t>(buffer.length);
        buffer.Clear();
    }
    if (r.contentLength > 0 && r.received == r.contentLength)
        complete_ = true;
    return true;
}

bool HttpConnection::TakeChunkPiece() {
    HttpMessage& r = response_;
    // Two states alternate: a size line is read, then the data it announced. The size limit keeps
    // the cast to int32_t below from turning negative.
    if (r.expectChunkSize) {
        StringA line;
        if (!transport_.ReadLine(line))
            return false;
        const std::optional<uint32_t> size = ParseChunkSize(StringW(line));
        if (!size || *size > kMaxChunkSize) {
            Fail();
            return false;
        }
        if (*size == 0) {
            complete_ = true;  // trailers, if any, are not read
            return true;
        }
        r.chunkRemaining = static_cast<int32_t>(*size);
        r.expectChunkSize = false;
        return true;
    }
    // The data, the CR LF after it and one further byte.
    StringA& buffer = transport_.Buffer();
    // Summed in 64 bits. A chunk of 26 waits for 29 bytes and removes 28; the byte left over
    // already belongs to the next size line.
    if (static_cast<uint64_t>(buffer.length) < static_cast<uint64_t>(r.chunkRemaining) + 3)
        return false;
    r.body.Append(StringW(buffer.Mid(0, static_cast<unsigned>(r.chunkRemaining))));
    r.received += r.chunkRemaining;
    buffer.EraseFront(static_cast<unsigned>(r.chunkRemaining) + 2);
    r.chunkRemaining = 0;
    r.expectChunkSize = true;
    return true;
}

bool HttpConnection::WriteDownloadBytes() {
    HttpMessage& r = response_;
    StringA& buffer = transport_.Buffer();
    if (buffer.length == 0)
        return false;
    // Bytes beyond the announced length are not part of the file.
    uint32_t count = buffer.length;
    // With 100 announced and 90 received, a buffer of 15 gives 10 bytes to the file and the other
    // 5 stay in the buffer.
    if (r.contentLength > 0)
        count = std::min(count, static_cast<uint32_t>(r.contentLength - r.received));
    DWORD written = 0;
    if (!WriteFile(downloadFile_.Get(), buffer.CStr(), count, &written, nullptr) || written != count) {
        Fail();  // a file with a hole must not end up looking complete
        return false;
    }
    // The bytes leave the buffer only after all of them were written.
    buffer.EraseFront(count);
    r.received += static_cast<int32_t>(count);
    if (r.contentLength > 0) {
        // In doubles: received × 100 overflows 32 bits beyond 21 MB.
        progress_ = RoundToInt(r.received * 100.0 / r.contentLength);
        if (r.received == r.contentLength)
            complete_ = true;
    }
    return true;
}

bool HttpConnection::OpenDownloadFile() {
    // Set before the attempt, so ReceiveResponse tries to open the file only once.
    downloadOpened_ = true;
    // OPEN_ALWAYS leaves an existing file's contents and time alone, which the comparison below
    // needs.
    downloadFile_.Reset(CreateFileW(downloadPath.CStr(), GENERIC_ALL, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!downloadFile_)
        return false;

    BY_HANDLE_FILE_INFORMATION info;
    const StringW& modified = response_.GetHeader(L"Last-Modified");
    if (response_.contentLength >= 0 && modified.length != 0 &&
        GetFileInformationByHandle(downloadFile_.Get(), &info) &&
        info.nFileSizeLow == static_cast<DWORD>(response_.contentLength) &&
        ParseHttpDate(modified) == Time::FromFileTime(info.ftLastWriteTime)) {
        // Already current: the body is not read at all.
        downloadFile_.Reset();
        // With the handle closed, FinishDownloadFile has nothing to do and the file keeps its
        // time.
        complete_ = true;
        progress_ = 100;
        return true;
    }
    // Cuts the file to zero bytes, so the tail of a longer, older file cannot remain behind the
    // new one.
    return SetFilePointer(downloadFile_.Get(), 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
           SetEndOfFile(downloadFile_.Get());
}

void HttpConnection::FinishDownloadFile() {
    // There is no handle when the body went into memory or the file was already current.
    if (!downloadFile_)
        return;
    // The server's time is what the next download compares with; an unreadable one is not set.
    const Time modified = ParseHttpDate(response_.GetHeader(L"Last-Modified"));
    if (modified.microseconds != 0) {
        const FILETIME fileTime = ToFileTime(modified);
        // Done after the last write, which would otherwise move the time again. Creation and last
        // write are set; the access time is left alone.
        SetFileTime(downloadFile_.Get(), &fileTime, nullptr, &fileTime);
    }
    downloadFile_.Reset();
}

void HttpConnection::Fail() {
    transport_.Close();
}
