/*
 * Runs HttpConnection and its SocketTransport against a scripted local web server and checks the
 * bytes sent, how the end of a body is found and how failures end. Tests that exchange data script
 * the reply first, then build a connection to the server's port, send, and receive. Upper time
 * limits show that the client stopped by itself instead of waiting out its limit; lower ones show
 * that a limit really ran out rather than an error ending the call early. The last tests do
 * without the server: a listener with a full queue tests the connect limit, and direct calls test
 * address lookup, line splitting and date parsing.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "WebServerFixture.h"
#include "core/UniqueHandle.h"
#include "services/HttpConnection.h"
#include "support/Events.h"

namespace {

using Reply = WebServer::Reply;
using std::chrono::steady_clock;

// Whole milliseconds, rounded down, from a clock that does not follow changes of the system time.
// The lower limits in the tests lie 10 ms under the nominal wait, which leaves room for rounding
// and timer steps.
long long HttpClientMillisecondsSince(steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - start).count();
}

// A listener whose queue of waiting connections is full: a further connect gets no answer at all.
class FullListener {
public:
    FullListener() {
        WSADATA data;
        // Sockets can be created only after this call. Each successful start needs its own
        // WSACleanup, hence the flag for the destructor.
        started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
        listener_.Reset(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        // The port stays 0, so bind lets the system pick a free one.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = sizeof address;
        bind(listener_.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
        listen(listener_.Get(), 1);
        // Writes the port actually chosen back into the address, which the fillers below then
        // connect to.
        getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        for (UniqueSocket& filler : fillers_) {
            filler.Reset(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
            // A blocking connect would hang in this constructor as soon as the queue is full; a
            // non-blocking one returns at once and goes on in the background.
            u_long nonBlocking = 1;
            ioctlsocket(filler.Get(), FIONBIO, &nonBlocking);
            connect(filler.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
        }
        // Gives the background connects time to take up the queue before a test tries its own.
        Sleep(200);
    }
    // The sockets are closed here by hand because members are destroyed only after this body, and
    // by then WSACleanup may have ended Windows Sockets.
    ~FullListener() {
        for (UniqueSocket& filler : fillers_)
            filler.Reset();
        listener_.Reset();
        if (started_)
            WSACleanup();
    }
    uint16_t Port() const { return port_; }

private:
    bool started_ = false;
    UniqueSocket listener_;
    // More than the backlog of 1, so that the queue is full even if the system holds somewhat more
    // than asked.
    UniqueSocket fillers_[4];
    uint16_t port_ = 0;
};

class HttpClient : public WebServerFixture {
protected:
    // A GET of /page answered with the scripted reply.
    bool Fetch(HttpConnection& connection, int timeoutMs) {
        connection.url = L"/page";
        // Nothing is received when sending failed, so false can come from either step.
        return connection.SendRequest() && connection.ReceiveResponse(timeoutMs);
    }
};

TEST_F(HttpClient, RequestHeadNamesHostThenTheHeadersSortedByName) {
    server.Script(Reply::Text("HTTP/1.1 200 OK", "ok"));
    HttpConnection connection(Host(), server.Port());
    connection.method = L"POST";
    connection.url = L"/form.php?a=1&b=2";
    // A reference into the connection: headers and body added here are what SendRequest writes.
    HttpMessage& request = connection.Request();
    request.AddHeader(L"Content-Type", L"text/plain");
    request.AddHeader(L"Accept", L"text/html");
    request.AddHeader(L"Content-Length", L"4");
    request.AddHeader(L"Accept", L"*/*");  // a name already present keeps its value
    request.body = L"ping";

    ASSERT_TRUE(connection.SendRequest());
    ASSERT_TRUE(connection.ReceiveResponse(test_events::kWait));
    // The server records requests on its own side, so element 0 may be read only after this wait.
    ASSERT_TRUE(server.WaitForRequests(1, test_events::kWait));
    const WebServer::Request received = server.Requests()[0];
    // Comparing the whole head also catches any extra header. Accept was added after Content-Type
    // but comes before it, and it carries its first value, not the later one.
    EXPECT_EQ(received.head,
              "POST /form.php?a=1&b=2 HTTP/1.1\r\n"
              "Host: 127.0.0.1\r\n"
              "Accept: text/html\r\n"
              "Content-Length: 4\r\n"
              "Content-Type: text/plain\r\n"
              "\r\n");
    EXPECT_EQ(received.body, "ping");
    EXPECT_EQ(connection.Response().body, L"ok");
}

TEST_F(HttpClient, BodiesAreReadByLengthOrInChunks) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;  // sent with a pause between them
        const wchar_t* body;
        // Counts body bytes without chunk sizes and chunk line ends: "4", "done", "0" gives 4.
        int32_t received;
    };
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
    // The pieces cut where a reader could slip: inside a header name, between CR and LF, and
    // inside a chunk size. "hello", CR LF and "world!" make 5 + 2 + 6 = 13 bytes. Chunk sizes are
    // hexadecimal: "a" and "B" are 10 + 11 = 21, and "1" followed by "0" in the next piece is 16,
    // not 1.
    const Case cases[] = {
        {"length, no line end", {ok + "Content-Length: 4\r\n\r\ndone"}, L"done", 4},
        {"length, lines", {ok + "Content-Length: 6\r\n\r\na\r\nb\r\n"}, L"a\r\nb\r\n", 6},
        {"length, in pieces",
         {ok + "Content-Le", "ngth: 13\r\n\r\nhel", "lo\r", "\nworld", "!"},
         L"hello\r\nworld!",
         13},
        {"length zero", {ok + "Content-Length: 0\r\n\r\n"}, L"", 0},
        {"error page", {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\n\r\nerror"}, L"error", 5},
        {"chunked", {chunked + "4\r\ndone\r\n0\r\n\r\n"}, L"done", 4},
        {"chunked, both cases of hex digits",
         {chunked + "a\r\n0123456789\r\nB\r\nabcdefghijk\r\n0\r\n\r\n"},
         L"0123456789abcdefghijk",
         21},
        {"chunked, extensions and blanks",
         {chunked + "4;name=value\r\ndone\r\n2 ;x\r\n!!\r\n0;last\r\n\r\n"},
         L"done!!",
         6},
        {"chunked, data with line ends", {chunked + "6\r\na\r\nb\r\n\r\n0\r\n\r\n"}, L"a\r\nb\r\n", 6},
        {"chunked, in pieces",
         {chunked + "1", "0\r\n01234567", "89abcdef", "\r", "\n0\r\n", "\r\n"},
         L"0123456789abcdef",
         16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pause makes it likely that each piece reaches the client in a receive of its own.
        server.Script(Reply::Raw(c.pieces, 30));
        HttpConnection connection(Host(), server.Port());
        // The server keeps the connection open: the end of the body alone must end the read.
        const auto start = steady_clock::now();
        ASSERT_TRUE(Fetch(connection, test_events::kWait));
        EXPECT_LT(HttpClientMillisecondsSince(start), 3000);
        EXPECT_TRUE(connection.IsComplete());
        EXPECT_EQ(connection.Response().body, c.body);
        EXPECT_EQ(connection.Response().received, c.received);
    }
}

TEST_F(HttpClient, HeadLinesAreTakenAsTheyStand) {
    server.Script(
        Reply::Raw({"HTTP/1.1 200 OK\r\n"
                    "X-Padded: value \r\n"
                    "X-NoBlank:value\r\n"
                    "X-Twice: first\r\n"
                    "X-Twice: second\r\n"
                    "X-Colons: a: b\r\n"
                    "Content-Length: 2\r\n"
                    "\r\n"
                    "ok"}));
    HttpConnection connection(Host(), server.Port());
    ASSERT_TRUE(Fetch(connection, test_events::kWait));
    const HttpMessage& response = connection.Response();
    EXPECT_EQ(response.firstLine, L"HTTP/1.1 200 OK");
    // Only the two characters ": " are taken away; the blank before the line end belongs to the
    // value.
    EXPECT_EQ(response.GetHeader(L"X-Padded"), L"value ");
    // A repeated header keeps its first value, the same rule as for AddHeader on a request.
    EXPECT_EQ(response.GetHeader(L"X-Twice"), L"first");
    // The split is at the first ": "; later ones stay in the value.
    EXPECT_EQ(response.GetHeader(L"X-Colons"), L"a: b");
    // Without ": " the whole line is the name.
    EXPECT_TRUE(response.headers.contains(L"X-NoBlank:value"));
    // GetHeader gives an empty text both for a header without a value and for one that is absent,
    // so only the look into headers above tells them apart.
    EXPECT_EQ(response.GetHeader(L"X-NoBlank:value"), L"");
    EXPECT_EQ(response.GetHeader(L"X-Missing"), L"");
    EXPECT_EQ(response.contentLength, 2);
}

TEST_F(HttpClient, ResponsesThatNeverCompleteRunIntoTheTimeLimit) {
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::vector<std::string> replies = {
        ok + "content-length: 4\r\n\r\ndone",    // header names are matched exactly
        ok + "Content-Length: 10\r\n\r\nshort",  // fewer bytes than announced
        ok + "Content-Length: 4\r\n",            // no end of the head
    };
    for (const std::string& reply : replies) {
        SCOPED_TRACE(reply);
        server.Script(Reply::Raw({reply}));
        HttpConnection connection(Host(), server.Port());
        const auto start = steady_clock::now();
        EXPECT_FALSE(Fetch(connection, 300));
        // Together with the failure this shows that the client waited for more data; a reply
        // rejected as malformed would have returned sooner.
        EXPECT_GE(HttpClientMillisecondsSince(start), 290);
        EXPECT_LT(HttpClientMillisecondsSince(start), 3000);
        EXPECT_FALSE(connection.IsComplete());
    }
}

TEST_F(HttpClient, MalformedChunkSizesEndTheExchangeAtOnce) {
    // No hex digit at all, a digit followed by something else, an empty line, a sign, a value too
    // large and a prefix. 100000000 is 2^32: cut to 32 bits it would become 0 and pass for the
    // last chunk.
    const char* const sizeLines[] = {"zz", "4x", "", "-4", "100000000", "0x4"};
    for (const char* sizeLine : sizeLines) {
        SCOPED_TRACE(sizeLine);
        server.Script(Reply::Raw({std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n") + sizeLine +
                                  "\r\ndone\r\n0\r\n\r\n"}));
        HttpConnection connection(Host(), server.Port());
        const auto start = steady_clock::now();
        EXPECT_FALSE(Fetch(connection, test_events::kWait));
        EXPECT_LT(HttpClientMillisecondsSince(start), 3000);
        // Without a valid size the next chunk cannot be found in the stream, so the connection is
        // of no further use.
        EXPECT_FALSE(connection.Transport().IsConnected());
    }
}

TEST_F(HttpClient, PeerClosingBeforeTheEndFailsAtOnce) {
    Reply closing = Reply::Raw({"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly a part"});
    // The server hangs up after 11 of the 100 announced bytes, and that alone must end the wait.
    closing.closeAfterAnswer = true;
    server.Script(closing);

    HttpConnection connection(Host(), server.Port());
    const auto start = steady_clock::now();
    EXPECT_FALSE(Fetch(connection, test_events::kWait));
    EXPECT_LT(HttpClientMillisecondsSince(start), 3000);
    EXPECT_FALSE(connection.Transport().IsConnected());
    EXPECT_EQ(connection.Response().received, 0);  // "only a part" has no line end and is not the rest
}

TEST_F(HttpClient, ConnectFailuresAreReportedBySendRequest) {
    struct Case {
        const wchar_t* host;
        uint16_t port;
    };
    // A port where nobody listens, a name under the reserved domain that never resolves, and no
    // host at all.
    const Case cases[] = {
        {L"127.0.0.1", UnusedPort()},
        {L"no-such-host.invalid", server.Port()},
        {L"", server.Port()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.host));
        HttpConnection connection(c.host, c.port);
        const auto start = steady_clock::now();
        EXPECT_FALSE(connection.SendRequest());
        // A wide limit, since name lookup and a refused connect can take seconds on Windows.
        EXPECT_LT(HttpClientMillisecondsSince(start), 10000);
        EXPECT_FALSE(connection.Transport().IsConnected());
        // Receiving after a failed send must report failure too, not wait for a reply.
        EXPECT_FALSE(connection.ReceiveResponse(100));
    }
}

TEST(HttpConnect, GivesUpAfterItsTimeLimit) {
    FullListener full;
    HttpConnection connection(L"127.0.0.1", full.Port());
    // Must be set before SendRequest, because that call makes the connection.
    connection.Transport().SetConnectTimeout(500);
    const auto start = steady_clock::now();
    EXPECT_FALSE(connection.SendRequest());
    EXPECT_GE(HttpClientMillisecondsSince(start), 490);
    EXPECT_LT(HttpClientMillisecondsSince(start), 5000);
}

TEST_F(HttpClient, AbortEventEndsAWaitWithoutTimeLimit) {
    server.Script(Reply::Stall());
    // Declared before the connection, so the event is destroyed after the transport that was given
    // its handle.
    UniqueEvent abort = test_events::NewEvent();
    HttpConnection connection(Host(), server.Port());
    connection.Transport().SetAbortEvent(abort.Get());
    connection.url = L"/page";
    ASSERT_TRUE(connection.SendRequest());

    std::thread aborter([&] {
        // The delay lets the main thread get into its wait first, so that the event has to
        // interrupt it.
        Sleep(200);
        SetEvent(abort.Get());
    });
    const auto start = steady_clock::now();
    EXPECT_FALSE(connection.ReceiveResponse(-1));
    // The thread must be joined on every path: an ASSERT failing between its start and this line
    // would return and destroy a joinable thread, which terminates the program.
    aborter.join();
    EXPECT_LT(HttpClientMillisecondsSince(start), 3000);
    EXPECT_FALSE(connection.Transport().IsConnected());
}

TEST_F(HttpClient, SendGivesUpWhenTheServerReadsNothing) {
    server.Script(Reply::StallUnread());
    HttpConnection connection(Host(), server.Port());
    connection.url = L"/page";
    // The short request head fits into the socket buffers, so sending it succeeds although nobody
    // reads.
    ASSERT_TRUE(connection.SendRequest());
    // More than any socket buffers between the two ends hold.
    StringA payload;
    ASSERT_TRUE(payload.Reserve(32u << 20));
    // Sets the length to 32 MB without filling the buffer; the content does not matter because
    // nobody looks at it.
    payload.SetLength(32u << 20);
    const auto start = steady_clock::now();
    EXPECT_FALSE(connection.Transport().Send(payload.CStr(), payload.length, 300));
    EXPECT_LT(HttpClientMillisecondsSince(start), 20000);
}

TEST(SocketTransport, ResolvesIPv4Addresses) {
    SocketTransport transport(L"127.0.0.1");  // starts Windows Sockets
    sockaddr_in address{};
    ASSERT_TRUE(SocketTransport::ResolveIPv4(L"127.0.0.1", address));
    EXPECT_EQ(address.sin_family, AF_INET);
    EXPECT_EQ(ntohl(address.sin_addr.s_addr), 0x7F000001u);
    ASSERT_TRUE(SocketTransport::ResolveIPv4(L"localhost", address));
    // The shift leaves the first byte of the address. Any 127.x.x.x address is loopback, so the
    // test does not insist on 127.0.0.1.
    EXPECT_EQ(ntohl(address.sin_addr.s_addr) >> 24, 127u);
    EXPECT_FALSE(SocketTransport::ResolveIPv4(L"", address));
    EXPECT_FALSE(SocketTransport::ResolveIPv4(L"no-such-host.invalid", address));
}

TEST(SocketTransport, ReadLineTakesOnlyCompleteLines) {
    SocketTransport transport(L"127.0.0.1");
    // No connection is made: the 16 bytes are put where received data would wait. They hold "one",
    // an empty line and a rest without a line end.
    transport.Buffer().Assign("one\r\n\r\ntwo\rthree", 16);
    StringA line;
    ASSERT_TRUE(transport.ReadLine(line));
    EXPECT_STREQ(line.CStr(), "one");
    ASSERT_TRUE(transport.ReadLine(line));
    // An empty line counts as a line, which keeps the blank line after a head distinct from a line
    // still incomplete.
    EXPECT_EQ(line.length, 0u);
    EXPECT_FALSE(transport.ReadLine(line));
    // A lone CR ends no line, and a failed ReadLine leaves the rest in the buffer for the bytes
    // still to come.
    EXPECT_STREQ(transport.Buffer().CStr(), "two\rthree");
}

TEST(HttpDate, LastModifiedValuesAreReadAsUtc) {
    struct Case {
        const wchar_t* text;
        SYSTEMTIME expected;  // all zero: no valid time
    };
    // The third number is the weekday, left at 0 because the conversion from SYSTEMTIME ignores
    // it. 31 Feb is well formed but no real day, and the form with dashes and a two-digit year is
    // not accepted.
    const Case cases[] = {
        {L"Wed, 21 Oct 2015 07:28:00 GMT", {2015, 10, 0, 21, 7, 28, 0, 0}},
        {L"Sun, 06 Nov 1994 08:49:37 GMT", {1994, 11, 0, 6, 8, 49, 37, 0}},
        // The weekday and the zone are not looked at.
        {L"Xyz, 01 Jan 2020 00:00:01 CET", {2020, 1, 0, 1, 0, 0, 1, 0}},
        {L"Mon, 29 Feb 2016 23:59:59 GMTGMTGMTGMTGMTGMTGMTGMTGMTGMTGMTGMTGMTGMT", {2016, 2, 0, 29, 23, 59, 59, 0}},
        {L"Wed, 21 oct 2015 07:28:00 GMT", {}},  // month names match exactly
        {L"Wed, 31 Feb 2015 07:28:00 GMT", {}},
        {L"Wednesday, 21-Oct-15 07:28:00 GMT", {}},
        {L"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        // A year of 0 marks the invalid cases, for which the parser must return the same value as
        // a default Time.
        const Time expected = c.expected.wYear ? Time::FromSystemTime(c.expected) : Time();
        EXPECT_EQ(ParseHttpDate(c.text).microseconds, expected.microseconds);
    }
}

}  // namespace
