/*
 * Runs the uploader against a local web server that answers from a script, and judges it by the
 * requests that arrive: their bytes, number and order. The uploader sends from its own thread, so
 * a test queues batches and then waits for the server's counts to rise or to stay put. Replies are
 * scripted before the uploader is created, and a request beyond the script gets an answer that the
 * uploader takes as done. Most tests use short real retry delays; those about the ten-second delay
 * move a clock by hand.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "WebServerFixture.h"
#include "services/FeedbackUploader.h"
#include "support/Events.h"

namespace {

using Reply = WebServer::Reply;
using std::chrono::steady_clock;

// The length is passed along because the batches hold NULs: a conversion that stopped at the first
// one would keep only the tag of a UsageBatch.
StringA UploadBytes(const std::string& text) {
    StringA bytes;
    bytes.Assign(text.data(), static_cast<unsigned>(text.size()));
    return bytes;
}

// 100 bytes with everything a text-minded sender could spoil: NULs, line ends, boundary dashes.
std::string UsageBatch(char tag) {
    std::string batch;
    // Each round adds 7 bytes, so 15 rounds give 105, which are then cut to 100. The last byte of
    // a round runs from 0x80 to 0x8E, outside ASCII.
    for (int i = 0; batch.size() < 100; ++i)
        batch += std::string{tag, '\0', '\r', '\n', '-', '-', static_cast<char>(0x80 + i % 100)};
    batch.resize(100);
    return batch;
}

long long MillisecondsSince(steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - start).count();
}

// The uploader's clock in the tests that step time: it moves only when the test moves it.
class SteppedClock {
public:
    // Static, so that its address fits the uploader's clock option.
    static Time Now() { return Time(now_.load()); }
    // Time counts microseconds: 3000 ms become 3,000,000.
    static void Advance(int milliseconds) { now_ += static_cast<uint64_t>(milliseconds) * 1000; }

private:
    // Atomic because the uploader's thread reads it while the test moves it. It is shared by the
    // tests and not set back, so they rely on differences only.
    static inline std::atomic<uint64_t> now_{Time::Now().microseconds};
};

// Long enough for the worker to look at the stepped clock again.
constexpr DWORD kPollMs = FeedbackUploader::kRetryPollMs + 200;

// Each uploader is local to its test and so is stopped before the fixture's server goes.
class FeedbackUpload : public WebServerFixture {
protected:
    // The real retry delay of ten seconds, on the stepped clock.
    FeedbackUploader::Options SteppedOptions() const {
        FeedbackUploader::Options options = Options(10000);
        options.clock = &SteppedClock::Now;
        return options;
    }

    // The reply timeout of one second keeps the cases where the server stalls short.
    FeedbackUploader::Options Options(int retryDelayMs) const {
        FeedbackUploader::Options options;
        options.host = Host();
        options.port = server.Port();
        options.retryDelayMs = retryDelayMs;
        options.replyTimeoutMs = 1000;
        return options;
    }

    void Enqueue(FeedbackUploader& uploader, const std::string& batch) {
        uploader.Enqueue(L"upload.php", L"usage", UploadBytes(batch), L"none-1700000000");
    }

    // The request count stays at count for a while.
    bool StaysAt(size_t count, DWORD milliseconds) {
        // Both halves are needed: the wait rules out one request more, the count rules out one
        // fewer. Success takes the whole time given.
        return !server.WaitForRequests(count + 1, milliseconds) && server.Requests().size() == count;
    }

    // The batch each request carried, in the order they arrived.
    std::vector<std::string> Batches() {
        std::vector<std::string> batches;
        for (const WebServer::Request& request : server.Requests()) {
            WebServer::Upload upload;
            // The placeholder keeps index i on request i even when a request holds no upload.
            batches.push_back(ParseUpload(request, upload) ? upload.data : "(no upload)");
        }
        return batches;
    }
};

TEST(MultipartFrame, BoundaryAndFrameForAKnownTime) {
    const StringA boundary = MultipartBoundary(1700000000);
    EXPECT_STREQ(boundary.CStr(), "---------------------------1700000000");
    const MultipartFrame frame = MakeMultipartFrame(boundary, L"none-1700000000");
    EXPECT_STREQ(frame.opening.CStr(),
                 "-----------------------------1700000000\r\n"
                 "Content-Disposition: form-data; name=\"upload[]\"; filename=\"none-1700000000\"\r\n"
                 "Content-Type: application/octet-stream\r\n"
                 "\r\n");
    // The leading line break belongs to the delimiter and not to the data, so the batch's own last
    // bytes stay exact. The two dashes after the boundary end the whole body.
    EXPECT_STREQ(frame.closing.CStr(), "\r\n-----------------------------1700000000--\r\n\r\n");
}

TEST_F(FeedbackUpload, BatchGoesOutAsOneMultipartPost) {
    const std::string batch = UsageBatch('a');
    // The boundary carries the time of sending, which the test can only bracket; both ends count,
    // as all may fall in the same second.
    const long long before = _time64(nullptr);
    FeedbackUploader uploader(Options(100));
    Enqueue(uploader, batch);
    ASSERT_TRUE(server.WaitForRequests(1, test_events::kWait));
    const long long after = _time64(nullptr);

    const WebServer::Request request = server.Requests()[0];
    std::smatch match;
    // The whole head must match, so an added or moved header fails. Group 1 is the length, group 2
    // the boundary and group 3 the time inside it.
    const std::regex headForm(
        "POST /upload\\.php\\?key=usage HTTP/1\\.1\r\n"
        "Host: 127\\.0\\.0\\.1\r\n"
        "Accept: text/html\r\n"
        "Content-Length: ([0-9]+)\r\n"
        "Content-Type: multipart/form-data; boundary=(-{27}([0-9]+))\r\n"
        "\r\n");
    ASSERT_TRUE(std::regex_match(request.head, match, headForm)) << request.head;
    const std::string boundary = match[2];
    EXPECT_GE(std::stoll(match[3]), before);
    EXPECT_LE(std::stoll(match[3]), after);
    const std::string body = "--" + boundary +
                             "\r\n"
                             "Content-Disposition: form-data; name=\"upload[]\"; filename=\"none-1700000000\"\r\n"
                             "Content-Type: application/octet-stream\r\n"
                             "\r\n" +
                             batch + "\r\n--" + boundary + "--\r\n\r\n";
    // The length covers the framing too: with a ten-digit time, 160 bytes of opening, 100 of batch
    // and 47 of closing make 307.
    EXPECT_EQ(std::stoul(match[1]), body.size());
    EXPECT_TRUE(request.body == body);

    ASSERT_EQ(server.Uploads().size(), 1u);
    EXPECT_EQ(server.Uploads()[0].key, "usage");
    EXPECT_EQ(server.Uploads()[0].fileName, "none-1700000000");
    EXPECT_TRUE(server.Uploads()[0].data == batch);
    // Done is done: no further attempt.
    EXPECT_TRUE(StaysAt(1, 500));
}

TEST_F(FeedbackUpload, BatchLargerThanTheSocketBuffersArrivesWhole) {
    std::string batch(8u << 20, '\0');
    // The pattern repeats every 768 bytes, which divides no power of two, so a lost or swapped
    // block of 4096 bytes, say, shows up as a difference.
    for (size_t i = 0; i < batch.size(); ++i)
        batch[i] = static_cast<char>(i * 7 / 3);
    FeedbackUploader uploader(Options(100));
    Enqueue(uploader, batch);
    ASSERT_TRUE(server.WaitForRequests(1, test_events::kWait));
    ASSERT_EQ(server.Uploads().size(), 1u);
    EXPECT_TRUE(server.Uploads()[0].data == batch);
    EXPECT_TRUE(StaysAt(1, 500));
}

TEST_F(FeedbackUpload, AnythingButDoneIsRetried) {
    struct Case {
        const char* name;
        Reply reply;
    };
    // Four bytes are promised and two come. Closing the connection then makes this a cut answer
    // rather than another case of the timeout.
    Reply cutShort = Reply::Raw({"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndo"});
    cutShort.closeAfterAnswer = true;
    const Case cases[] = {
        {"done and a line end", Reply::Text("HTTP/1.1 200 OK", "done\r\n")},
        {"other case", Reply::Text("HTTP/1.1 200 OK", "Done")},
        {"error page", Reply::Text("HTTP/1.1 500 Internal Server Error", "error")},
        {"answer cut short", cutShort},
        {"closed without an answer", Reply::Close()},
        {"no answer in time", Reply::Stall()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server keeps its requests from case to case, so the counts are relative: the first
        // case waits for 2 requests, the second for 4.
        const size_t before = server.Requests().size();
        server.Script(c.reply);
        FeedbackUploader uploader(Options(100));
        Enqueue(uploader, UsageBatch('a'));
        ASSERT_TRUE(server.WaitForRequests(before + 2, test_events::kWait));
        EXPECT_TRUE(StaysAt(before + 2, 300));
        const std::vector<std::string> batches = Batches();
        EXPECT_TRUE(batches[before] == UsageBatch('a'));
        EXPECT_TRUE(batches[before + 1] == UsageBatch('a'));
    }
    // Twelve requests arrived, two for each case, but only the accepted retry of each counts as an
    // upload.
    EXPECT_EQ(server.Uploads().size(), std::size(cases));
}

TEST_F(FeedbackUpload, TenthFailureDropsTheRequest) {
    // Ten failures cover the first attempt and nine retries. An eleventh attempt would be
    // accepted, but it would still show in the request count.
    for (int i = 0; i < 10; ++i)
        server.Script(Reply::Text("HTTP/1.1 500 Internal Server Error", "error"));
    FeedbackUploader uploader(Options(50));
    Enqueue(uploader, UsageBatch('a'));
    ASSERT_TRUE(server.WaitForRequests(10, test_events::kWait));
    EXPECT_TRUE(StaysAt(10, 500));

    // The server works again, but only a new request reaches it.
    Enqueue(uploader, UsageBatch('b'));
    ASSERT_TRUE(server.WaitForRequests(11, test_events::kWait));
    EXPECT_TRUE(StaysAt(11, 500));
    const std::vector<std::string> batches = Batches();
    for (size_t i = 0; i < 10; ++i)
        EXPECT_TRUE(batches[i] == UsageBatch('a')) << i;
    EXPECT_TRUE(batches[10] == UsageBatch('b'));
}

TEST_F(FeedbackUpload, OtherRequestsGoFirstWhileAFailedOneWaitsTenSecondsFromItsFailure) {
    // The failed attempt takes three seconds by the uploader's clock: its answer is held back
    // while the test moves the clock on.
    server.Script(Reply::Raw({"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\n\r\n", "error"}, 600));
    FeedbackUploader uploader(SteppedOptions());
    Enqueue(uploader, UsageBatch('a'));
    Enqueue(uploader, UsageBatch('b'));
    ASSERT_TRUE(server.WaitForRequests(1, test_events::kWait));
    // This must come after the server has the request and before its answer ends, or the failure
    // would not be stamped three seconds later.
    SteppedClock::Advance(3000);
    ASSERT_TRUE(server.WaitForRequests(2, test_events::kWait));

    // With the first attempt at 0, the failure falls at 3000 and the retry is due at 13000. The
    // clock now shows 12999; a delay counted from the start of the attempt would have ended at
    // 10000 and sent a third request here.
    SteppedClock::Advance(9999);
    EXPECT_TRUE(StaysAt(2, kPollMs));
    SteppedClock::Advance(1);
    ASSERT_TRUE(server.WaitForRequests(3, test_events::kWait));
    EXPECT_TRUE(Batches() == (std::vector<std::string>{UsageBatch('a'), UsageBatch('b'), UsageBatch('a')}));
}

// While the server cannot take them, uploads wait in a bounded queue: a new one pushes out the one
// queued first, even when failed retries have moved it behind later ones.
TEST_F(FeedbackUpload, AFullQueueDropsTheUploadQueuedFirst) {
    server.Script(Reply::Close());
    server.Script(Reply::Close());
    FeedbackUploader::Options options = SteppedOptions();
    // The first two batches fill the queue, so the third has to push one out.
    options.maxQueued = 2;
    FeedbackUploader uploader(options);
    Enqueue(uploader, UsageBatch('a'));
    Enqueue(uploader, UsageBatch('b'));
    ASSERT_TRUE(server.WaitForRequests(2, test_events::kWait));
    EXPECT_TRUE(StaysAt(2, kPollMs));  // both failed and wait, taking turns at the front

    Enqueue(uploader, UsageBatch('c'));  // the queue is full: a goes
    // The new upload goes out at once, since the one still waiting is not due while the clock
    // stands.
    ASSERT_TRUE(server.WaitForRequests(3, test_events::kWait));
    // Makes b due. Had a stayed in the queue, a fifth request would follow.
    SteppedClock::Advance(10000);
    ASSERT_TRUE(server.WaitForRequests(4, test_events::kWait));
    EXPECT_TRUE(StaysAt(4, kPollMs));
    EXPECT_TRUE(Batches() ==
                (std::vector<std::string>{UsageBatch('a'), UsageBatch('b'), UsageBatch('c'), UsageBatch('b')}));
}

TEST_F(FeedbackUpload, UnreachableServerIsTriedAgain) {
    const uint16_t port = UnusedPort();
    FeedbackUploader::Options options = Options(100);
    options.port = port;
    FeedbackUploader uploader(options);
    Enqueue(uploader, UsageBatch('a'));
    // With 100 ms between attempts this leaves room for about four at most, fewer than the ten
    // failures that drop a request.
    Sleep(300);  // a few refused attempts

    WebServer lateServer;
    ASSERT_TRUE(lateServer.Start(port));
    ASSERT_TRUE(lateServer.WaitForRequests(1, test_events::kWait));
    ASSERT_EQ(lateServer.Uploads().size(), 1u);
    EXPECT_TRUE(lateServer.Uploads()[0].data == UsageBatch('a'));
}

TEST_F(FeedbackUpload, StuckServerDoesNotHoldUpStopping) {
    struct Case {
        const char* name;
        Reply reply;
        size_t batchBytes;
    };
    const Case cases[] = {
        {"request read, never answered", Reply::Stall(), 100},
        // More than the socket buffers between the two ends hold, so the sender is kept waiting.
        {"nothing read", Reply::StallUnread(), 32u << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Connections are counted instead of requests, because in the second case the server never
        // reads a request.
        const size_t connections = server.ConnectionCount();
        server.Script(c.reply);
        FeedbackUploader::Options options = Options(100);
        options.replyTimeoutMs = 30000;  // far beyond what the test allows for stopping
        auto uploader = std::make_unique<FeedbackUploader>(options);
        Enqueue(*uploader, std::string(c.batchBytes, 'x'));
        ASSERT_TRUE(server.WaitForConnections(connections + 1, test_events::kWait));
        Sleep(500);  // well into the exchange

        const auto start = steady_clock::now();
        // Only the destructor is timed. One that sat out the 30-second reply timeout would far
        // exceed the two seconds allowed.
        uploader.reset();
        EXPECT_LT(MillisecondsSince(start), 2000);
    }
}

}  // namespace
