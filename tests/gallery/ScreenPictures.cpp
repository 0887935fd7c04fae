// The access button at each edge of a screen, resting (half transparent) and looked at (opaque),
// and the screen-size question with its notice of a screen too large for the tracker. Both are
// topmost windows of their own, moved over the picture's window; behind the access button the
// picture's window stands for the desktop.
#include <memory>
#include <string>

#include "Gallery.h"
#include "core/ConfigStore.h"
#include "gaze/ProgramWindows.h"
#include "ui/CanvasSupport.h"
#include "ui/TreeSupport.h"
#include "ui/UIWindowsSlider.h"
#include "windows/AccessButtonWindow.h"
#include "windows/ScreenSizeWindow.h"

namespace {

// A quarter of a 1920 x 1080 screen, with the button at its size on such a screen (size setting 0).
constexpr Vector2<int> kDesktop{480, 270};
constexpr Vector2<int> kButton{96, 54};
constexpr Color32i kDesktopColour{58, 110, 165, 255};

Vector2<int> EdgePosition(int edge) {
    const int centreX = kDesktop.x / 2 - kButton.x / 2;
    const int centreY = kDesktop.y / 2 - kButton.y / 2;
    switch (edge) {
    case 1: return {centreX, 0};
    case 2: return {centreX, kDesktop.y - kButton.y};
    case 3: return {0, centreY};
    default: return {kDesktop.x - kButton.x, centreY};
    }
}

void ComposeAccessButton(gallery::Stage& stage, int edge, bool lookedAt) {
    canvastest::LoadResourceLibrary();
    ConfigStore* store = ConfigStore::Instance();
    store->SetInt(ActiveScreen, 0);
    store->SetInt(AccessButtonSize, 0);
    store->SetInt(MouseMode, 0);  // the paused mode keeps its icon on the button
    store->SetInt(AccessButton, edge);
    stage.Root().backgroundColor = kDesktopColour;
    // The desktop first: on a display without a window manager, Wine stacks a window mapped later
    // above one mapped earlier, whatever their topmost flags say.
    stage.Show();
    static ProgramWindows noOtherWindows;  // the picture shows this window alone
    AccessButtonWindow* window = AccessButtonWindow::InstanceWith(noOtherWindows);
    if (!window) {
        stage.Fail("no access button window");
        return;
    }
    stage.AtEnd([window, store] {
        delete window;
        store->SetInt(AccessButton, 0);
    });
    const Vector2<int> origin = stage.ScreenOrigin();
    const Vector2<int> at = EdgePosition(edge);
    treetest::GuiCall::On(window, [&] {
        window->SetRect({origin.x + at.x, origin.y + at.y}, kButton, false);
        if (lookedAt) {
            window->button->highlightLevel = 255;
            window->button->highlightTimer = 0;
            window->button->Invalidate();
        }
        window->UpdateOpacity();
    });
    const uint8_t opacity = lookedAt ? 255 : 128;
    bool settled = false;
    for (int i = 0; i < 200 && !settled; ++i) {
        Sleep(10);
        treetest::GuiCall::On(window, [&] { settled = window->fadeTimer == 0 && window->currentOpacity == opacity; });
    }
    if (!settled)
        stage.Fail("the access button did not reach its opacity");
}

void ComposeScreenSize(gallery::Stage& stage, bool tooLarge) {
    canvastest::LoadResourceLibrary();
    ScreenSizeWindow* window = ScreenSizeWindow::Instance();
    if (!window) {
        stage.Fail("no screen-size window");
        return;
    }
    stage.AtEnd([window] { delete window; });
    stage.Show();
    window->askedScreen = ScreenInfo(true);
    if (tooLarge) {
        ConfigStore::Instance()->SetInt(GeometryScreenWidth, 598);
        ConfigStore::Instance()->SetInt(GeometryScreenHeight, 336);
        window->maxDiagonal = 24;
        window->tooLarge = true;
        stage.AtEnd([] {
            ConfigStore::Instance()->SetInt(GeometryScreenWidth, 0);
            ConfigStore::Instance()->SetInt(GeometryScreenHeight, 0);
        });
    }
    window->FadeIn();
    const Vector2<int> origin = stage.ScreenOrigin();
    treetest::GuiCall::On(window, [&] {
        window->SetPosition(origin, false);
        window->DiagonalSlider()->SetValueSilently(240);
    });
}

const gallery::Registration screenPictures{
    {"access-button-top", kDesktop, [](gallery::Stage& s) { ComposeAccessButton(s, 1, false); }},
    {"access-button-top-looked-at", kDesktop, [](gallery::Stage& s) { ComposeAccessButton(s, 1, true); }},
    {"access-button-bottom", kDesktop, [](gallery::Stage& s) { ComposeAccessButton(s, 2, false); }},
    {"access-button-bottom-looked-at", kDesktop, [](gallery::Stage& s) { ComposeAccessButton(s, 2, true); }},
    {"access-button-left", kDesktop, [](gallery::Stage& s) { ComposeAccessButton(s, 3, false); }},
    {"access-button-left-looked-at", kDesktop, [](gallery::Stage& s) { ComposeAccessButton(s, 3, true); }},
    {"access-button-right", kDesktop, [](gallery::Stage& s) { ComposeAccessButton(s, 4, false); }},
    {"access-button-right-looked-at", kDesktop, [](gallery::Stage& s) { ComposeAccessButton(s, 4, true); }},
    {"screen-size-question", {800, 320}, [](gallery::Stage& s) { ComposeScreenSize(s, false); }},
    {"screen-size-too-large", {800, 320}, [](gallery::Stage& s) { ComposeScreenSize(s, true); }},
};

}  // namespace
