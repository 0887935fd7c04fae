// The box that lets the user pick an image file: a framed box (the look of the option boxes) with
// a caption at the left and the current picture in a square at the right. Activating it by mouse
// or keyboard opens the open-file dialog; a chosen path is handed back to the box from its
// window's message loop, after the dialog has closed, and reported to the owner, who loads the
// picture (LoadPicture) and stores the setting. A cancelled dialog tells nobody. While the dialog
// is open no control of the window takes the gaze, and the box opens no second dialog.
//
// The gaze does not open it: the system's dialog takes neither gaze activation nor the gaze
// pointer (which rests while the program's windows are shown), so a user of the eyes alone could
// neither pick a file nor cancel. The box takes no dwell.
//
// GUI thread only, like every element.
#pragma once

#include <cstdint>
#include <memory>

#include "core/LocalizedText.h"
#include "core/StringW.h"
#include "ui/ImageFileDialog.h"
#include "ui/UIWindowsPressableBox.h"

class UIWindowsImageBox : public UIWindowsPressableBox {
public:
    UIWindowsImageBox();
    ~UIWindowsImageBox() override;

    void Draw(RenderContext* context, const Rect<int>& rect) override;
    // Id 1 goes on to the owner.
    int OnCommand(UIWindowsControl* source, int commandId) override;
    // Opens the dialog; neither activation list hears of it.
    void Activate() override;
    // Nothing: the dialog is offered only to a hand.
    void GazeActivate() override;

    StringW GetImagePath() const { return imagePath; }
    void SetDialogTitle(const LocalizedText& title);
    // The path chosen in the dialog, on the GUI thread: stored, then the owner is told.
    void OnImageChosen(StringW path);
    // The owner's part: loads the file into the picture; false (and no picture) when it does not load.
    bool LoadPicture(const StringW& path);
    // Tests answer the dialog in place of a person.
    void SetFileDialog(std::unique_ptr<ImageFileDialog> dialog);

    bool IsDialogOpen() const { return dialogOpen; }
    // Where the picture is drawn inside the box's rectangle r.
    Rect<int> PictureRect(const Rect<int>& r);

    Image picture;  // guarded by elementLock
    uint8_t pictureInset = 5;

private:
    StringW imagePath;
    LocalizedText dialogTitle;
    bool dialogOpen = false;
    std::unique_ptr<ImageFileDialog> fileDialog;
};
