// The process-wide dwell overlay: a transparent, click-through, topmost window over the whole
// tracked monitor that shows the one dwell icon. Every party that clicks by gaze (the pointer step,
// gaze activation of controls, the access button, The Grid 2 support) shows its dwell through it.
//
// One owner (any address that identifies the party) holds the icon at a time. `StartDwellAt` and
// `ShowMarkerAt` always take it; `MoveTo` and `Hide` act only for the holder, for a null owner, or
// when no one holds it, so a party never disturbs another's dwell. Points are in tracked-screen
// coordinates, which are the overlay's client coordinates.
//
// Every operation may be called from any thread. The changing ones are posted to the overlay's GUI
// thread (started when needed) and return at once; on that thread they act directly, in the order
// they were made, and that is where the owner rule of `MoveTo` and `Hide` is judged. A `MoveTo`
// that repeats the call posted just before it (same point, same requester) is not posted: it
// could change nothing. `IsOwner` alone reads the owner at once, without waiting for calls still on
// their way.
#pragma once

#include <atomic>

#include "core/CriticalSection.h"
#include "core/Singleton.h"
#include "core/Vector.h"
#include "ui/SoftwarePicture.h"
#include "ui/UIWindowsDwellIcon.h"
#include "ui/UIWindowsRoot.h"

// The singleton is Instance() (created on first call; null only when it could not be allocated)
// or Existing(); it goes with its window, not by DestroyInstance.
class UIWindowsDwellOverlay : public UIWindowsRoot, public Singleton<UIWindowsDwellOverlay> {
public:
    UIWindowsDwellOverlay();
    ~UIWindowsDwellOverlay() override;

    StringW GetWindowTitle() override;
    void OnCreate() override;
    // Only the icon has pixels: a frame of its animation draws and shows the icon's square alone.
    std::optional<Rect<int>> GetLayeredContent() override;
    // The icon's circle is painted by the processor: a frame every 20 ms through a drawing device
    // would cost a texture, a read-back and the device's own thread for a few thousand pixels.
    HDC PaintLayeredContent(RenderContext* context, const Vector2<int>& extent, const Rect<int>& moved) override;

    // Takes the icon, shows it centred at point and starts a dwell animation.
    void StartDwellAt(Vector2<int> point, void* newOwner);
    // Takes the icon and shows the full circle at point as a still marker.
    void ShowMarkerAt(Vector2<int> point, void* newOwner);
    // Moves the holder's visible icon (null: whoever holds it).
    void MoveTo(Vector2<int> point, void* requester);
    // Stops and hides the holder's icon and releases it; null hides it whoever holds it.
    void Hide(void* requester);
    // The window's own Hide stays reachable beside the icon's.
    using UIWindowsRoot::Hide;
    // While held, taking the icon does not show the window: a suspended program keeps its overlays
    // hidden. Set before the window's hide is queued, it also holds off a dwell call that was
    // already on its way, which would otherwise show the window again behind that hide.
    void HoldHidden(bool held) { heldHidden_ = held; }
    // Null: whether anyone holds the icon; otherwise whether requester does. Reads without a lock,
    // so a call still on its way to the GUI thread is not yet seen.
    bool IsOwner(void* requester) const;
    // Whether requester's latest StartDwellAt or ShowMarkerAt is still on its way to the GUI thread
    // (no later claim or hide of it was made): the icon is about to be its own.
    bool IsClaimPending(void* requester) const;

    UIWindowsDwellIcon* icon = nullptr;  // owned by the element tree
    std::atomic<void*> owner{nullptr};

private:
    // The last call posted: a MoveTo equal to it is dropped.
    struct LastCall {
        int32_t x = 0;
        int32_t y = 0;
        void* requester = nullptr;
        bool move = false;  // it was a MoveTo
    };
    void NoteCall(const Vector2<int>& point, void* requester, bool move);
    bool MayChange(void* requester) const;
    void ShowOverlayIfHidden();
    void TakeIcon(const Vector2<int>& point, void* newOwner);

    // The party of the latest StartDwellAt or ShowMarkerAt, set as the call is made; null once a
    // hide was asked for it.
    std::atomic<void*> claimant_{nullptr};
    std::atomic<bool> heldHidden_{false};
    SoftwarePicture picture_;  // GUI thread, under the element lock as every render
    CriticalSection lastCallLock_;
    LastCall lastCall_;
};
