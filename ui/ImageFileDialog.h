// The system's open-file dialog that asks the user for an image file. It sits behind this small
// interface so that tests of the image box can answer it without a person; the program always uses
// the system's.
#pragma once

#include <windows.h>

#include "core/StringW.h"

class ImageFileDialog {
public:
    virtual ~ImageFileDialog() = default;
    // Blocks in the dialog's modal loop until it closes. The chosen path; empty when the user
    // cancelled or the dialog could not be shown.
    virtual StringW Ask(HWND owner) = 0;
};

// GetOpenFileNameW for an existing picture file, titled "Select image".
class SystemImageFileDialog final : public ImageFileDialog {
public:
    StringW Ask(HWND owner) override;
};
