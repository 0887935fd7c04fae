// The about window as the tray menu and the mode bar show it.
#include "Gallery.h"
#include "ui/TreeSupport.h"
#include "windows/AboutWindow.h"

namespace {

// The banner (360 x 96), the five lines and the button below them, and the 1-px frame.
constexpr Vector2<int> kAboutSize{362, 316};

void ComposeAboutWindow(gallery::Stage& stage) {
    AboutWindow* about = AboutWindow::Instance();
    if (!about) {
        stage.Fail("no about window");
        return;
    }
    stage.AtEnd([about] { delete about; });
    stage.Show();
    about->Show(ShowDefaultMode);
    // A topmost window of its own, moved over the picture's window.
    const Vector2<int> origin = stage.ScreenOrigin();
    Vector2<int> size;
    treetest::GuiCall::On(about, [&] {
        size = about->size;
        about->SetPosition(origin, false);
    });
    if (size != kAboutSize)
        stage.Fail("the about window is not at its minimum size");
}

const gallery::Registration aboutPictures{
    {"about-window", kAboutSize, ComposeAboutWindow},
};

}  // namespace
