/*
 * Stands in for the mouse in tests: the code under test calls GetPosition and Send, while a test
 * sets the conditions and waits for results. State is shared under lock_, and both calls signal
 * changed_ once they have released it. The waits look at the state again after a signal, since a
 * signal alone does not say what changed.
 */
#include "FakeMouse.h"

#include <algorithm>

#include "core/Rounding.h"
#include "support/WaitUntil.h"

FakeMouse::FakeMouse() : changed_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

bool FakeMouse::GetPosition(Vector2<int>& out) {
    {
        ScopedLock lock(lock_);
        out = pointer_;
        readSinceLastInput_ = true;
    }
    SetEvent(changed_.Get());
    return true;
}

bool FakeMouse::Send(const INPUT& input) {
    {
        ScopedLock lock(lock_);
        // Stamped under the lock, so times follow the order of the list.
        inputs_.push_back({input, NowMs()});
        readSinceLastInput_ = false;
        if (followsMoves_ && (input.mi.dwFlags & MOUSEEVENTF_ABSOLUTE)) {
            // On a screen 1920 wide, 65535 lands on 1919, the last pixel. Doubles keep the product
            // from overflowing an int.
            int x = RoundToInt(static_cast<double>(input.mi.dx) * (screen_.x - 1) / 65535.0);
            int y = RoundToInt(static_cast<double>(input.mi.dy) * (screen_.y - 1) / 65535.0);
            if (bounded_) {
                // Both edges are included: with right at 100, x may be 100.
                x = std::clamp<int>(x, bounds_.left, bounds_.right);
                y = std::clamp<int>(y, bounds_.top, bounds_.bottom);
            }
            pointer_ = {x, y};
        }
    }
    SetEvent(changed_.Get());
    return true;
}

Vector2<int> FakeMouse::PrimaryScreenSize() {
    ScopedLock lock(lock_);
    return screen_;
}

void FakeMouse::SetPointer(const Vector2<int>& p) {
    ScopedLock lock(lock_);
    // Neither clamped, recorded nor signalled.
    pointer_ = p;
}

void FakeMouse::SetScreen(const Vector2<int>& size) {
    ScopedLock lock(lock_);
    screen_ = size;
}

void FakeMouse::SetFollowsMoves(bool follows) {
    ScopedLock lock(lock_);
    followsMoves_ = follows;
}

void FakeMouse::SetBounds(const RECT& bounds) {
    ScopedLock lock(lock_);
    bounded_ = true;
    bounds_ = bounds;
}

std::vector<FakeMouse::Sent> FakeMouse::Inputs() const {
    ScopedLock lock(lock_);
    return inputs_;
}

bool FakeMouse::WaitForInputs(size_t count, DWORD milliseconds) const {
    return WaitUntilSignalled(changed_.Get(), milliseconds, [&] { return Inputs().size() >= count; });
}

bool FakeMouse::WaitForReadBack(size_t count, DWORD milliseconds) const {
    // Count and flag are read under one lock, so an input cannot slip in between them.
    return WaitUntilSignalled(changed_.Get(), milliseconds, [&] {
        ScopedLock lock(lock_);
        return inputs_.size() >= count && readSinceLastInput_;
    });
}

double FakeMouse::NowMs() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    // At 10 MHz, 15000 ticks give 1.5 ms.
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

std::string Describe(const INPUT& input) {
    const DWORD flags = input.mi.dwFlags;
    // Tested first because a move combines flags, while the switch matches single flags exactly.
    if (flags & MOUSEEVENTF_ABSOLUTE)
        return "move " + std::to_string(input.mi.dx) + "," + std::to_string(input.mi.dy);
    switch (flags) {
    case MOUSEEVENTF_LEFTDOWN: return "left down";
    case MOUSEEVENTF_LEFTUP: return "left up";
    case MOUSEEVENTF_RIGHTDOWN: return "right down";
    case MOUSEEVENTF_RIGHTUP: return "right up";
    default: return "flags " + std::to_string(flags);
    }
}

std::vector<std::string> Describe(const std::vector<FakeMouse::Sent>& sent) {
    std::vector<std::string> result;
    for (const FakeMouse::Sent& s : sent)
        result.push_back(Describe(s.input));
    return result;
}
