// A pointer that tests control, for cursor injection: it records every input sent with the time it
// came, moves its pointer where absolute moves say (unless told to stay, as Wine's pointer snaps
// back), can keep the pointer inside bounds as the system keeps it on the monitors, and reports a
// primary monitor of the size a test chooses.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core/CriticalSection.h"
#include "core/UniqueHandle.h"
#include "core/Vector.h"
#include "gaze/MouseDevice.h"

class FakeMouse final : public MouseDevice {
public:
    // A monitor of 65536 px makes absolute coordinates equal to pixels.
    static constexpr int kIdentityScreen = 65536;

    struct Sent {
        INPUT input;
        double atMs;  // on the same clock as NowMs
    };

    FakeMouse();

    bool GetPosition(Vector2<int>& out) override;
    bool Send(const INPUT& input) override;
    Vector2<int> PrimaryScreenSize() override;

    void SetPointer(const Vector2<int>& p);  // the user moves the mouse
    void SetScreen(const Vector2<int>& size);
    void SetFollowsMoves(bool follows);
    void SetBounds(const RECT& bounds);

    std::vector<Sent> Inputs() const;
    // Until count inputs have come; false when the time ran out.
    bool WaitForInputs(size_t count, DWORD milliseconds) const;
    // Until count inputs have come and the pointer was read after the last: a move is complete
    // with its read-back, and a test may move the pointer itself without being read back instead.
    bool WaitForReadBack(size_t count, DWORD milliseconds) const;

    static double NowMs();

private:
    mutable CriticalSection lock_;
    Vector2<int> pointer_;
    Vector2<int> screen_{kIdentityScreen, kIdentityScreen};
    bool followsMoves_ = true;
    bool bounded_ = false;
    RECT bounds_{};
    std::vector<Sent> inputs_;
    bool readSinceLastInput_ = false;
    UniqueEvent changed_;
};

// An input as the tests write what they expect: "move x,y", "left down", "right up"...
std::string Describe(const INPUT& input);
std::vector<std::string> Describe(const std::vector<FakeMouse::Sent>& sent);
