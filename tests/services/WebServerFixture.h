// Tests that talk HTTP for real: our stand-in web server on a free port of 127.0.0.1, in the test
// program's own process.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/StringA.h"
#include "core/StringW.h"
#include "standins/webserver/WebServer.h"

class WebServerFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()) << "error " << WSAGetLastError(); }

    static const wchar_t* Host() { return L"127.0.0.1"; }

    static long long MillisecondsBetween(WebServer::Clock::time_point from, WebServer::Clock::time_point to) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
    }

    WebServer server;
};

// A port on 127.0.0.1 that nothing listens on (it was free a moment ago).
inline uint16_t UnusedPort() {
    WebServer probe;
    if (!probe.Start())
        return 0;
    const uint16_t port = probe.Port();
    probe.Stop();
    return port;
}

inline std::string Narrow(const StringW& text) {
    const StringA narrow(text);
    return std::string(narrow.CStr(), narrow.length);
}
