/*
 * Drops reports that show a placed point's number at another position, until one placed point is
 * reported at its own.
 */
#include "tracking/PrimedPointFilter.h"

#include <algorithm>
#include <utility>

void PrimedPointFilter::Await(std::vector<CalibrationPointPlacement> placed) {
    ScopedLock lock(lock_);
    awaited_ = std::move(placed);
}

void PrimedPointFilter::Clear() {
    ScopedLock lock(lock_);
    awaited_.clear();
}

bool PrimedPointFilter::Passes(int32_t number, int32_t x, int32_t y) {
    ScopedLock lock(lock_);
    const auto placed = std::find_if(awaited_.begin(), awaited_.end(),
                                     [number](const CalibrationPointPlacement& p) { return p.number == number; });
    if (placed == awaited_.end())
        return true;
    if (placed->x != x || placed->y != y)
        return false;
    // One match ends the wait for the whole list, so later reports pass with any coordinates.
    awaited_.clear();
    return true;
}
