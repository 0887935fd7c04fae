// The running program's windows as another program sees them: found by class, judged by whether
// they are shown, and the remote-control client that drives them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "services/RemoteTestSupport.h"
#include "support/ChildProcess.h"
#include "support/WaitUntil.h"

namespace programtest {

inline const StringW kRemotePipe = L"\\\\.\\pipe\\QVLXTComm";

// Codes of the remote-control protocol, as a client program knows them.
enum RemoteCode : uint8_t {
    kShowModes = 1,
    kOpenWizard = 2,
    kOpenConfig = 3,
    kCalibrate = 4,
    kCalibrateZeroPoint = 5,
    kMinimize = 6,
    kRegister = 10,
    kUnregister = 12,
    kChangeMode = 18,
    kSuspend = 22,
    kResume = 24,
};

// The program's top-level window of a class, waiting for it to be made; null when it never is.
inline HWND FindProgramWindow(const ChildProcess& program, const wchar_t* className, DWORD waitMs = 5000) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND window = FindWindowExW(nullptr, nullptr, className, nullptr); window;
                 window = FindWindowExW(nullptr, window, className, nullptr)) {
                DWORD process = 0;
                GetWindowThreadProcessId(window, &process);
                if (process == program.ProcessId()) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        waitMs);
    return found;
}

inline bool BecomesShown(HWND window, bool shown) {
    return WaitUntil([&] { return (IsWindowVisible(window) != FALSE) == shown; });
}

// Whether a person sees the window: some of a grid of its pixels on the screen have its colour
// (a layered window drawn fully transparent shows only what lies below it).
inline bool ShowsColour(HWND window, COLORREF colour) {
    RECT r{};
    if (!GetWindowRect(window, &r))
        return false;
    HDC screen = GetDC(nullptr);
    int matches = 0;
    for (int i = 1; i < 10; ++i) {
        for (int j = 1; j < 10; ++j) {
            const int x = r.left + (r.right - r.left) * i / 10;
            const int y = r.top + (r.bottom - r.top) * j / 10;
            matches += GetPixel(screen, x, y) == colour ? 1 : 0;
        }
    }
    ReleaseDC(nullptr, screen);
    return matches > 0;
}

// The program's mouse mode: the mode-change command answers with the mode it replaces, and a
// second one puts that mode back.
inline std::optional<uint8_t> ReadMouseMode(remotetest::RemoteClient& client) {
    using remotetest::Code;
    if (!client.Send(Code(kChangeMode) + Code(0)))
        return std::nullopt;
    const std::optional<std::string> reply = client.Receive();
    if (!reply || reply->size() != 2)
        return std::nullopt;
    const uint8_t mode = static_cast<uint8_t>((*reply)[1]);
    if (!client.Send(Code(kChangeMode) + Code(mode)) || !client.Receive())
        return std::nullopt;
    return mode;
}

}  // namespace programtest
