// The timers of one root window's elements. Every element timer is a Win32 timer of the root's
// window; elements that ask for the same interval share one, and a new timer takes the lowest id
// (from 1) that no timer uses. An exclusive timer belongs to one element and fires once.
// GUI thread only: SetTimer works only for windows of the calling thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

class UIWindows;

class ElementTimers {
public:
    // The id of the shared timer of that interval, made when there is none; 0 when SetTimer fails.
    int Start(HWND window, UIWindows* element, int ms);
    // A timer of its own for element that fires once; 0 when SetTimer fails.
    int StartExclusive(HWND window, UIWindows* element, int ms);
    // Takes element off timer id; the timer ends with its last element. False for an unknown id.
    bool Stop(HWND window, UIWindows* element, int id);
    // For WM_TIMER: calls call(element) once for every element of timer id, in the order they
    // joined. An exclusive timer is gone before the calls; an element forgotten meanwhile is skipped.
    void Fire(HWND window, int id, const std::function<void(UIWindows*)>& call);
    // An element that is going away: off every timer, and off every Fire in progress (nested ones too).
    void Forget(HWND window, UIWindows* element);

    bool IsRunning(int id) const;

private:
    struct TimerRecord {
        int32_t id;
        int32_t interval;
        uint8_t exclusive;
        std::vector<UIWindows*> elements;
    };

    int Create(HWND window, UIWindows* element, int ms, bool exclusive);
    int LowestFreeId() const;
    TimerRecord* Find(int id);
    void Remove(HWND window, int id);

    std::vector<TimerRecord> records_;
    std::vector<std::vector<UIWindows*>*> firing_;  // the elements of each Fire in progress, innermost last
    // One list per nesting depth, kept with its capacity, so a firing allocates nothing; a deque,
    // since a nested firing's new depth must not move the lists that firing_ points at.
    std::deque<std::vector<UIWindows*>> dueByDepth_;
};
