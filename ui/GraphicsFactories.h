// The process-wide graphics objects: the Direct2D factory (multi-threaded, shared by every GUI
// thread), the Direct3D 10.1 device behind layered windows, the DirectWrite factory and the WIC
// imaging factory. Each is made on first use under a lock of its own and kept until the process
// ends; a creation that fails is tried again on the next request and yields null meanwhile.
// `SharedDrawLock` serialises drawing across every render target of the process; shut-down ends
// all drawing with `EndDrawingForGood`.
#pragma once

#include <d2d1.h>
#include <d3d10_1.h>
#include <dwrite.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <atomic>

#include "core/CriticalSection.h"

ID2D1Factory* SharedD2DFactory();
// A factory of its own for targets that draw into pictures (WIC bitmaps). Under Wine a factory's
// window and picture targets share one Direct3D device, and once a window drawn through it is
// destroyed, that device draws nothing any more: every later picture (the tray icon's colour
// among them) came back empty. A factory without window targets keeps its device.
ID2D1Factory* SharedPictureD2DFactory();
IDWriteFactory* SharedDWriteFactory();
IWICImagingFactory* SharedImagingFactory();

// Held by whichever thread draws with Direct2D, from opening a draw to closing it, and while a
// target is made or released: one thread at a time, whatever the target. Under Wine the factory's
// window and image targets share one Direct3D device (and layered targets share ours), and every
// Direct2D primitive swaps its target's state into that device's single immediate context and
// back; a multi-threaded factory does not serialise that there. Two GUI threads drawing at once
// leave a dead target's state in the device, the next draw faults inside Direct3D, Wine swallows
// the fault in the window procedure, and Direct3D's own lock stays owned for ever: every later
// draw of the process hangs. Taken before any render context's own lock (ui/RenderContext.h).
CriticalSection& SharedDrawLock();

// Shut-down: from this call on no draw of the process opens any more, for good. A draw already
// open finishes; one waiting for the draw lock takes it only to give it back at once, so a window
// that closes waits for that one draw at most, not for a queue of draws nobody will see.
void EndDrawingForGood();
bool DrawingEnded();

// The device is handed out with a reference of the caller's own, because a lost device is
// replaced (DropSharedD3DDevice) while textures made from it may still be alive.
Microsoft::WRL::ComPtr<ID3D10Device1> SharedD3DDevice();
// Forgets the shared device when it is still the one given, so the next request makes a new one.
void DropSharedD3DDevice(ID3D10Device1* lost);

// Logs a failed graphics call once per reporter, until Clear: a window that cannot get a target
// tries again on every paint and would otherwise fill the log.
class GraphicsFailureLog {
public:
    void Report(const wchar_t* what, HRESULT result);
    void Clear() { reported_.store(false, std::memory_order_relaxed); }

private:
    std::atomic<bool> reported_{false};
};
