// The picture a layered root last showed, kept in a DIB section while it fades, so that a step of
// the fade (a new constant alpha, nothing else) shows the same pixels again without drawing: a
// draw of a whole window and its read back cost tens of milliseconds under Wine, and a fade is a
// dozen steps 20 ms apart. UpdateLayeredWindow without a source, the system's way to change the
// alpha alone, succeeds under Wine but leaves the shown pixels as they were.
// GUI thread of the root only: UpdateLayeredWindow acts on the calling thread's own windows.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/Vector.h"
#include "ui/SoftwarePicture.h"

class KeptLayeredPicture {
public:
    // Copies size pixels from source's top-left corner (premultiplied, alpha included); nothing is
    // kept when that fails.
    void Keep(HDC source, const Vector2<int>& size);
    // Shows the kept picture as window's content with its top-left corner at topLeft, faded as a
    // whole by opacity. False when no picture of size is kept or the update failed.
    bool Show(HWND window, const Vector2<int>& topLeft, const Vector2<int>& size, uint8_t opacity) const;
    void Drop();

private:
    SoftwarePicture copy_;
};
