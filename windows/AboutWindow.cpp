/*
 * Builds a stack of banner and text lines with a close button below, sizes the window around them
 * and centres it on the configured monitor. The constructor subscribes to settings changes and
 * then starts the window; OnCreate fills it, sets the minimum size and places it, and later
 * notices are marshalled to CentreOnActiveScreen. The banner's size is measured while the contents
 * are built and feeds the minimum size, so building must come first. The subscription ends in
 * OnDestroy and again in the destructor.
 */
#include "windows/AboutWindow.h"

#include <memory>

#include "core/Callback.h"
#include "core/ConfigStore.h"
#include "core/Rounding.h"
#include "core/StringW.h"
#include "core/TextIds.h"
#include "ui/Palette.h"
#include "ui/RenderContext.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsImage.h"
#include "ui/UIWindowsStatic.h"

using layoutrules::Pixels;
using layoutrules::Stacked;

namespace {

constexpr unsigned kBannerIcon = 200;
constexpr unsigned kAboutTitleText = 1005;
constexpr unsigned kAboutCloseText = 1006;
constexpr unsigned kInfoTexts[] = {1160, 1161, 1162};
constexpr unsigned kCopyrightText = 1163;
constexpr const wchar_t* kVersion = L"1.9.4.0";
constexpr int kCopyrightYear = 2017;

constexpr int kLineHeight = 26;
constexpr double kLinePoints = 12.0;
constexpr int kLineCount = 5;
constexpr int kButtonHeight = 78;
constexpr int kButtonMargin = 5;
// Room under the banner that the minimum size keeps: the lines, and the button below them with its
// margins. 182 px, the lines and half the button, let the button cover the copyright line.
constexpr int kRoomBelowBanner = kLineCount * kLineHeight + kButtonHeight + 2 * kButtonMargin;
constexpr float kButtonWidthPercent = 40.0f;

constexpr Color32i kAboutWhite{255, 255, 255, 255};

// Full width, stacked below the previous child.
void StackFullWidth(UIWindows& element, int height) {
    element.layout.x = Pixels(0);
    element.layout.right = Pixels(0);
    element.layout.y = Stacked(0);
    element.layout.height = Pixels(height);
    element.Show(ShowDefaultMode);
}

std::unique_ptr<UIWindowsStatic> Line(const LocalizedText& text) {
    auto line = std::make_unique<UIWindowsStatic>();
    line->SetText(text);
    line->captionFont.SetSize(kLinePoints);
    line->captionFont.SetAlignment(kAlignCentre);
    StackFullWidth(*line, kLineHeight);
    return line;
}

}  // namespace

AboutWindow::AboutWindow() {
    windowClass.lpszClassName = L"AboutWindow";
    frameFlags = FrameCustom | FrameTopmostTool | FrameCloseHides | FrameEscCloses | FrameLayered;
    behaviourFlags &= static_cast<uint8_t>(~WindowHasCaption);
    backgroundColor = kAboutWhite;
    borderColor = palette::kAccent;
    borderWidths = Rect<int>(1, 1, 1, 1);
    gazeActivationEnabled = true;
    if (ConfigStore* store = ConfigStore::Instance())
        store->changeListeners.Add(
            this, MakeMarshalledCallback<UIWindowsRoot>(this, this, &AboutWindow::CentreOnActiveScreen));
    // The window exists before any notice arrives: a notice that had to start it would wait for its
    // OnCreate, which reads the store whose lock the notifying thread holds.
    Start();
}

AboutWindow::~AboutWindow() {
    if (ConfigStore* store = ConfigStore::Existing())
        store->changeListeners.Remove(this);
    ForgetInstance(this);
    Close();
}

StringW AboutWindow::GetWindowTitle() {
    return LocalizedText(kAboutTitleText).GetText();
}

void AboutWindow::CentreOnActiveScreen() {
    // Existing: a notice late in the shutdown must not bring a store that is gone back to life.
    ConfigStore* store = ConfigStore::Existing();
    // Without a store the window goes to monitor 0.
    const int which = store ? store->GetInt(ActiveScreen) : 0;
    const Rect<int> m = ScreenInfo(which).bounds;
    // Monitor bounds are inclusive, hence the + 1: 0 to 1919 gives (0 + 1919 + 1) / 2 = 960.
    CenterAt({(m.left + m.right + 1) / 2, (m.top + m.bottom + 1) / 2});
    SetMonitor(which);
}

void AboutWindow::BuildContents() {
    auto banner = std::make_unique<UIWindowsImage>();
    banner->SetImage(Image::FromIcon(kBannerIcon));
    // If the icon did not load, both sizes stay 0: the banner takes no height and the minimum size
    // covers the lines and the button alone.
    if (banner->ownedImage) {
        bannerWidth_ = banner->ownedImage->width;
        bannerHeight_ = banner->ownedImage->height;
    }
    StackFullWidth(*banner, bannerHeight_);
    AddChild(std::move(banner));

    StringW title = LocalizedText(textid::kProgramName).GetText();
    title += L" ";
    title += kVersion;
    AddChild(Line(LocalizedText(title)));
    for (unsigned id : kInfoTexts)
        AddChild(Line(LocalizedText(id)));
    AddChild(Line(LocalizedText(kCopyrightText).SetArg(0, StringW(L"%d", kCopyrightYear))));

    auto close = std::make_unique<UIWindowsButton>();
    close->commandId = kCloseCommand;
    close->SetText(LocalizedText(kAboutCloseText));
    // Anchored to the bottom right corner instead of stacked, so extra height opens a gap between
    // the lines and the button.
    close->layout.right = Pixels(kButtonMargin);
    close->layout.bottom = Pixels(kButtonMargin);
    close->layout.width = {LayoutPercent, kButtonWidthPercent, 0};
    close->layout.height = Pixels(kButtonHeight);
    close->Show(ShowDefaultMode);
    AddChild(std::move(close));
}

void AboutWindow::ApplyMinimumSize() {
    const Vector2<double> dpi = RenderContext::GetDpiScale();
    // The client area wanted, in screen pixels: a 400 x 100 banner at a scale of 1.5 needs 600 x
    // 477, since (100 + 218) * 1.5 = 477.
    RECT frame{0, 0, RoundToInt(bannerWidth_ * dpi.x), RoundToInt((bannerHeight_ + kRoomBelowBanner) * dpi.y)};
    AdjustWindowRect(&frame, style, FALSE);
    // AdjustWindowRect moves the left and top edges outwards, possibly below 0, so the size is
    // taken as a difference. The window's own 1-px borders come on top.
    SetMinSize({static_cast<int>(frame.right - frame.left) + borderWidths.left + borderWidths.right,
                static_cast<int>(frame.bottom - frame.top) + borderWidths.top + borderWidths.bottom});
}

void AboutWindow::OnCreate() {
    BuildContents();
    ApplyMinimumSize();
    CentreOnActiveScreen();
    UIWindowsRoot::OnCreate();
}

void AboutWindow::OnDestroy() {
    // Ends the subscription with the window, so that no further change is marshalled to a window
    // that is going away.
    if (ConfigStore* store = ConfigStore::Existing())
        store->changeListeners.Remove(this);
    UIWindowsRoot::OnDestroy();
}

int AboutWindow::OnCommand(UIWindowsControl*, int commandId) {
    if (commandId != kCloseCommand)
        return EventNotHandled;
    // Hiding keeps the contents that OnCreate built, so the next show has nothing to rebuild.
    Hide();
    return 0;
}
