// The reports of a primed calibration's start that must not reach the manager. The second family
// primes each calibration: started and aborted before the points are placed, it announces its first
// point where the device held it, and that announcement may come through the library's callback
// after the real calibration began, even after the real report (which the wizard would then leave
// for a point the user was never asked to look at). Until the real calibration reports a point
// where it was placed, a report of a placed point's number at another place is the priming's.
//
// Threads: Await and Clear on the callers of the calibration operations, Passes on the library's
// callback thread; one lock of its own, taken last.
#pragma once

#include <cstdint>
#include <vector>

#include "core/CriticalSection.h"

// One calibration point as the calibration asks the library to place it.
struct CalibrationPointPlacement {
    int32_t number;
    int32_t x;  // pixels relative to the tracked screen's top left
    int32_t y;
};

class PrimedPointFilter {
public:
    // A primed calibration placed at these points is about to start.
    void Await(std::vector<CalibrationPointPlacement> placed);
    // Any other calibration step: later reports are the library's own again.
    void Clear();
    // Whether the report (number, x, y) reaches the manager. A report at a placed point's place
    // ends the waiting; point 0 and points that were not placed are never held back.
    bool Passes(int32_t number, int32_t x, int32_t y);

private:
    CriticalSection lock_;
    std::vector<CalibrationPointPlacement> awaited_;  // empty: nothing awaited
};
