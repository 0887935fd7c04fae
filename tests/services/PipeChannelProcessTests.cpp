// The pipe channel between processes: the peer is tests/helpers/pipe_peer.cpp.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "PipeTestSupport.h"
#include "services/PipeChannel.h"
#include "support/ChildProcess.h"
#include "support/Events.h"

namespace {

using test_events::kWait;

// Longer than a pipe wait needs, as it also covers the start and exit of a whole process.
constexpr DWORD kChildWaitMs = 30000;

bool PipeChannelProcessReadUntilMessage(PipeChannel& channel, DWORD milliseconds = kWait) {
    // A single false from Read only means that no message is there yet, so it is repeated until
    // the time is up.
    for (ULONGLONG deadline = GetTickCount64() + milliseconds; GetTickCount64() < deadline;) {
        if (channel.Read())
            return true;
    }
    return false;
}

std::wstring Arguments(const wchar_t* mode, const StringW& name, const std::wstring& more = L"") {
    // Gives, for example, "send", the pipe name and "0A78563412", separated by blanks.
    return std::wstring(mode) + L" " + name.CStr() + (more.empty() ? L"" : L" " + more);
}

TEST(PipeChannelProcesses, ClientInAnotherProcessGetsItsReply) {
    const StringW name = TestPipeName();
    PipeChannel server(name);
    ASSERT_TRUE(server.CreateServer());
    ChildProcess child;
    // The digits are the message's bytes in hex: 0A, then 78 56 34 12, which read lowest byte
    // first is 0x12345678.
    ASSERT_TRUE(child.Start(L"pipe_peer.exe", Arguments(L"send", name, L"0A78563412")));

    ASSERT_TRUE(PipeChannelProcessReadUntilMessage(server));
    EXPECT_EQ(server.TakeByte(), 0x0A);
    EXPECT_EQ(server.TakeUInt32(), 0x12345678u);
    EXPECT_EQ(server.Input().length, 0u);
    server.ClearOutput();
    server.AppendByte(0x0B);
    server.AppendUInt32(0x12345678);
    ASSERT_TRUE(server.Write());
    // The peer exits with the first byte of the reply, which proves that the reply arrived there.
    EXPECT_EQ(child.Wait(kChildWaitMs), 0x0B);
}

TEST(PipeChannelProcesses, ServerInAnotherProcessAnswers) {
    const StringW name = TestPipeName();
    ChildProcess child;
    ASSERT_TRUE(child.Start(L"pipe_peer.exe", Arguments(L"serve", name)));

    {
        PipeChannel client(name);
        // The child may not have created its pipe yet, so a failed Connect is tried again every 20
        // ms; the assertion after the loop decides.
        for (ULONGLONG deadline = GetTickCount64() + kWait; !client.Connect() && GetTickCount64() < deadline;)
            Sleep(20);
        ASSERT_TRUE(client.IsConnected());
        client.ClearOutput();
        client.AppendUInt32(0x00C0FFEE);
        ASSERT_TRUE(client.Write());
        ASSERT_TRUE(PipeChannelProcessReadUntilMessage(client));
        EXPECT_EQ(client.TakeUInt32(), 0x00C0FFEEu);
    }
    EXPECT_EQ(child.Wait(kChildWaitMs), 0);  // it noticed that the client left
}

TEST(PipeChannelProcesses, ClientDyingInTheMiddleOfAMessageLeavesNoPieceOfIt) {
    const StringW name = TestPipeName();
    PipeChannel server(name);
    ASSERT_TRUE(server.CreateServer());
    ChildProcess flood;
    ASSERT_TRUE(flood.Start(L"pipe_peer.exe", Arguments(L"flood", name, L"65536")));

    // The first read takes the first piece of the overlong message; the writer then dies with the
    // rest of it unsent.
    for (ULONGLONG deadline = GetTickCount64() + kWait; !server.IsConnected() && GetTickCount64() < deadline;)
        EXPECT_FALSE(server.Read());
    ASSERT_TRUE(server.IsConnected());
    flood.Kill();
    // Only once the process is gone is its pipe end surely closed, and the next client can take
    // its place.
    ASSERT_NE(flood.Wait(kChildWaitMs), -1);

    ChildProcess next;
    ASSERT_TRUE(next.Start(L"pipe_peer.exe", Arguments(L"send", name, L"2A")));
    ASSERT_TRUE(PipeChannelProcessReadUntilMessage(server));
    // Exactly one byte: any piece left from the killed writer would lengthen this message or
    // arrive before it.
    EXPECT_EQ(server.Input().length, 1u);
    EXPECT_EQ(server.TakeByte(), 0x2A);
    server.ClearOutput();
    server.AppendByte(0x2B);
    ASSERT_TRUE(server.Write());
    // The second client got its own reply, so the channel works fully after the loss of the first.
    EXPECT_EQ(next.Wait(kChildWaitMs), 0x2B);
}

}  // namespace
