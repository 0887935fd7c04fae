#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/Callback.h"
#include "core/WorkerThread.h"
#include "PipeTestSupport.h"
#include "core/PipeSecurity.h"
#include "services/PipeChannel.h"
#include "support/PipeAccess.h"
#include "support/Events.h"

namespace {

using test_events::kQuiet;
using test_events::kWait;

std::string InputOf(const PipeChannel& channel) {
    return std::string(channel.Input().CStr(), channel.Input().length);
}

// Reads until a message is there; false when none came within the time.
bool ReadUntilMessage(PipeChannel& channel, DWORD milliseconds = kWait) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    while (GetTickCount64() < deadline) {
        if (channel.Read())
            return true;
    }
    return false;
}

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

// A server channel under test and the name its clients open.
class PipeChannelServer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.CreateServer()); }

    StringW name = TestPipeName();
    PipeChannel server{name};
};

TEST_F(PipeChannelServer, ReadWaitsForAClientThenDeliversItsMessage) {
    EXPECT_FALSE(server.Connect());  // nobody there: no waiting either
    EXPECT_FALSE(server.Read());
    EXPECT_FALSE(server.IsConnected());

    RawPipeClient client(name);
    ASSERT_TRUE(client.IsOpen());
    ASSERT_TRUE(client.Write(Bytes({0x07, 0x0A, 0x00, 0x56})));
    ASSERT_TRUE(ReadUntilMessage(server));
    EXPECT_TRUE(server.IsConnected());
    EXPECT_EQ(InputOf(server), Bytes({0x07, 0x0A, 0x00, 0x56}));
}

TEST_F(PipeChannelServer, EachReadDeliversOneWholeMessage) {
    RawPipeClient client(name);
    ASSERT_TRUE(client.Write("abc"));
    ASSERT_TRUE(client.Write("de"));

    ASSERT_TRUE(ReadUntilMessage(server));
    EXPECT_EQ(server.TakeByte(), 'a');
    EXPECT_TRUE(server.Read());  // unread bytes of the first message come first
    EXPECT_EQ(InputOf(server), "bc");
    server.TakeByte();
    server.TakeByte();
    ASSERT_TRUE(server.Read());
    EXPECT_EQ(InputOf(server), "de");
}

TEST_F(PipeChannelServer, TakesBytesAndNumbersFromTheFrontOfTheMessage) {
    enum Take { kByte, kUInt32 };
    struct Step {
        Take take;
        uint32_t expected;
    };
    struct Case {
        std::string message;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {Bytes({0x78, 0x56, 0x34, 0x12}), {{kUInt32, 0x12345678}, {kByte, 0}}},
        {Bytes({0x07, 0x0A, 0x78, 0x56, 0x34, 0x12}), {{kByte, 7}, {kByte, 0x0A}, {kUInt32, 0x12345678}}},
        // A number cut short by the end of the message: the missing bytes count as zero.
        {Bytes({0x0C, 0x34, 0x12}), {{kByte, 0x0C}, {kUInt32, 0x1234}, {kUInt32, 0}}},
        {Bytes({0xFF, 0x00}), {{kByte, 0xFF}, {kByte, 0}, {kByte, 0}}},
    };
    EXPECT_EQ(server.TakeByte(), 0);  // nothing received yet
    RawPipeClient client(name);
    for (const Case& c : cases) {
        ASSERT_TRUE(client.Write(c.message));
        ASSERT_TRUE(ReadUntilMessage(server));
        for (const Step& step : c.steps)
            EXPECT_EQ(step.take == kByte ? server.TakeByte() : server.TakeUInt32(), step.expected);
        EXPECT_EQ(server.Input().length, 0u);
    }
}

TEST_F(PipeChannelServer, WritesTheOutputBufferAsOneMessage) {
    RawPipeClient client(name);
    ASSERT_TRUE(client.Write("?"));
    ASSERT_TRUE(ReadUntilMessage(server));

    server.ClearOutput();
    server.AppendByte(0x0B);
    server.AppendUInt32(0x12345678);
    server.AppendByte(0);
    ASSERT_TRUE(server.Write());
    EXPECT_EQ(client.ReadMessage(), Bytes({0x0B, 0x78, 0x56, 0x34, 0x12, 0x00}));
    ASSERT_TRUE(server.Write());  // a write keeps the buffer
    EXPECT_EQ(client.ReadMessage(), Bytes({0x0B, 0x78, 0x56, 0x34, 0x12, 0x00}));
    server.ClearOutput();
    server.AppendByte(0x11);
    ASSERT_TRUE(server.Write());
    EXPECT_EQ(client.ReadMessage(), Bytes({0x11}));
}

TEST_F(PipeChannelServer, MessageLongerThanTheBufferIsDroppedWhole) {
    const uint32_t longest = server.MaxMessageBytes();
    ASSERT_EQ(longest, PipeChannel::kBufferBytes);
    const std::string fits = Pattern(longest);
    // Each longer message must vanish whole, however it splits over the reads: no piece of it may
    // pass for a message of its own.
    const std::vector<std::string> messages = {fits, Pattern(longest + 1), Pattern(5000), Pattern(3 * longest), "ok"};
    std::jthread writer([&] {
        RawPipeClient client(name);
        for (const std::string& message : messages)
            client.Write(message);
        client.ReadMessage();  // stays until the server is done
    });

    ASSERT_TRUE(ReadUntilMessage(server));
    EXPECT_EQ(InputOf(server), fits);
    server.TakeUInt32();
    server.TakeByte();
    EXPECT_EQ(server.Input().length, longest - 5);
    while (server.Input().length)
        server.TakeByte();
    ASSERT_TRUE(ReadUntilMessage(server));
    EXPECT_EQ(InputOf(server), "ok");

    server.ClearOutput();
    server.AppendByte(1);
    server.Write();  // lets the writer go
}

TEST_F(PipeChannelServer, NextClientIsServedAfterOneLeaves) {
    {
        RawPipeClient first(name);
        ASSERT_TRUE(first.Write("a"));
    }
    // What the first client wrote before it closed still arrives; then its leaving is noticed.
    ASSERT_TRUE(ReadUntilMessage(server));
    EXPECT_EQ(InputOf(server), "a");
    server.TakeByte();
    EXPECT_FALSE(server.Read());
    EXPECT_FALSE(server.IsConnected());
    EXPECT_FALSE(server.Write());

    RawPipeClient second(name);
    ASSERT_TRUE(second.IsOpen());
    ASSERT_TRUE(second.Write("b"));
    ASSERT_TRUE(ReadUntilMessage(server));
    EXPECT_EQ(InputOf(server), "b");
}

// What a client that went left unread was its own: it never reaches the next client's reads,
// whether the server noticed the leaving by a failed reply or let the client go itself.
TEST_F(PipeChannelServer, TheUnreadRestOfADepartedClientsMessageIsDropped) {
    for (bool replyFails : {true, false}) {
        SCOPED_TRACE(replyFails ? "the reply to a client that hung up fails" : "the server lets the client go");
        {
            RawPipeClient departing(name);
            ASSERT_TRUE(departing.Write("xyz"));
            ASSERT_TRUE(ReadUntilMessage(server));
            EXPECT_EQ(server.TakeByte(), 'x');
        }
        if (replyFails) {
            server.ClearOutput();
            server.AppendByte(1);
            EXPECT_FALSE(server.Write());
        } else {
            server.Disconnect();
        }
        EXPECT_EQ(InputOf(server), "");

        RawPipeClient next(name);
        ASSERT_TRUE(next.IsOpen());
        ASSERT_TRUE(next.Write("n"));
        ASSERT_TRUE(ReadUntilMessage(server));
        EXPECT_EQ(InputOf(server), "n");
        server.TakeByte();
        server.Disconnect();
    }
}

TEST_F(PipeChannelServer, ClientThatLeftBeforeItWasSeenDoesNotBlockTheNext) {
    {
        RawPipeClient gone(name);
        ASSERT_TRUE(gone.IsOpen());
    }
    // The instance is busy until the server has reset it.
    std::optional<RawPipeClient> next;
    for (ULONGLONG deadline = GetTickCount64() + kWait; GetTickCount64() < deadline;) {
        if (next.emplace(name).IsOpen())
            break;
        server.Read();
    }
    ASSERT_TRUE(next->IsOpen());
    ASSERT_TRUE(next->Write("c"));
    ASSERT_TRUE(ReadUntilMessage(server));
    EXPECT_EQ(InputOf(server), "c");
}

TEST_F(PipeChannelServer, WriteThatNobodyTakesIsWithdrawnWhole) {
    RawPipeClient client(name);
    ASSERT_TRUE(server.Connect());  // the client is there already

    // Larger than the pipe's buffer and never read: cancelled after its wait.
    server.ClearOutput();
    const std::string large = Pattern(5000);
    for (char byte : large)
        server.AppendByte(static_cast<uint8_t>(byte));
    EXPECT_FALSE(server.Write());
    EXPECT_EQ(client.ReadMessage(kQuiet), std::nullopt);

    // A message the pipe can hold is taken at once, and nothing of the withdrawn one precedes it.
    server.ClearOutput();
    server.AppendByte('x');
    EXPECT_TRUE(server.Write());
    EXPECT_EQ(client.ReadMessage(), "x");
    EXPECT_TRUE(server.IsConnected());
}

TEST_F(PipeChannelServer, PipeNameServedAlreadyIsNotServedTwice) {
    PipeChannel second(name);
    EXPECT_FALSE(second.CreateServer());
    // ... but a second instance of the program reaches the first as a client.
    EXPECT_TRUE(second.Connect());
    EXPECT_TRUE(second.IsConnected());
    // Nobody else can add a server instance and answer our clients.
    UniqueFile intruder(CreateNamedPipeW(name.CStr(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, PIPE_UNLIMITED_INSTANCES,
                                         1024, 1024, 0, nullptr));
    EXPECT_FALSE(intruder.IsValid());
}

TEST(PipeChannelServerCreation, PipeMadeBySomeoneElseIsNotJoined) {
    const StringW name = TestPipeName();
    UniqueFile squatter(CreateNamedPipeW(name.CStr(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                         PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, PIPE_UNLIMITED_INSTANCES, 1024,
                                         1024, 0, nullptr));
    ASSERT_TRUE(squatter.IsValid());
    PipeChannel channel(name);
    EXPECT_FALSE(channel.CreateServer());
    EXPECT_FALSE(channel.Read());  // no handle: nothing to wait on
}

// Only this user may open the pipe, from every integrity level up from low, and nobody may add
// an instance: the descriptor as the system holds it, and what it grants this user's token.
TEST_F(PipeChannelServer, OnlyThisUserMayUseThePipeAndNobodyMayAddAnInstance) {
    const PipeAccess access = ReadPipeAccess(name.CStr());
    ASSERT_TRUE(access.readable);
    EXPECT_EQ(access.aceCount, 1);
    EXPECT_TRUE(access.allowsOnlyTheUser) << "the user's SID " << testing::PrintToString(ThisUsersSid());
    EXPECT_EQ(access.userMask, kPipeClientRights);
    EXPECT_EQ(access.userMask & FILE_CREATE_PIPE_INSTANCE, 0u);
    EXPECT_TRUE(access.lowLabelNoWriteUp);
    EXPECT_EQ(access.grantedToThisUser, static_cast<DWORD>(FILE_GENERIC_READ | FILE_WRITE_DATA));
    EXPECT_FALSE(access.mayCreateInstances);
}

TEST_F(PipeChannelServer, ATokenWithoutTheUsersSidIsRefused) {
    const RestrictedOpen open = OpenWithoutTheUsersSid(name.CStr());
    if (open == RestrictedOpen::NotHonoured)
        GTEST_SKIP() << "the system ignores restricted tokens (Wine): the descriptor test judges the access";
    EXPECT_EQ(open, RestrictedOpen::Refused);
}

// A server on a thread of its own that answers every message with the message itself.
class EchoServer {
public:
    explicit EchoServer(const StringW& name) : channel_(name) {}
    ~EchoServer() { Stop(); }

    bool Start() {
        if (!channel_.CreateServer())
            return false;
        thread_ = std::thread([this] {
            while (!stop_) {
                if (!channel_.Read())
                    continue;
                channel_.ClearOutput();
                while (channel_.Input().length)
                    channel_.AppendByte(channel_.TakeByte());
                channel_.Write();
            }
        });
        return true;
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

private:
    PipeChannel channel_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void WriteText(PipeChannel& channel, const std::string& text) {
    channel.ClearOutput();
    for (char byte : text)
        channel.AppendByte(static_cast<uint8_t>(byte));
}

TEST(PipeChannelClient, ExchangesMessagesWithAServerOnAnotherThread) {
    const StringW name = TestPipeName();
    EchoServer server(name);
    ASSERT_TRUE(server.Start());

    PipeChannel client(name);
    ASSERT_TRUE(client.Connect());
    for (const std::string& request : std::vector<std::string>{"one", "second request", std::string(1500, 'x'), "4"}) {
        WriteText(client, request);
        ASSERT_TRUE(client.Write());
        ASSERT_TRUE(ReadUntilMessage(client));
        EXPECT_EQ(InputOf(client), request);
        while (client.Input().length)
            client.TakeByte();
    }
}

TEST(PipeChannelClient, ReadsRepliesOneMessageAtATime) {
    const StringW name = TestPipeName();
    PipeChannel server(name);
    ASSERT_TRUE(server.CreateServer());
    PipeChannel client(name);
    ASSERT_TRUE(client.Connect());
    ASSERT_TRUE(server.Connect());
    for (const char* reply : {"first", "second"}) {
        WriteText(server, reply);
        ASSERT_TRUE(server.Write());
    }
    ASSERT_TRUE(client.Read());
    EXPECT_EQ(InputOf(client), "first");
    client.TakeUInt32();
    client.TakeByte();
    ASSERT_TRUE(client.Read());
    EXPECT_EQ(InputOf(client), "second");
}

TEST(PipeChannelClient, ClientThatLostItsServerOpensTheNextOne) {
    const StringW name = TestPipeName();
    PipeChannel client(name);
    {
        PipeChannel first(name);
        ASSERT_TRUE(first.CreateServer());
        ASSERT_TRUE(client.Connect());
    }
    EXPECT_FALSE(client.Read());
    EXPECT_FALSE(client.IsConnected());
    WriteText(client, "lost");
    EXPECT_FALSE(client.Write());

    PipeChannel second(name);
    ASSERT_TRUE(second.CreateServer());
    EXPECT_FALSE(client.Read());  // opens the pipe again; nothing to read yet
    EXPECT_TRUE(client.IsConnected());
    ASSERT_TRUE(second.Connect());
    WriteText(second, "hi");
    ASSERT_TRUE(second.Write());
    ASSERT_TRUE(ReadUntilMessage(client));
    EXPECT_EQ(InputOf(client), "hi");
}

TEST(PipeChannelClient, NothingToConnectToWithoutAServer) {
    PipeChannel client(TestPipeName());
    EXPECT_FALSE(client.Connect());
    EXPECT_FALSE(client.Write());
    EXPECT_FALSE(client.Read());
    EXPECT_FALSE(client.IsConnected());
}

// A worker thread polling a server channel, as the remote-control thread does.
class PollingWorker {
public:
    explicit PollingWorker(const StringW& name) : channel_(name) {}

    bool Start() { return channel_.CreateServer() && record_.Start(MakeDirectCallback(this, &PollingWorker::Run)); }
    WorkerThread& Record() { return record_; }
    int Passes() const { return passes_; }

private:
    void Run() {
        while (!WorkerThread::Current()->StopRequested()) {
            channel_.Read();
            ++passes_;
        }
    }

    PipeChannel channel_;
    WorkerThread record_;
    std::atomic<int> passes_{0};
};

TEST(PipeChannelStop, WorkerWaitingOnTheChannelStops) {
    for (bool withClient : {false, true}) {
        SCOPED_TRACE(withClient ? "waiting for data" : "waiting for a client");
        const StringW name = TestPipeName();
        PollingWorker worker(name);
        ASSERT_TRUE(worker.Start());
        std::optional<RawPipeClient> client;  // connected and silent, or absent
        if (withClient)
            client.emplace(name);
        Sleep(kQuiet);

        auto stopped = std::async(std::launch::async, [&] { return worker.Record().Stop(); });
        ASSERT_EQ(stopped.wait_for(std::chrono::milliseconds(kWait)), std::future_status::ready);
        EXPECT_TRUE(stopped.get());
        EXPECT_FALSE(worker.Record().HasThread());
        EXPECT_GE(worker.Passes(), 1);
    }
}

}  // namespace
