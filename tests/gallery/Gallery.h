// The picture gallery: the toolkit's controls and the program's windows in their states, as a
// person sees them. Each family of controls or windows adds its pictures from a file of its own,
// tests/gallery/<Family>Pictures.cpp, with a `gallery::Registration` at namespace scope:
//
//   const gallery::Registration buttonPictures{
//       {"button-states", {640, 220}, [](gallery::Stage& stage) { stage.Place(std::make_unique<UIWindowsButton>(),
//       ...); }},
//   };
//
// ui_gallery.exe shows each picture in a window of its own at a fixed spot of the screen, waits
// until every fade has ended and the screen holds still, reads the window back from the screen
// (layered overlays included) and saves it as <name>.png. A picture that draws nothing, or whose
// compose function reports a failure, fails the run.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/Time.h"
#include "core/Vector.h"
#include "ui/UIWindowsRoot.h"

class UIWindowsStatic;

namespace gallery {

class Stage;

struct Picture {
    std::string name;   // the file name without ".png": "<family>-<what>", lower case
    Vector2<int> size;  // of the window, in pixels
    // Builds the picture. Runs on the gallery's main thread before the window is shown, so it may
    // add elements directly; once it has called Stage::Show, changes go through Stage::OnGui.
    std::function<void(Stage&)> compose;
};

// Adds pictures to the gallery during static initialisation.
class Registration {
public:
    Registration(std::initializer_list<Picture> pictures);
};

// Every registered picture, by name.
std::vector<Picture> AllPictures();

// The DPI factor of a 1920 x 1080 screen at 150 % (144 DPI): 1.35 on both axes, shrunk from 1.5
// so that the screen still holds 800 scaled pixels in height.
Vector2<double> FullHdAt150Percent();
// compose on a screen of that DPI factor (ui/DpiScale.h); the measured factor is back once the
// picture has been taken. Only windows built inside compose take the factor.
std::function<void(Stage&)> AtScreenScale(Vector2<double> factor, std::function<void(Stage&)> compose);

// The window of one picture and what a compose function does with it.
class Stage {
public:
    Stage(UIWindowsRoot& root, const Vector2<int>& screenOrigin);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    UIWindowsRoot& Root() { return root_; }
    // The window's top-left corner on the screen.
    Vector2<int> ScreenOrigin() const { return origin_; }

    // Adds element to the window at (x, y) with size (w, h), shown; returns it.
    template <typename T>
    T* Place(std::unique_ptr<T> element, int x, int y, int w, int h) {
        T* placed = element.get();
        PlaceElement(std::move(element), x, y, w, h);
        return placed;
    }
    // A small caption naming what the picture shows there, centred in its rectangle.
    UIWindowsStatic* Caption(const wchar_t* text, int x, int y, int w, int h);

    // Shows the window now (the gallery shows it after compose otherwise). Showing runs the tree's
    // gaze tick once, which fades out any highlight that no gaze or pointer holds: set highlights
    // after Show, through OnGui.
    void Show();
    bool IsShown() const { return shown_; }
    // Runs body on the window's GUI thread and waits for it; false when the window dropped it.
    bool OnGui(const std::function<void()>& body);
    // Holds the toolkit's clock (ui/UiClock.h) at `at` until the picture has been taken, so what
    // runs on elapsed time (a dwell countdown, an eye's loss) stands still; AdvanceClock moves it.
    void FreezeClock(Time at);
    void AdvanceClock(int ms);
    // Runs after the picture has been taken, before the window closes; the latest first.
    void AtEnd(std::function<void()> cleanup);
    // Marks the picture failed; it is still saved, so the failure can be looked at.
    void Fail(const std::string& why);
    const std::vector<std::string>& Failures() const { return failures_; }

private:
    void PlaceElement(std::unique_ptr<UIWindows> element, int x, int y, int w, int h);

    UIWindowsRoot& root_;
    Vector2<int> origin_;
    bool shown_ = false;
    bool clockFrozen_ = false;
    std::vector<std::function<void()>> cleanups_;
    std::vector<std::string> failures_;
};

}  // namespace gallery
