/*
 * Passes dwell icon requests on to the dwell overlay singleton. Calls that change something fetch
 * it with Instance() and are dropped when that gives null, while the two queries use Existing()
 * and answer false without an overlay. Only Configure is posted to the GUI thread from here,
 * through the stateless configurator; the other calls go straight to the overlay's own methods.
 */
#include "gaze/DwellDisplay.h"

#include "ui/GuiThreadCall.h"
#include "ui/UIWindowsDwellOverlay.h"

namespace {

// Runs on the dwell overlay's GUI thread, where the icon lives. Stateless: posted calls need an
// object to call, and one serves them all.
struct IconConfigurator {
    void Apply(UIWindowsDwellOverlay* overlay, DwellIconSettings settings) {
        UIWindowsDwellIcon* icon = overlay->icon;
        icon->SetStyle(DwellStyleCircle);
        icon->duration = settings.durationMs;
        icon->step = 0;  // progress follows the clock
        icon->delay = settings.startDelayMs;
        // Zero still counts as a size here; only a negative diameter, which is the default, skips
        // the call.
        if (settings.diameter >= 0)
            icon->SetDiameter(settings.diameter);
        overlay->SetMonitor(settings.monitor);
    }
};

IconConfigurator configurator;

}  // namespace

void DwellOverlayDisplay::Configure(const DwellIconSettings& settings) {
    UIWindowsDwellOverlay* overlay = UIWindowsDwellOverlay::Instance();
    if (!overlay)
        return;
    // When the post is refused, the same settings are applied on the calling thread, so they are
    // not lost.
    if (!PostToGuiThread(overlay, &configurator, &IconConfigurator::Apply, overlay, settings))
        configurator.Apply(overlay, settings);
}

void DwellOverlayDisplay::StartDwellAt(Vector2<int> point, void* owner) {
    if (UIWindowsDwellOverlay* overlay = UIWindowsDwellOverlay::Instance())
        overlay->StartDwellAt(point, owner);
}

void DwellOverlayDisplay::ShowMarkerAt(Vector2<int> point, void* owner) {
    if (UIWindowsDwellOverlay* overlay = UIWindowsDwellOverlay::Instance())
        overlay->ShowMarkerAt(point, owner);
}

void DwellOverlayDisplay::MoveTo(Vector2<int> point, void* requester) {
    if (UIWindowsDwellOverlay* overlay = UIWindowsDwellOverlay::Instance())
        overlay->MoveTo(point, requester);
}

void DwellOverlayDisplay::Hide(void* requester) {
    if (UIWindowsDwellOverlay* overlay = UIWindowsDwellOverlay::Instance())
        overlay->Hide(requester);
}

bool DwellOverlayDisplay::IsOwner(void* requester) const {
    // Asking who holds the icon must not create the overlay as a side effect.
    UIWindowsDwellOverlay* overlay = UIWindowsDwellOverlay::Existing();
    return overlay && overlay->IsOwner(requester);
}

bool DwellOverlayDisplay::IsIconVisible() const {
    UIWindowsDwellOverlay* overlay = UIWindowsDwellOverlay::Existing();
    return overlay && overlay->icon && overlay->icon->IsShown();
}
