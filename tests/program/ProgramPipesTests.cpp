// The running program's pipes: only this user's processes may open them and nobody may add an
// instance; a name that someone else holds when the program starts is left to them; and under a
// storm of messages from a client of ours (random, truncated, oversized and well-formed-but-wrong
// ones, interleaved with valid commands whose replies, and on the hook pipe whose effect, are
// checked) the program keeps serving. The storm has a fixed seed, a bounded count and a bounded
// time: the same storm every run, a few seconds long.
#include <gtest/gtest.h>

#include <windows.h>

#include <deque>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRun.h"
#include "core/CriticalSection.h"
#include "core/PipeSecurity.h"
#include "support/Events.h"
#include "support/PipeAccess.h"

namespace {

using programtest::kProductKey;
using programtest::PostQuitWhenQueueExists;
using programtest::WaitForLog;

constexpr uint32_t kSeed = 0x7E55140;
// The program handles a remote command in well under a millisecond, but a hook record only after
// every listener has seen it (one of them on the gaze overlay's GUI thread): a few milliseconds.
constexpr int kRemoteMessages = 2000;
constexpr int kHookMessages = 600;
constexpr int kRemoteCheckEvery = 40;
constexpr int kHookCheckEvery = 50;
// Bounds that end a phase early on a slow machine; the counts sent are printed.
constexpr ULONGLONG kPhaseBudgetMs = 8000;
constexpr DWORD kReplyWaitMs = 10000;
constexpr DWORD kProgramPipesExitWaitMs = 30000;

const wchar_t kRemotePipe[] = L"\\\\.\\pipe\\QVLXTComm";
const wchar_t kHookPipe[] = L"\\\\.\\pipe\\QVLXTHook";

// The protocols as a client knows them.
constexpr uint8_t kRegister = 10, kUnregister = 12, kRegistrationState = 14, kTrackerState = 16, kChangeMode = 18,
                  kSuspend = 22, kResume = 24;
constexpr uint8_t kLastMouseMode = 4, kLastTrackerState = 17;
// The commands that open the program's windows: show modes, wizard, settings, calibrations.
constexpr uint8_t kFirstWindowCommand = 1, kLastWindowCommand = 5;
constexpr uint32_t kKeyDown = 0, kKeyUp = 2;
constexpr size_t kHookRecordBytes = 56;
// The shortcut keys the test gives the profile: single click (mouse mode 2) and double click (4).
constexpr uint32_t kSingleClickKey = VK_F13, kDoubleClickKey = VK_F14;

std::string B(uint8_t value) {
    return std::string(1, static_cast<char>(value));
}

std::string U32(uint32_t value) {
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                       static_cast<char>(value >> 24)};
}

std::string ProgramPipesHex(const std::string& bytes) {
    std::string text;
    char part[4];
    for (unsigned char byte : bytes) {
        snprintf(part, sizeof part, "%02X ", byte);
        text += part;
    }
    return text;
}

std::string RandomBytes(std::mt19937& random, size_t length) {
    std::string bytes(length, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

size_t Between(std::mt19937& random, size_t low, size_t high) {
    return low + random() % (high - low + 1);
}

// A client end of the remote-control pipe with a thread that collects every reply, so the program
// never waits for us to read whatever the random messages make it answer.
class PipesRemoteClient {
public:
    explicit PipesRemoteClient(const wchar_t* name) {
        for (const ULONGLONG deadline = GetTickCount64() + test_events::kWait; !pipe_;) {
            pipe_.Reset(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                                    nullptr));
            if (pipe_ || GetTickCount64() >= deadline)
                break;
            Sleep(20);
        }
        DWORD mode = PIPE_READMODE_MESSAGE;
        if (pipe_ && SetNamedPipeHandleState(pipe_.Get(), &mode, nullptr, nullptr))
            reader_ = std::thread([this] { ReadReplies(); });
    }
    ~PipesRemoteClient() { Close(); }

    bool IsOpen() const { return reader_.joinable(); }

    bool Send(const std::string& message) {
        OVERLAPPED record{};
        record.hEvent = writeEvent_.Get();
        if (!WriteFile(pipe_.Get(), message.data(), static_cast<DWORD>(message.size()), nullptr, &record) &&
            GetLastError() != ERROR_IO_PENDING)
            return false;
        if (WaitForSingleObject(record.hEvent, kReplyWaitMs) != WAIT_OBJECT_0)
            CancelIoEx(pipe_.Get(), &record);
        DWORD written = 0;
        return GetOverlappedResult(pipe_.Get(), &record, &written, TRUE) && written == message.size();
    }

    // The replies that came before last, which is dropped with them; nothing when last did not
    // come in time.
    std::optional<std::vector<std::string>> RepliesUntil(const std::string& last) {
        std::vector<std::string> before;
        for (const ULONGLONG deadline = GetTickCount64() + kReplyWaitMs;;) {
            {
                ScopedLock lock(lock_);
                while (!replies_.empty()) {
                    std::string reply = std::move(replies_.front());
                    replies_.pop_front();
                    if (reply == last)
                        return before;
                    before.push_back(std::move(reply));
                }
            }
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline)
                return std::nullopt;
            WaitForSingleObject(arrived_.Get(), static_cast<DWORD>(deadline - now));
        }
    }

    void Close() {
        if (reader_.joinable()) {
            SetEvent(stop_.Get());
            reader_.join();
        }
        pipe_.Reset();
    }

private:
    void ReadReplies() {
        std::vector<char> buffer(64 * 1024);
        OVERLAPPED record{};
        record.hEvent = readEvent_.Get();
        for (;;) {
            DWORD read = 0;
            if (!ReadFile(pipe_.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), nullptr, &record) &&
                GetLastError() != ERROR_IO_PENDING)
                return;
            const HANDLE events[] = {readEvent_.Get(), stop_.Get()};
            if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0)
                CancelIoEx(pipe_.Get(), &record);
            if (!GetOverlappedResult(pipe_.Get(), &record, &read, TRUE))
                return;
            ScopedLock lock(lock_);
            replies_.emplace_back(buffer.data(), read);
            SetEvent(arrived_.Get());
        }
    }

    UniqueFile pipe_;
    UniqueEvent writeEvent_ = test_events::NewEvent();
    UniqueEvent readEvent_ = test_events::NewEvent();
    UniqueEvent stop_ = test_events::NewEvent();
    UniqueEvent arrived_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    CriticalSection lock_;
    std::deque<std::string> replies_;
    std::thread reader_;
};

// A client end of the hook pipe, as hook code holds it: blocking writes of one message each, and
// a new connection when the program has let the old one go.
class HookClient {
public:
    bool Connect() {
        for (const ULONGLONG deadline = GetTickCount64() + test_events::kWait;;) {
            pipe_.Reset(CreateFileW(kHookPipe, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            if (pipe_)
                break;
            if (GetTickCount64() >= deadline)
                return false;
            WaitNamedPipeW(kHookPipe, 50);
        }
        DWORD mode = PIPE_READMODE_MESSAGE;
        return SetNamedPipeHandleState(pipe_.Get(), &mode, nullptr, nullptr) != FALSE;
    }
    bool Write(const std::string& message) {
        DWORD written = 0;
        if (pipe_ && WriteFile(pipe_.Get(), message.data(), static_cast<DWORD>(message.size()), &written, nullptr))
            return true;
        return Connect() &&
               WriteFile(pipe_.Get(), message.data(), static_cast<DWORD>(message.size()), &written, nullptr);
    }
    void Close() { pipe_.Reset(); }

private:
    UniqueFile pipe_;
};

std::string HookRecord(uint32_t kind, uint32_t key, size_t length = kHookRecordBytes) {
    std::string record = U32(kind) + U32(key) + std::string(kHookRecordBytes - 8, '\0');
    return record.substr(0, length);
}

// A client of ours that storms both pipes and checks the answers to the valid requests among it.
class PipeFuzzer {
public:
    bool IsOpen() const { return remote_->IsOpen(); }
    PipesRemoteClient& Remote() { return *remote_; }

    // Sends a valid request, then a registration query for a pid of its own as a marker; the reply
    // just before the marker's must be the request's and pass check. Replies that random messages
    // caused come before it.
    testing::AssertionResult Exchange(const std::string& request,
                                      const std::function<bool(const std::string&)>& check) {
        const uint32_t marker = 0x7E000001 + 4 * markers_++;
        const std::string markerReply = B(kRegistrationState + 1) + U32(marker) + B(0);
        if (!remote_->Send(request) || !remote_->Send(B(kRegistrationState) + U32(marker)))
            return testing::AssertionFailure() << "the request " << ProgramPipesHex(request) << "could not be sent";
        const std::optional<std::vector<std::string>> replies = remote_->RepliesUntil(markerReply);
        if (!replies)
            return testing::AssertionFailure() << "no answer to the marker after " << ProgramPipesHex(request);
        if (replies->empty())
            return testing::AssertionFailure() << "no reply to " << ProgramPipesHex(request);
        lastReply_ = replies->back();
        if (!check(lastReply_))
            return testing::AssertionFailure()
                   << "the reply to " << ProgramPipesHex(request) << "is " << ProgramPipesHex(lastReply_);
        return testing::AssertionSuccess();
    }

    testing::AssertionResult Exchange(const std::string& request, const std::string& reply) {
        return Exchange(request, [&reply](const std::string& got) { return got == reply; });
    }

    // Sets the mouse mode to one the program has; lastReply_ holds the previous one.
    testing::AssertionResult ChangeMode(uint8_t mode) {
        return Exchange(B(kChangeMode) + B(mode), [](const std::string& reply) {
            return reply.size() == 2 && reply[0] == kChangeMode + 1 && static_cast<uint8_t>(reply[1]) <= kLastMouseMode;
        });
    }

    // One of the valid requests, with what its reply must be whatever the random ones did.
    testing::AssertionResult CheckValidRequest(int round) {
        switch (round % 4) {
        case 0: return Exchange(B(kRegister) + U32(self_), B(kRegister + 1) + U32(self_) + B(1));
        case 1: return Exchange(B(kRegistrationState) + U32(self_), B(kRegistrationState + 1) + U32(self_) + B(1));
        case 2:
            return Exchange(B(kTrackerState), [](const std::string& reply) {
                return reply.size() == 2 && reply[0] == kTrackerState + 1 &&
                       static_cast<uint8_t>(reply[1]) <= kLastTrackerState;
            });
        default: return ChangeMode(static_cast<uint8_t>(round % (kLastMouseMode + 1)));
        }
    }

    // A command that looks right but must change nothing: another process's id, a mode the
    // program does not have, a reply's code, an unknown code.
    std::string WrongCommand() {
        uint32_t other = random_();
        if (other == self_)
            ++other;
        switch (random_() % 7) {
        case 0: return B(kRegister) + U32(other);
        case 1: return B(kUnregister) + U32(other);
        case 2: return B(kSuspend) + U32(other);
        case 3: return B(kResume) + U32(other);
        case 4: return B(kChangeMode) + B(static_cast<uint8_t>(Between(random_, kLastMouseMode + 1, 255)));
        case 5: return B(static_cast<uint8_t>(kRegister + 1 + 2 * (random_() % 8))) + RandomBytes(random_, 4);
        default: return B(static_cast<uint8_t>(Between(random_, 26, 255)));
        }
    }

    // A command with arguments whose bytes the end of the message cuts short, this process's id
    // among them.
    std::string CutShortCommand() {
        const uint8_t withPid[] = {kRegister, kUnregister, kRegistrationState, kSuspend, kResume};
        if (random_() % 6 == 0)
            return B(kChangeMode);
        return B(withPid[random_() % std::size(withPid)]) + U32(self_).substr(0, random_() % 4);
    }

    // Window commands are left out (their codes, wherever a message holds them, become unknown
    // ones): an opened settings window or wizard rightly keeps shortcut keys from acting and makes
    // the program the user's, which the checks here would take for faults. Every window command
    // has a test of its own.
    std::string RandomRemoteMessage() {
        std::string message = AnyRemoteMessage();
        for (char& byte : message)
            if (static_cast<uint8_t>(byte) >= kFirstWindowCommand && static_cast<uint8_t>(byte) <= kLastWindowCommand)
                byte = static_cast<char>(byte + 0x40);
        return message;
    }

    std::string AnyRemoteMessage() {
        switch (random_() % 10) {
        case 0:
        case 1:
        case 2: return RandomBytes(random_, Between(random_, 1, 12));
        case 3: return random_() % 5 == 0 ? RandomBytes(random_, Between(random_, 13, 200)) : std::string();
        case 4:
            // Longer than the program takes (dropped whole); now and then the longest it takes.
            return RandomBytes(random_, random_() % 100 == 0 ? 2047 : Between(random_, 2048, 6000));
        case 5:
        case 6: return WrongCommand();
        case 7: return CutShortCommand();
        default: {
            std::string message;
            for (size_t count = Between(random_, 2, 6); count > 0; --count)
                message += WrongCommand();
            return message + (random_() % 2 ? CutShortCommand() : std::string());
        }
        }
    }

    std::string RandomHookMessage() {
        switch (random_() % 8) {
        case 0:
        case 1: return RandomBytes(random_, Between(random_, 0, 120));
        case 2: return RandomBytes(random_, Between(random_, kHookRecordBytes + 1, 3000));
        case 3: return HookRecord(static_cast<uint32_t>(Between(random_, 6, 0xFFFFFFFF)), random_());
        case 4: return HookRecord(kKeyUp, random_() % 2 ? kSingleClickKey : kDoubleClickKey);
        case 5: {
            uint32_t key = random_() % 256;
            if (key == kSingleClickKey || key == kDoubleClickKey)
                key = 'A';
            return HookRecord(kKeyDown, key, Between(random_, 8, kHookRecordBytes));
        }
        case 6: return HookRecord(static_cast<uint32_t>(Between(random_, 3, 5)), random_());
        default: return HookRecord(kKeyDown, random_() % 2 ? kSingleClickKey : kDoubleClickKey, Between(random_, 0, 7));
        }
    }

    // A shortcut key sent through the hook pipe must still reach the program: it sets the mouse
    // mode, which the next mode changes report as the previous one.
    testing::AssertionResult CheckShortcutKey(HookClient& hooks, int round) {
        const uint8_t target = round % 2 ? 4 : 2;
        const uint32_t key = target == 2 ? kSingleClickKey : kDoubleClickKey;
        testing::AssertionResult result = ChangeMode(1);
        if (!result)
            return result;
        if (!hooks.Write(HookRecord(kKeyDown, key)))
            return testing::AssertionFailure() << "the shortcut key could not be written";
        for (const ULONGLONG deadline = GetTickCount64() + kReplyWaitMs; GetTickCount64() < deadline; Sleep(5)) {
            if (!(result = ChangeMode(1)))
                return result;
            const uint8_t previous = static_cast<uint8_t>(lastReply_[1]);
            if (previous == target)
                return testing::AssertionSuccess();
            if (previous != 1)
                return testing::AssertionFailure() << "mouse mode " << int(previous) << " instead of " << int(target);
        }
        return testing::AssertionFailure() << "the shortcut key for mode " << int(target) << " was not heard";
    }

    void FuzzRemotePipe() {
        const ULONGLONG deadline = GetTickCount64() + kPhaseBudgetMs;
        int sent = 0;
        for (; sent < kRemoteMessages && GetTickCount64() < deadline; ++sent) {
            if (sent % kRemoteCheckEvery == 0) {
                ASSERT_TRUE(CheckValidRequest(sent / kRemoteCheckEvery)) << "after " << sent << " messages";
            }
            const std::string message = RandomRemoteMessage();
            ASSERT_TRUE(remote_->Send(message)) << "message " << sent << ": " << ProgramPipesHex(message.substr(0, 64));
        }
        ASSERT_TRUE(CheckValidRequest(0));
        std::cout << "remote-control pipe: " << sent << " messages\n";
    }

    void FuzzHookPipe() {
        HookClient checking;
        std::vector<HookClient> clients(4);
        ASSERT_TRUE(checking.Connect());
        for (HookClient& client : clients)
            ASSERT_TRUE(client.Connect());
        // Clients that only hold the pipe, more than it has slots, for a while in the middle.
        std::vector<HookClient> holders;
        const ULONGLONG deadline = GetTickCount64() + kPhaseBudgetMs;
        int sent = 0;
        for (; sent < kHookMessages && GetTickCount64() < deadline; ++sent) {
            if (sent % kHookCheckEvery == 0) {
                ASSERT_TRUE(CheckShortcutKey(checking, sent / kHookCheckEvery)) << "after " << sent << " messages";
            }
            if (sent == kHookMessages / 2) {
                holders.resize(24);
                for (HookClient& holder : holders)
                    holder.Connect();
            } else if (sent == kHookMessages * 3 / 4) {
                holders.clear();
            }
            HookClient& client = clients[sent % clients.size()];
            if (random_() % 200 == 0)
                client.Close();  // and connects again with its next message
            ASSERT_TRUE(client.Write(RandomHookMessage())) << "message " << sent;
        }
        ASSERT_TRUE(CheckShortcutKey(checking, 0));
        std::cout << "hook pipe: " << sent << " messages\n";
    }

private:
    std::mt19937 random_{kSeed};
    const uint32_t self_ = GetCurrentProcessId();
    std::unique_ptr<PipesRemoteClient> remote_ = std::make_unique<PipesRemoteClient>(kRemotePipe);
    std::string lastReply_;
    uint32_t markers_ = 0;
};

// The window commands among the messages open windows, which keep their places when they close.
std::map<std::wstring, std::string> WithoutWindowPlacements(std::map<std::wstring, std::string> values) {
    std::erase_if(values, [](const auto& value) { return value.first.find(L"WindowSetup") != std::wstring::npos; });
    return values;
}

// One program for the tests of its pipes, started on demand (suspended: the gaze moves no pointer)
// with two shortcut keys, and with a hook library that installs nothing: the tests are the hooks.
class RunningProgramPipes : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::wstring profile = programtest::PrepareProductKey();
        TestRegistryKey::SetDword(profile, L"ShortcutKeycodeSingleClick", kSingleClickKey);
        TestRegistryKey::SetDword(profile, L"ShortcutKeycodeDoubleClick", kDoubleClickKey);
        temp_ = std::make_unique<TempFolder>(L"tessivo-pipes");
        program_ = std::make_unique<ChildProcess>();
        started_ = program_->Start(L"Tessivo.exe", L"-", temp_->TempEnvironment() + L"\nTESSIVO_HOOK_STANDIN=quiet") &&
                   WaitForLog(*temp_, "Current Config:").find("Current Config:") != std::string::npos;
    }
    static void TearDownTestSuite() {
        if (WaitForSingleObject(program_->Handle(), 0) == WAIT_TIMEOUT && PostQuitWhenQueueExists(*program_))
            program_->Wait(kProgramPipesExitWaitMs);
        program_.reset();
        temp_.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey.c_str());
    }
    void SetUp() override { ASSERT_TRUE(started_); }

    static inline std::unique_ptr<TempFolder> temp_;
    static inline std::unique_ptr<ChildProcess> program_;
    static inline bool started_ = false;
};

TEST_F(RunningProgramPipes, OnlyThisUserMayOpenThemAndNobodyMayAddAnInstance) {
    for (const wchar_t* pipe : {kRemotePipe, kHookPipe}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(pipe)));
        const PipeAccess access = ReadPipeAccess(pipe);
        ASSERT_TRUE(access.readable);
        EXPECT_EQ(access.aceCount, 1);
        EXPECT_TRUE(access.allowsOnlyTheUser);
        EXPECT_EQ(access.userMask, kPipeClientRights);
        EXPECT_TRUE(access.lowLabelNoWriteUp) << "sandboxed programs of the user still reach it";
        EXPECT_EQ(access.grantedToThisUser, static_cast<DWORD>(FILE_GENERIC_READ | FILE_WRITE_DATA));
        EXPECT_FALSE(access.mayCreateInstances);

        UniqueFile intruder(CreateNamedPipeW(pipe, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                             PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, PIPE_UNLIMITED_INSTANCES, 1024,
                                             1024, 0, nullptr));
        EXPECT_FALSE(intruder.IsValid()) << "an instance was added";
    }
}

TEST_F(RunningProgramPipes, ATokenWithoutTheUsersSidOpensNeither) {
    for (const wchar_t* pipe : {kRemotePipe, kHookPipe}) {
        const RestrictedOpen open = OpenWithoutTheUsersSid(pipe);
        if (open == RestrictedOpen::NotHonoured)
            GTEST_SKIP() << "the system ignores restricted tokens (Wine): the descriptor test judges the access";
        EXPECT_EQ(open, RestrictedOpen::Refused) << testing::PrintToString(std::wstring(pipe));
    }
}

// Ends the program: its last client's valid unregistration after the storm.
TEST_F(RunningProgramPipes, TheyKeepServingThroughMessagesOfEveryShape) {
    const std::map<std::wstring, std::string> registryBefore = TestRegistryKey::Snapshot(kProductKey);
    PipeFuzzer fuzzer;
    ASSERT_TRUE(fuzzer.IsOpen());
    const uint32_t self = GetCurrentProcessId();
    ASSERT_TRUE(fuzzer.Exchange(B(kRegister) + U32(self), B(kRegister + 1) + U32(self) + B(0)));
    fuzzer.FuzzRemotePipe();
    fuzzer.FuzzHookPipe();
    EXPECT_EQ(WaitForSingleObject(program_->Handle(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the program runs";
    EXPECT_EQ(WithoutWindowPlacements(TestRegistryKey::Snapshot(kProductKey)), WithoutWindowPlacements(registryBefore))
        << "no setting was saved";

    ASSERT_TRUE(fuzzer.Remote().Send(B(kUnregister) + U32(self)));
    EXPECT_TRUE(fuzzer.Remote().RepliesUntil(B(kUnregister + 1) + U32(self) + B(2))) << "its last client left";
    fuzzer.Remote().Close();
    EXPECT_EQ(program_->Wait(kProgramPipesExitWaitMs), 0) << WaitForLog(*temp_, "Tessivo will exit");
}

// Servers of someone else's under the program's pipe names, there before the program starts.
class PipeNamesHeldBySomeoneElse : public programtest::ProgramTest {
protected:
    void TearDown() override {
        if (PostQuitWhenQueueExists(program_)) {
            EXPECT_EQ(program_.Wait(kProgramPipesExitWaitMs), 0);
        }
        ProgramTest::TearDown();
    }

    TempFolder temp_{L"tessivo-pipes"};
    ChildProcess program_;
};

TEST_F(PipeNamesHeldBySomeoneElse, AreLeftToThem) {
    // The remote-control pipe: a server whose process is not one of this user's that runs (under
    // Wine, where every process runs as the one user, one whose process has ended). The program
    // gives it nothing, not even the hand-over, and runs on without remote control.
    UniqueFile remoteSquatter;
    {
        ChildProcess giver;
        ASSERT_TRUE(giver.Start(L"pipe_peer.exe",
                                L"give " + std::wstring(kRemotePipe) + L" " + std::to_wstring(GetCurrentProcessId())));
        const int given = giver.Wait(test_events::kWait);
        ASSERT_GT(given, 0);
        remoteSquatter.Reset(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(given)));
    }
    // The hook pipe: any holder at all, since the hooks would report to it.
    UniqueFile hookSquatter(CreateNamedPipeW(kHookPipe, PIPE_ACCESS_DUPLEX,
                                             PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_NOWAIT,
                                             PIPE_UNLIMITED_INSTANCES, 1024, 1024, 0, nullptr));
    ASSERT_TRUE(hookSquatter.IsValid());

    ASSERT_TRUE(program_.Start(L"Tessivo.exe", L"", temp_.TempEnvironment() + L"\nTESSIVO_HOOK_STANDIN=quiet"));
    const std::string log = WaitForLog(temp_, "Current Config:");
    ASSERT_NE(log.find("Current Config:"), std::string::npos) << log;
    for (const char* line :
         {"\tRemote Control: the pipe is held by a process that does not run as this user: the program runs without "
          "remote control.\r\n",
          "\tHook pipe: \\\\.\\pipe\\QVLXTHook is held by another process: the hooks are not installed until it is "
          "free.\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;

    // Nothing reached the remote-control squatter.
    char byte = 0;
    DWORD read = 0;
    OVERLAPPED record{};
    UniqueEvent done = test_events::NewEvent();
    record.hEvent = done.Get();
    if (ReadFile(remoteSquatter.Get(), &byte, 1, nullptr, &record) || GetLastError() == ERROR_IO_PENDING) {
        if (!test_events::Signalled(done, test_events::kQuiet))
            CancelIoEx(remoteSquatter.Get(), &record);
        EXPECT_FALSE(GetOverlappedResult(remoteSquatter.Get(), &record, &read, TRUE) && read > 0)
            << "it was sent " << int(byte);
    }

    // Once the hook pipe's name is free, the program takes it and installs the hooks.
    hookSquatter.Reset();
    const char* installed = "Hook pipe: \\\\.\\pipe\\QVLXTHook is free now: the hooks are installed.";
    const std::string later = WaitForLog(temp_, installed);
    EXPECT_NE(later.find(installed), std::string::npos) << later;
}

}  // namespace
