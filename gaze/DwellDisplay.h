// What gaze pointer control asks of the dwell icon. The program's is the dwell overlay, whose
// changing calls are posted to its GUI thread; tests put a display of their own in its place.
// Points are in tracked-screen coordinates.
#pragma once

#include <cstdint>

#include "core/Vector.h"

struct DwellIconSettings {
    uint32_t durationMs = 0;    // from the end of the delay to the click
    uint32_t startDelayMs = 0;  // nothing is drawn before it
    int32_t diameter = -1;      // the full circle; negative keeps the current one
    int32_t monitor = 0;        // the monitor the overlay covers (0 primary, 1 secondary)
};

class DwellDisplay {
public:
    virtual ~DwellDisplay() = default;

    virtual void Configure(const DwellIconSettings& settings) = 0;
    virtual void StartDwellAt(Vector2<int> point, void* owner) = 0;
    // The full circle as a still marker (the blink method's target).
    virtual void ShowMarkerAt(Vector2<int> point, void* owner) = 0;
    virtual void MoveTo(Vector2<int> point, void* requester) = 0;
    // Null hides the icon whoever holds it.
    virtual void Hide(void* requester) = 0;
    // Null: whether anyone holds the icon.
    virtual bool IsOwner(void* requester) const = 0;
    virtual bool IsIconVisible() const = 0;
};

// The dwell overlay singleton, created when first needed.
class DwellOverlayDisplay final : public DwellDisplay {
public:
    void Configure(const DwellIconSettings& settings) override;
    void StartDwellAt(Vector2<int> point, void* owner) override;
    void ShowMarkerAt(Vector2<int> point, void* owner) override;
    void MoveTo(Vector2<int> point, void* requester) override;
    void Hide(void* requester) override;
    bool IsOwner(void* requester) const override;
    bool IsIconVisible() const override;
};
