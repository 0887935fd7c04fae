/*
 * Collects the pictures that other files register and gives a compose function the Stage it builds
 * its window on. Registrations append to one shared list, and AllPictures hands out a sorted copy
 * of it. Until Show succeeds a Stage changes the window directly; after that, PlaceElement goes
 * through OnGui to the window's own thread. Failures gather as text for the caller to read, and
 * cleanups wait for the destructor. The frozen clock is shared by the whole program, so its
 * restoration is one of those cleanups.
 */
#include "Gallery.h"

#include <algorithm>
#include <atomic>
#include <optional>

#include "ui/DpiScale.h"
#include "ui/TreeSupport.h"
#include "ui/UIWindowsStatic.h"
#include "ui/UiClock.h"

namespace gallery {

namespace {

// A function-local list: registrations in other files may run before any global of this one.
std::vector<Picture>& Registered() {
    static std::vector<Picture> pictures;
    return pictures;
}

constexpr double kCaptionPoints = 11.0;

// Microseconds; atomic because one thread can move the clock while a window's thread reads it
// through FrozenNow.
std::atomic<uint64_t> frozenClock{0};

Time FrozenNow() {
    return Time(frozenClock.load());
}

}  // namespace

Registration::Registration(std::initializer_list<Picture> pictures) {
    for (const Picture& picture : pictures)
        Registered().push_back(picture);
}

std::vector<Picture> AllPictures() {
    // A copy, so sorting leaves the list itself alone. The order in which files register is not
    // fixed, and sorting by name makes each run take the pictures in the same order.
    std::vector<Picture> pictures = Registered();
    std::sort(pictures.begin(), pictures.end(), [](const Picture& a, const Picture& b) { return a.name < b.name; });
    return pictures;
}

Vector2<double> FullHdAt150Percent() {
    // 144 / 96 gives 1.5, but 1080 / 1.5 is only 720 scaled pixels, under the 800 wanted; 1080 /
    // 800 gives the 1.35.
    return ComputeDpiScale(144, 144, [] { return Vector2<int>{1920, 1080}; });
}

std::function<void(Stage&)> AtScreenScale(Vector2<double> factor, std::function<void(Stage&)> compose) {
    return [factor, compose](Stage& stage) {
        OverrideScreenDpiScale(factor);
        // Registered first, so it runs last: after the windows built at this factor are gone.
        stage.AtEnd([] { OverrideScreenDpiScale(std::nullopt); });
        compose(stage);
    };
}

Stage::Stage(UIWindowsRoot& root, const Vector2<int>& screenOrigin) : root_(root), origin_(screenOrigin) {}

Stage::~Stage() {
    for (auto cleanup = cleanups_.rbegin(); cleanup != cleanups_.rend(); ++cleanup)
        (*cleanup)();
}

void Stage::PlaceElement(std::unique_ptr<UIWindows> owned, int x, int y, int w, int h) {
    UIWindows* element = owned.get();
    element->position = {x, y};
    element->size = {w, h};
    // Capturing by reference is enough, as OnGui waits for the body before these locals go.
    auto add = [&] {
        element->flags |= ElementVisible;
        root_.AddChild(std::move(owned));
        element->currentOpacity = element->shownOpacity;
        // An element added late missed the window's own showing, so it gets its OnShow and a
        // repaint here.
        if (shown_) {
            element->OnShow();
            root_.Invalidate();
        }
    };
    if (shown_)
        OnGui(add);
    else
        add();
}

UIWindowsStatic* Stage::Caption(const wchar_t* text, int x, int y, int w, int h) {
    auto caption = std::make_unique<UIWindowsStatic>();
    caption->captionFont.SetSize(kCaptionPoints);
    caption->captionFont.SetAlignment(kAlignCentre);
    caption->captionFont.SetColor({60, 60, 60, 255});
    caption->SetText(LocalizedText(text));
    return Place(std::move(caption), x, y, w, h);
}

void Stage::Show() {
    // The gallery calls Show again after compose, so a second call on a shown window must do
    // nothing.
    if (shown_)
        return;
    root_.Show(ShowDefaultMode);
    shown_ = root_.hwnd != nullptr;
    if (!shown_)
        Fail("the window could not be made");
}

bool Stage::OnGui(const std::function<void()>& body) {
    return treetest::GuiCall::On(&root_, body);
}

void Stage::FreezeClock(Time at) {
    // Stored before the clock is switched, so FrozenNow does not hand out the initial 0.
    frozenClock.store(at.microseconds);
    // A later call only moves the time. Saving the clock again would record FrozenNow as the
    // previous one, and the real clock would not come back.
    if (clockFrozen_)
        return;
    clockFrozen_ = true;
    const UiClockFunction previous = SetUiClock(&FrozenNow);
    AtEnd([previous] { SetUiClock(previous); });
}

void Stage::AdvanceClock(int ms) {
    frozenClock.store((FrozenNow() + ms).microseconds);
}

void Stage::AtEnd(std::function<void()> cleanup) {
    cleanups_.push_back(std::move(cleanup));
}

void Stage::Fail(const std::string& why) {
    failures_.push_back(why);
}

}  // namespace gallery
