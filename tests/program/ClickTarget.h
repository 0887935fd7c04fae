// A user's application for tests of what the pointer does to other programs: click_target.exe runs
// as a process of its own with a window at a screen rectangle, and this side reads back the mouse
// messages the window received, in screen coordinates.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace programtest {

struct MouseRecord {
    uint64_t tick = 0;    // GetTickCount64 when the window handled the message
    std::string message;  // move, left-down, left-up, left-double, right-down, ...
    POINT at{};
};

// Whether p is within radius pixels of q.
bool Near(const POINT& p, const POINT& q, int radius);

class ClickTarget {
public:
    explicit ClickTarget(const RECT& rect);
    // Ends the program.
    ~ClickTarget();
    ClickTarget(const ClickTarget&) = delete;
    ClickTarget& operator=(const ClickTarget&) = delete;

    // Starts the program and waits until its window is shown.
    bool Start();
    POINT Center() const { return {(rect_.left + rect_.right) / 2, (rect_.top + rect_.bottom) / 2}; }

    // Everything received so far, oldest first.
    std::vector<MouseRecord> Records() const;
    // Only the button messages.
    std::vector<MouseRecord> Buttons() const;
    // Polls the records until done holds for them or timeoutMs passed; returns done's last answer.
    bool WaitUntil(const std::function<bool(const std::vector<MouseRecord>&)>& done, DWORD timeoutMs) const;

private:
    RECT rect_;
    TempFolder folder_;
    ChildProcess process_;
};

// Puts the display's own pointer (Wine's X pointer) at p, or a pixel beside it, so that Wine's later
// reports of the pointer's place agree with where injected input put it. Wine moves its X pointer
// only when SetCursorPos changes the place it keeps, and injected moves may already have made
// that p: a first step beside it makes sure the pointer moves.
void PutDisplayPointerAt(const POINT& p);

// The button messages of records as "left-down 640,400; left-up 640,400" for readable failures.
std::string Describe(const std::vector<MouseRecord>& records);

}  // namespace programtest
