/*
 * Draws a framed box with a caption and a picture, and runs the question for a new image file.
 * Activate waits in the dialog, then posts a non-empty path to the root; OnImageChosen later
 * stores that path and sends the box's command. The picture itself changes only through
 * LoadPicture, so choosing a file alone does not alter what Draw shows. LoadPicture and Draw share
 * the picture under elementLock, while dialogOpen keeps Activate from being entered twice.
 */
#include "ui/UIWindowsImageBox.h"

#include <algorithm>

#include "core/Callback.h"
#include "ui/ControlGeometry.h"
#include "ui/Palette.h"
#include "ui/RenderContext.h"
#include "ui/UIWindowsRoot.h"

namespace {

constexpr Color32i kImageBoxClearWhite{255, 255, 255, 0};  // the highlight blend starts from nothing
constexpr Color32i kPictureOutline{0, 0, 0, 255};
constexpr int kImageBoxFrameInset = 3;
constexpr double kImageBoxFrameWidth = 6.0;
constexpr int kImageBoxInnerInset = 5;
constexpr int kCaptionLeft = 10;
constexpr int kImageBoxCaptionGap = 5;
constexpr double kPictureOutlineWidth = 2.0;
constexpr int kPassedOnCommand = 1;

// Edges are inclusive, so left 5 and right 5 is still one pixel column; only a reversed rectangle
// has no area.
bool ImageBoxHasArea(const Rect<int>& r) {
    return r.right >= r.left && r.bottom >= r.top;
}

}  // namespace

UIWindowsImageBox::UIWindowsImageBox() : fileDialog(std::make_unique<SystemImageFileDialog>()) {
    captionFont.SetAlignment(kAlignLeft | kAlignCentreY);
    borderColor = kImageBoxClearWhite;
    // Not gaze-enabled, as its base leaves it: no dwell on a box the gaze cannot use.
}

UIWindowsImageBox::~UIWindowsImageBox() = default;

void UIWindowsImageBox::SetDialogTitle(const LocalizedText& title) {
    if (title != dialogTitle)
        dialogTitle = title;
}

void UIWindowsImageBox::SetFileDialog(std::unique_ptr<ImageFileDialog> dialog) {
    fileDialog = std::move(dialog);
}

bool UIWindowsImageBox::LoadPicture(const StringW& path) {
    bool loaded = false;
    {
        // Draw reads the picture under the same lock, so it never sees one half replaced; the lock
        // is released before the repaint is requested.
        ScopedLock lock(elementLock);
        loaded = picture.LoadFile(path);
    }
    Invalidate();
    return loaded;
}

void UIWindowsImageBox::Activate() {
    UIWindowsRoot* root = GetRoot();
    // A dwell queued before the dialog opened, or a click reaching the box from the dialog's loop,
    // opens no second one.
    if (dialogOpen || !root || !fileDialog)
        return;
    dialogOpen = true;
    // The old value is kept and put back, so a root whose gaze activation was already off stays
    // off after the dialog.
    const bool gazeWasEnabled = root->gazeActivationEnabled;
    root->gazeActivationEnabled = false;
    const StringW path = fileDialog->Ask(root->hwnd);
    // An empty path means that nothing was chosen, and nothing is posted.
    if (path.length != 0)
        root->PostCall(MakeMarshalledCallback(root, this, &UIWindowsImageBox::OnImageChosen, path).release());
    root->gazeActivationEnabled = gazeWasEnabled;
    dialogOpen = false;
}

void UIWindowsImageBox::GazeActivate() {}

void UIWindowsImageBox::OnImageChosen(StringW path) {
    // Stored before the owner is called, so that its OnCommand can already read GetImagePath.
    imagePath = path;
    if (UIWindows* target = CommandTarget())
        target->OnCommand(this, commandId);
}

int UIWindowsImageBox::OnCommand(UIWindowsControl*, int id) {
    if (id != kPassedOnCommand)
        return EventNotHandled;
    // Without an owner the command still counts as handled.
    if (UIWindows* target = owner)
        target->OnCommand(this, id);
    return 0;
}

Rect<int> UIWindowsImageBox::PictureRect(const Rect<int>& r) {
    Rect<int> square = Inset(Inset(r, kImageBoxInnerInset), pictureInset);
    // With a caption the left edge moves right, leaving the picture a strip roughly as wide as it
    // is high. The max stops it at the inset left edge when the box is narrower than that. Without
    // a caption the picture gets the whole inset area.
    if (GetText().GetText().length != 0)
        square.left = std::max(square.left, square.right - (square.bottom - square.top + 1));
    return square;
}

void UIWindowsImageBox::Draw(RenderContext* context, const Rect<int>& r) {
    ScopedLock lock(elementLock);
    // Disabled wins over pressed, and pressed over the highlight.
    const Color32i state = !IsEnabled() ? palette::kGrey : pressed ? palette::kAccentDark : HighlightedFrameColor();
    const Rect<int> frame = Inset(r, kImageBoxFrameInset);
    if (state.a != 0 && ImageBoxHasArea(frame))
        context->StrokeRect(frame, state, kImageBoxFrameWidth);

    const Rect<int> square = PictureRect(r);
    if (ImageBoxHasArea(square)) {
        context->DrawImage(square, &picture);
        context->StrokeRect(square, kPictureOutline, kPictureOutlineWidth);
    }

    const StringW captionText = ResolvedCaption();
    const Rect<int> inner = Inset(r, kImageBoxInnerInset);
    // The caption ends just before the picture. In a narrow box right falls below left, and the
    // area test below then skips the text.
    const Rect<int> text = Inclusive(r.left + kCaptionLeft, inner.top, square.left - kImageBoxCaptionGap, inner.bottom);
    if (captionText.length != 0 && ImageBoxHasArea(text))
        DrawCaptionText(context, text, captionText, WidthOf(text));
}
