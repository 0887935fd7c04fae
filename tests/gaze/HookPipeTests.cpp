// The hook pipe end to end: real pipes, clients in other processes (the stand-in hook client) and
// in this one, the stand-in hook library's set-up and removal.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "HookTestSupport.h"
#include "core/Callback.h"
#include "gaze/HookPipe.h"
#include "support/ChildProcess.h"
#include "support/Events.h"
#include "support/KeyPress.h"
#include "support/WaitUntil.h"

using namespace hooktest;
using test_events::kQuiet;
using test_events::kWait;

namespace {

constexpr wchar_t kClient[] = L"QVLHookClient.exe";

class HookPipeTest : public testing::Test {
protected:
    void SetUp() override { pipe = std::make_unique<HookPipe>(name); }

    // Clients in this process, each served (its first record heard) before the next connects.
    void ConnectServedClients(std::vector<PipeClient>& clients, size_t count) {
        const size_t heardBefore = log.Entries().size();
        for (size_t i = 0; i < count; ++i) {
            clients.emplace_back();
            ASSERT_TRUE(clients.back().Connect(name, kWait));
            ASSERT_TRUE(clients.back().SendRecord(HookMessage::KeyDown, static_cast<uint32_t>(i)));
            ASSERT_TRUE(log.WaitForCount(heardBefore + i + 1, kWait)) << "client " << i;
        }
    }

    StandInMode quiet{L"quiet"};
    std::wstring name = UniquePipeName();
    std::unique_ptr<HookPipe> pipe;
    HearingLog log;
};

TEST_F(HookPipeTest, RecordsOfAnotherProcessReachEveryListenerInOrder) {
    Listener first(*pipe, log, "first");
    Listener second(*pipe, log, "second");
    ChildProcess client;
    ASSERT_TRUE(client.Start(kClient, Quote(name) + L" msg:0:65 msg:2:65 msg:3:0"));
    ASSERT_EQ(client.Wait(kWait), 0);

    ASSERT_TRUE(log.WaitForCount(6, kWait));
    const std::vector<Heard> heard = log.Entries();
    EXPECT_EQ(Describe(heard), (std::vector<std::string>{"first:0/65", "second:0/65", "first:2/65", "second:2/65",
                                                         "first:3/0", "second:3/0"}));
    // The record arrives whole: the hook's own part (its process id) is passed on untouched.
    uint32_t writer = 0;
    std::memcpy(&writer, heard[0].message.reserved, sizeof writer);
    EXPECT_EQ(writer, client.ProcessId());
}

TEST_F(HookPipeTest, AListenerThatUnsubscribedHearsNoMoreRecords) {
    Listener staying(*pipe, log, "staying");
    Listener leaving(*pipe, log, "leaving");
    PipeClient client;
    ASSERT_TRUE(client.Connect(name, kWait));
    ASSERT_TRUE(client.SendRecord(HookMessage::KeyDown, 1));
    ASSERT_TRUE(log.WaitForCount(2, kWait));

    leaving.Unsubscribe();
    ASSERT_TRUE(client.SendRecord(HookMessage::KeyDown, 2));
    // Records are heard in order, each by every listener: once the next one is heard, the one
    // before has reached all it ever will.
    ASSERT_TRUE(client.SendRecord(HookMessage::KeyDown, 3));
    ASSERT_TRUE(log.WaitForCount(4, kWait));
    EXPECT_EQ(Describe(log.Entries()),
              (std::vector<std::string>{"staying:0/1", "leaving:0/1", "staying:0/2", "staying:0/3"}));
}

std::wstring Hex(const std::vector<uint8_t>& bytes) {
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring text;
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

TEST_F(HookPipeTest, EachMessageIsTakenWholeOrNotAtAll) {
    // A tail that looks like a record must not be read as one.
    std::vector<uint8_t> oversized(200, 0);
    const std::vector<uint8_t> keyB = PipeClient::RecordBytes(HookMessage::KeyDown, 'B');
    std::memcpy(oversized.data() + 168, keyB.data(), 8);
    std::memcpy(oversized.data() + 56, keyB.data(), 8);
    const std::vector<uint8_t> full = PipeClient::RecordBytes(HookMessage::KeyUp, 'A', 0xFF);
    const std::vector<uint8_t> shortest(full.begin(), full.begin() + 8);
    const std::vector<uint8_t> tooShort(full.begin(), full.begin() + 7);
    std::vector<uint8_t> oneTooLong = full;
    oneTooLong.push_back(0);

    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* heard;  // nullptr: dropped
    } cases[] = {
        {"a full record whose reserved part a 64-bit hook filled", full, "2/65"},
        {"kind and key alone", shortest, "2/65"},
        {"less than kind and key", tooShort, nullptr},
        {"an empty message", {}, nullptr},
        {"one byte more than a record", oneTooLong, nullptr},
        {"several records' length", oversized, nullptr},
        {"a record after them all", PipeClient::RecordBytes(HookMessage::MouseMove, 0), "3/0"},
    };
    std::wstring arguments = Quote(name);
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        arguments += L" raw:" + Hex(c.bytes);
        if (c.heard)
            expected.push_back(c.heard);
    }

    Listener listener(*pipe, log, "listener");
    ChildProcess client;
    ASSERT_TRUE(client.Start(kClient, arguments));
    ASSERT_EQ(client.Wait(kWait), 0);
    // The last record is one to hear: a record heard that should have been dropped shows among
    // those before it.
    ASSERT_TRUE(log.WaitForCount(expected.size(), kWait));
    const std::vector<Heard> heard = log.Entries();
    EXPECT_EQ(Describe(heard, "listener"), expected);
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(std::memcmp(&heard[0].message, full.data(), full.size()), 0) << "the full record, byte for byte";
    for (uint8_t b : heard[1].message.reserved)
        ASSERT_EQ(b, 0) << "a short record's missing part reads as zero";
}

// The named event a hook client waits for before it goes.
UniqueEvent NamedEvent(const std::wstring& name) {
    return UniqueEvent(CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
}

TEST_F(HookPipeTest, AVanishingClientFreesItsSlotForTheOneThatWaits) {
    Listener listener(*pipe, log, "listener");
    std::vector<PipeClient> clients;
    ConnectServedClients(clients, HookPipe::kClientSlots - 1);

    const std::wstring never = L"Local\\hook-test-never-" + std::to_wstring(GetCurrentProcessId());
    UniqueEvent neverSet = NamedEvent(never);
    ChildProcess vanishing;
    ASSERT_TRUE(vanishing.Start(kClient, Quote(name) + L" msg:3:0 wait:" + never));
    ASSERT_TRUE(log.WaitForCount(HookPipe::kClientSlots, kWait)) << "the twentieth client is served";

    vanishing.Kill();
    PipeClient next;
    ASSERT_TRUE(next.Connect(name, kWait));
    ASSERT_TRUE(next.SendRecord(HookMessage::KeyDown, 99));
    ASSERT_TRUE(log.WaitForCount(HookPipe::kClientSlots + 1, kWait));
    EXPECT_EQ(Describe(log.Entries().back().message), "0/99");
    // The slot it left was enough: nobody else had to go.
    for (PipeClient& client : clients)
        EXPECT_TRUE(client.SendRecord(HookMessage::KeyUp, 1));
    EXPECT_TRUE(log.WaitForCount(2 * HookPipe::kClientSlots, kWait));
}

// Clients that hold every slot and stay silent do not shut out one that comes: the one silent
// the longest is let go (hook code connects again at its next event) and the newcomer is served.
TEST_F(HookPipeTest, AClientThatComesWhenEverySlotIsTakenIsServed) {
    Listener listener(*pipe, log, "listener");
    std::vector<PipeClient> clients;
    ConnectServedClients(clients, HookPipe::kClientSlots);
    // The first one speaks again: the second is silent the longest now.
    ASSERT_TRUE(clients[0].SendRecord(HookMessage::KeyDown, 100));
    ASSERT_TRUE(log.WaitForCount(HookPipe::kClientSlots + 1, kWait));

    PipeClient newcomer;
    ASSERT_TRUE(newcomer.Connect(name, kWait));
    ASSERT_TRUE(newcomer.SendRecord(HookMessage::KeyDown, 21));
    ASSERT_TRUE(log.WaitForCount(HookPipe::kClientSlots + 2, kWait));
    EXPECT_EQ(Describe(log.Entries().back().message), "0/21");

    EXPECT_FALSE(clients[1].SendRecord(HookMessage::KeyDown, 101)) << "the silent one was let go";
    for (int i : {0, 2}) {
        const size_t heard = log.Entries().size();
        EXPECT_TRUE(clients[i].SendRecord(HookMessage::KeyDown, 200 + i));
        EXPECT_TRUE(log.WaitForCount(heard + 1, kWait));
        EXPECT_EQ(Describe(log.Entries().back().message), "0/" + std::to_string(200 + i));
    }
}

TEST_F(HookPipeTest, AClientThatLeftBeforeItWasTakenInIsStillHeard) {
    Listener listener(*pipe, log, "listener");
    std::vector<PipeClient> clients;
    ConnectServedClients(clients, HookPipe::kClientSlots);
    // The 21st holds the listener up, so the next client comes and goes before it is looked at.
    PipeClient waiting;
    ASSERT_TRUE(waiting.Connect(name, kWait));
    ASSERT_TRUE(waiting.SendRecord(HookMessage::KeyDown, 21));
    ChildProcess brief;
    ASSERT_TRUE(brief.Start(kClient, Quote(name) + L" msg:0:22 msg:2:22"));
    ASSERT_EQ(brief.Wait(kWait), 0);

    clients[0].Close();
    clients[1].Close();
    ASSERT_TRUE(log.WaitForCount(HookPipe::kClientSlots + 3, kWait));
    std::vector<std::string> late = Describe(log.Entries(), "listener");
    late.erase(late.begin(), late.begin() + HookPipe::kClientSlots);
    // The two clients take turns in whichever slots they got; each one's records keep their order.
    const auto position = [&](const char* record) { return std::find(late.begin(), late.end(), record); };
    EXPECT_NE(position("0/21"), late.end());
    EXPECT_LT(position("0/22"), position("2/22")) << testing::PrintToString(late);
    EXPECT_EQ(late.size(), 3u);
}

// Notes when the switch key arrives, on the reader thread.
struct KeyArrival {
    UniqueEvent arrived = test_events::NewEvent();
    std::atomic<int64_t> at{0};
    HookPipe* pipe = nullptr;
    void OnHook() {
        if (pipe->Current().kind == HookMessage::KeyDown) {
            at.store(PerformanceCounter());
            SetEvent(arrived.Get());
        }
    }
    static int64_t PerformanceCounter() {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return now.QuadPart;
    }
};

// A mouse hook reports at up to 1000 Hz: a key behind a burst of moves reaches the listeners at
// once and after them, and nothing is lost.
TEST_F(HookPipeTest, AKeyBehindABurstOfMovesArrivesPromptlyAndInOrder) {
    constexpr int kMoves = 500;
    Listener listener(*pipe, log, "listener");
    KeyArrival key;
    key.pipe = pipe.get();
    pipe->Listeners().Add(&key, MakeDirectCallback(&key, &KeyArrival::OnHook));
    PipeClient client;
    ASSERT_TRUE(client.Connect(name, kWait));
    for (int i = 0; i < kMoves; ++i)
        ASSERT_TRUE(client.SendRecord(HookMessage::MouseMove, static_cast<uint32_t>(i)));
    ASSERT_TRUE(client.SendRecord(HookMessage::KeyDown, VK_F23));
    const int64_t sent = KeyArrival::PerformanceCounter();
    ASSERT_TRUE(test_events::Signalled(key.arrived, kWait));
    pipe->Listeners().Remove(&key);

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const double ms = static_cast<double>(key.at.load() - sent) * 1000.0 / static_cast<double>(frequency.QuadPart);
    EXPECT_LT(ms, 50.0) << "from the key's write to its listener";
    std::vector<std::string> expected;
    for (int i = 0; i < kMoves; ++i)
        expected.push_back("3/" + std::to_string(i));
    expected.push_back("0/" + std::to_string(VK_F23));
    ASSERT_TRUE(log.WaitForCount(expected.size(), kWait));
    EXPECT_EQ(Describe(log.Entries(), "listener"), expected);
}

// A client that writes without a pause does not keep the others waiting: it hands on its turn.
TEST_F(HookPipeTest, AClientThatNeverPausesLetsTheOthersBeHeard) {
    constexpr int kMoves = 20000;
    Listener listener(*pipe, log, "listener");
    std::vector<PipeClient> clients;
    // The first takes the first instance, the one a wait names before the others.
    ConnectServedClients(clients, 2);
    std::jthread flood([&] {
        for (int i = 0; i < kMoves; ++i) {
            if (!clients[0].SendRecord(HookMessage::MouseMove, static_cast<uint32_t>(i)))
                return;
        }
    });
    ASSERT_TRUE(log.WaitForCount(2 + 100, kWait));
    ASSERT_TRUE(clients[1].SendRecord(HookMessage::KeyDown, VK_F23));
    flood.join();
    ASSERT_TRUE(log.WaitForCount(2 + kMoves + 1, kWait));
    const std::vector<std::string> heard = Describe(log.Entries(), "listener");
    const auto key = std::find(heard.begin(), heard.end(), "0/" + std::to_string(VK_F23));
    const auto lastMove = std::find(heard.begin(), heard.end(), "3/" + std::to_string(kMoves - 1));
    ASSERT_NE(key, heard.end());
    EXPECT_LT(key, lastMove) << "the key waited for the whole burst";
}

// With clients connected and nothing sent, the reader sleeps: it does not look for work.
TEST_F(HookPipeTest, AnIdlePipeWakesItsReaderOnlyForWork) {
    Listener listener(*pipe, log, "listener");
    std::vector<PipeClient> clients;
    ConnectServedClients(clients, 3);
    const uint64_t before = pipe->WakeUps();
    Sleep(1000);
    EXPECT_LE(pipe->WakeUps() - before, 5u) << "wake-ups in a second with nothing sent";
    // And it still hears the next record at once.
    ASSERT_TRUE(clients[1].SendRecord(HookMessage::KeyUp, 7));
    ASSERT_TRUE(log.WaitForCount(4, kWait));
    EXPECT_EQ(Describe(log.Entries().back().message), "2/7");
}

TEST_F(HookPipeTest, DestroyingItWithAClientConnectedEndsTheConnection) {
    Listener listener(*pipe, log, "listener");
    ChildProcess client;
    ASSERT_TRUE(client.Start(kClient, Quote(name) + L" msg:3:0 await-close"));
    ASSERT_TRUE(log.WaitForCount(1, kWait));
    EXPECT_TRUE(QueryStandIn().installed);
    EXPECT_EQ(QueryStandIn().pipeName, name);

    listener.Unsubscribe();
    pipe.reset();
    EXPECT_EQ(client.Wait(kWait), 0) << "the client saw the pipe close";
    EXPECT_FALSE(QueryStandIn().installed);
}

// Blocks the reader thread inside a notice until released.
struct BlockingListener {
    UniqueEvent entered = test_events::NewEvent();
    UniqueEvent release = test_events::NewEvent();
    void OnHook() {
        SetEvent(entered.Get());
        WaitForSingleObject(release.Get(), INFINITE);
    }
};

TEST_F(HookPipeTest, DestructionWaitsForTheThreadsAndRemovesTheHooksAfterThem) {
    BlockingListener blocking;
    pipe->Listeners().Add(&blocking, MakeDirectCallback(&blocking, &BlockingListener::OnHook));
    PipeClient client;
    ASSERT_TRUE(client.Connect(name, kWait));
    ASSERT_TRUE(client.SendRecord(HookMessage::KeyDown, 1));
    ASSERT_TRUE(test_events::Signalled(blocking.entered, kWait));

    UniqueEvent destroyed = test_events::NewEvent();
    std::thread destroyer([&] {
        pipe.reset();
        SetEvent(destroyed.Get());
    });
    EXPECT_FALSE(test_events::Signalled(destroyed, kQuiet)) << "the reader is still inside a notice";
    EXPECT_TRUE(QueryStandIn().installed) << "hooks stay until the threads have ended";

    SetEvent(blocking.release.Get());
    EXPECT_TRUE(test_events::Signalled(destroyed, kWait));
    destroyer.join();
    EXPECT_FALSE(QueryStandIn().installed);
}

// The hooks report to whoever serves the name: while someone else holds it they are not
// installed, and once it is free the pipe takes it and installs them.
TEST_F(HookPipeTest, DoesNotShareItsNameWithSomeoneElsesServer) {
    pipe.reset();
    const std::wstring taken = UniquePipeName();
    UniqueFile foreign(CreateNamedPipeW(taken.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE,
                                        PIPE_UNLIMITED_INSTANCES, 1024, 1024, 0, nullptr));
    ASSERT_TRUE(foreign);
    PipeClient foreignClient;
    ASSERT_TRUE(foreignClient.Connect(taken, kWait));  // their only instance is busy now

    HookPipe hookPipe(taken);
    Listener listener(hookPipe, log, "listener");
    EXPECT_FALSE(hookPipe.HooksInstalled());
    EXPECT_FALSE(QueryStandIn().installed) << "no hooks while the name is someone else's";
    // Wine lets instances be made beside theirs; ours are closed again at once, so a client may
    // catch one in between but is never served by it.
    PipeClient turnedAway;
    if (turnedAway.Connect(taken, 2 * kQuiet))
        turnedAway.SendRecord(HookMessage::KeyDown, 6);
    EXPECT_FALSE(log.WaitForCount(1, kQuiet)) << "no instance of ours joined theirs";

    turnedAway.Close();
    foreignClient.Close();
    foreign.Reset();
    for (const ULONGLONG deadline = GetTickCount64() + kWait;
         !hookPipe.HooksInstalled() && GetTickCount64() < deadline;)
        Sleep(10);
    EXPECT_TRUE(hookPipe.HooksInstalled());
    EXPECT_TRUE(QueryStandIn().installed);
    EXPECT_EQ(QueryStandIn().pipeName, taken);
    PipeClient served;
    ASSERT_TRUE(served.Connect(taken, kWait));
    ASSERT_TRUE(served.SendRecord(HookMessage::KeyDown, 7));
    ASSERT_TRUE(log.WaitForCount(1, kWait));
    EXPECT_EQ(Describe(log.Entries(), "listener"), std::vector<std::string>{"0/7"})
        << "and nothing of the client turned away";
}

// Nobody can add an instance of the pipe once it serves, however few clients it has: an instance
// of someone else's would receive the keys of the clients that happen to open it.
TEST_F(HookPipeTest, NobodyElseCanAddAnInstance) {
    SetLastError(0);
    UniqueFile intruder(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX,
                                         PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_NOWAIT,
                                         PIPE_UNLIMITED_INSTANCES, 1024, 1024, 0, nullptr));
    EXPECT_FALSE(intruder.IsValid());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_BUSY));

    Listener listener(*pipe, log, "listener");
    std::vector<PipeClient> clients(5);
    for (PipeClient& client : clients) {
        ASSERT_TRUE(client.Connect(name, kWait));
        ASSERT_TRUE(client.SendRecord(HookMessage::KeyDown, 1));
    }
    ASSERT_TRUE(log.WaitForCount(clients.size(), kWait)) << "every client reached the program";
}

TEST(HookPipeSetUp, AHookLibraryThatRefusesEndsTheProcessWithCode1) {
    const struct {
        const wchar_t* mode;
        int exitCode;
    } cases[] = {{L"fail", 1}, {L"quiet", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << std::string(c.mode, c.mode + wcslen(c.mode)));
        ChildProcess host;
        ASSERT_TRUE(host.Start(L"hook_pipe_host.exe", Quote(UniquePipeName()),
                               std::wstring(L"TESSIVO_HOOK_STANDIN=") + c.mode));
        EXPECT_EQ(host.Wait(kWait), c.exitCode);
    }
}

// The stand-in's real behaviour: low-level hooks report the desktop's input to the pipe. Other
// input of the desktop may come in between: only F23 (a key bound to nothing), F24 and left button
// releases (which click nothing) count.
class HookPipeStandIn : public testing::Test {
protected:
    const std::string keyDown = "0/" + std::to_string(VK_F23);
    const std::string keyUp = "2/" + std::to_string(VK_F23);
    const std::string otherDown = "0/" + std::to_string(VK_F24);
    const std::string otherUp = "2/" + std::to_string(VK_F24);
    const std::string leftUp = "5/0";

    std::vector<std::string> Reported() const {
        std::vector<std::string> ours;
        for (const std::string& entry : Describe(log.Entries(), "listener")) {
            if (entry == keyDown || entry == keyUp || entry == otherDown || entry == otherUp || entry == leftUp)
                ours.push_back(entry);
        }
        return ours;
    }
    bool WaitForReported(size_t count, DWORD milliseconds) const {
        for (const ULONGLONG deadline = GetTickCount64() + milliseconds; Reported().size() < count;) {
            if (GetTickCount64() >= deadline)
                return false;
            log.WaitForCount(log.Entries().size() + 1, 100);
        }
        return true;
    }
    static bool ReleaseLeftButton() {
        INPUT release{};
        release.type = INPUT_MOUSE;
        release.mi.dwFlags = MOUSEEVENTF_LEFTUP;
        return SendInput(1, &release, sizeof release) == 1;
    }
    // Hook code connects on its first event: releases until one arrives; those sent while the pipe
    // was not up yet follow it, and a key pressed after them all comes last. Returns how many were
    // reported, that key included.
    size_t ConnectTheHook() {
        for (const ULONGLONG deadline = GetTickCount64() + kWait; Reported().empty() && GetTickCount64() < deadline;) {
            EXPECT_TRUE(ReleaseLeftButton());
            WaitForReported(1, kQuiet);
        }
        if (Reported().empty())
            return 0;
        EXPECT_TRUE(PressKeyForReal(VK_F24));
        EXPECT_TRUE(WaitUntil([&] { return Reported().back() == otherUp; })) << "the key after the releases";
        return Reported().size();
    }
    // What was reported after the first count entries.
    std::vector<std::string> ReportedAfter(size_t count) const {
        std::vector<std::string> after = Reported();
        after.erase(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(std::min(count, after.size())));
        return after;
    }

    StandInMode hooks{nullptr};
    HookPipe pipe{UniquePipeName()};
    HearingLog log;
    Listener listener{pipe, log, "listener"};
};

TEST_F(HookPipeStandIn, KeysAndButtonsOfTheDesktopArriveAsRecords) {
    const size_t before = ConnectTheHook();
    ASSERT_GT(before, 0u);
    ASSERT_TRUE(PressKeyForReal(VK_F23));
    ASSERT_TRUE(ReleaseLeftButton());
    WaitForReported(before + 3, kWait);
    EXPECT_EQ(ReportedAfter(before), (std::vector<std::string>{keyDown, keyUp, leftUp}));
}

// Holds the pipe's reader in a delivery until released, as a listener kept busy would.
class ReaderHold {
public:
    explicit ReaderHold(HookPipe& pipe) : pipe_(pipe) {
        pipe_.Listeners().Add(this, MakeDirectCallback(this, &ReaderHold::OnHook));
    }
    ~ReaderHold() {
        Release();
        pipe_.Listeners().Remove(this);
    }
    void OnHook() { WaitForSingleObject(release_.Get(), kWait); }
    void Release() { SetEvent(release_.Get()); }

private:
    HookPipe& pipe_;
    UniqueEvent release_ = test_events::NewEvent();
};

TEST_F(HookPipeStandIn, KeysPressedWhileThePipeIsFullArriveOnceItHasRoomInTheirOrder) {
    const size_t before = ConnectTheHook();
    ASSERT_GT(before, 0u);
    ReaderHold hold(pipe);
    // The pipe takes about eighteen records: twenty presses of another key fill it.
    constexpr int kFillingPresses = 20;
    for (int i = 0; i < kFillingPresses; ++i)
        ASSERT_TRUE(PressKeyForReal(VK_F24));
    ASSERT_TRUE(PressKeyForReal(VK_F23));
    Sleep(kQuiet);
    hold.Release();

    std::vector<std::string> expected;
    for (int i = 0; i < kFillingPresses; ++i) {
        expected.push_back(otherDown);
        expected.push_back(otherUp);
    }
    expected.push_back(keyDown);
    expected.push_back(keyUp);
    WaitForReported(before + expected.size(), kWait);
    EXPECT_EQ(ReportedAfter(before), expected);
}

}  // namespace
