/*
 * Lets the user pick a colour from a modal popup and passes the pick up a chain of commands.
 * Activating the box creates the list, hands it to the root and makes the box its owner. A swatch
 * button sends its command to the list, which copies the colour of the point inside that button,
 * notifies the box and ends the modal state. The box takes over the colour, repaints if it differs
 * and then notifies its own command target. The close button ends the popup without that
 * notification.
 */
#include "ui/UIWindowsColorBox.h"

#include <memory>

#include "core/Rounding.h"
#include "core/TextIds.h"
#include "ui/ControlGeometry.h"
#include "ui/ModalPanelParts.h"
#include "ui/Palette.h"
#include "ui/RenderContext.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsCalibrationPoint.h"
#include "ui/UIWindowsRoot.h"
#include "ui/UIWindowsStatic.h"

using layoutrules::Percent;
using layoutrules::PercentCentred;
using layoutrules::Stacked;

using layoutrules::Pixels;

namespace {

constexpr Color32i kColorBoxClearWhite{255, 255, 255, 0};  // the highlight blend starts from nothing
constexpr Color32i kSwatchOutline{0, 0, 0, 255};
constexpr int kColorBoxFrameInset = 3;
constexpr double kColorBoxFrameWidth = 6.0;
constexpr int kColorBoxInnerInset = 5;
constexpr int kSwatchRightGap = 10;
constexpr int kColorBoxCaptionGap = 5;
constexpr double kSwatchOutlineWidth = 2.0;

constexpr double kCloseButtonPoints = 24.0;
constexpr int kSwatchButtonSize = 140;
// Taken off on all four sides: a button of 140 leaves 140 - 2 * 40 = 60 for the point.
constexpr int kPointInset = 40;  // the calibration point inside its swatch button

// The list's swatches, row by row.
constexpr Color32i kFirstRow[] = {{255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}};
constexpr Color32i kSecondRow[] = {{255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// Edges are inclusive, so right == left is still one pixel wide; an empty rectangle has right or
// bottom below its opposite edge.
bool ColorBoxHasArea(const Rect<int>& r) {
    return r.right >= r.left && r.bottom >= r.top;
}

std::unique_ptr<UIWindows> MakeRow() {
    auto row = std::make_unique<UIWindows>();
    row->layout.x = Pixels(0);
    row->layout.right = Pixels(0);
    row->layout.y = Stacked(5);
    row->layout.height = Percent(50.0f);
    row->Show(0);
    return row;
}

std::unique_ptr<UIWindowsButton> MakeSwatch(UIWindows* list, int32_t pointType, const Color32i& color) {
    auto swatch = std::make_unique<UIWindowsButton>();
    // With the list as owner, the click reaches its OnCommand instead of the root's. All swatches
    // share one command id, so the list tells them apart by the source.
    swatch->owner = list;
    swatch->commandId = UIWindowsCalibrationPointColorList::kSwatchCommand;
    swatch->backgroundColor = {0, 0, 0, 0};
    swatch->layout.x.mode = LayoutSpread;
    swatch->layout.y = PercentCentred(50.0f);
    swatch->layout.width = Pixels(kSwatchButtonSize);
    swatch->layout.height = Pixels(kSwatchButtonSize);
    swatch->Show(0);

    auto point = std::make_unique<UIWindowsCalibrationPoint>();
    point->shape = pointType;
    point->color = color;
    point->layout.x = Pixels(kPointInset);
    point->layout.y = Pixels(kPointInset);
    point->layout.right = Pixels(kPointInset);
    point->layout.bottom = Pixels(kPointInset);
    point->Show(0);
    // The point has to stay the button's first child, because SwatchColor reads the colour from
    // Child(0).
    swatch->AddChild(std::move(point));
    return swatch;
}

}  // namespace

// ---- Colour box ----

UIWindowsColorBox::UIWindowsColorBox() {
    captionFont.SetAlignment(kAlignLeft | kAlignCentreY);
    borderColor = kColorBoxClearWhite;
    controlFlags |= ControlGazeEnabled;
}

UIWindowsColorBox::~UIWindowsColorBox() = default;

void UIWindowsColorBox::SetPopupTitle(const LocalizedText& title) {
    // No repaint is needed: the box does not draw this title, and Activate copies it into the next
    // popup.
    if (title != popupTitle)
        popupTitle = title;
}

Rect<int> UIWindowsColorBox::SwatchRect(const Rect<int>& r) const {
    const Vector2<double> dpi = RenderContext::GetDpiScale();
    const int mid = (r.top + r.bottom) / 2;
    const int height = RoundToInt(swatchSize * dpi.y);
    Rect<int> swatch;
    // With the default sizes, a DPI scale of 1 and r from (0, 0) to (299, 59), the swatch runs
    // from left 244 to right 284 and from top 11 to bottom 51. The size and margin follow the DPI
    // scale; the extra gap of 10 and the shift of 2 do not.
    swatch.left = r.right - RoundToInt((swatchSize + swatchMargin) * dpi.x) - kSwatchRightGap;
    swatch.right = r.right - RoundToInt(swatchMargin * dpi.x) - kSwatchRightGap;
    swatch.top = mid - height / 2 + 2;
    swatch.bottom = mid - RoundToInt(swatchSize * dpi.y * 0.5) + height + 2;
    return swatch;
}

void UIWindowsColorBox::Draw(RenderContext* context, const Rect<int>& r) {
    ScopedLock lock(elementLock);
    const Color32i state = !IsEnabled() ? palette::kGrey : pressed ? palette::kAccentDark : HighlightedFrameColor();
    const Rect<int> frame = Inset(r, kColorBoxFrameInset);
    if (state.a != 0 && ColorBoxHasArea(frame))
        context->StrokeRect(frame, state, kColorBoxFrameWidth);

    const Rect<int> swatch = SwatchRect(r);
    if (ColorBoxHasArea(swatch)) {
        context->StrokeRect(swatch, kSwatchOutline, kSwatchOutlineWidth);
        const Rect<int> fill = Inset(swatch, 2);
        // A colour with alpha 0 leaves just the outline.
        if (color.a != 0 && ColorBoxHasArea(fill))
            context->FillRect(fill, color);
    }

    const StringW captionText = ResolvedCaption();
    const Rect<int> inner = Inset(r, kColorBoxInnerInset);
    // The caption ends 5 pixels before the swatch. In a box too narrow for both, this rectangle
    // has no area and the caption is skipped.
    const Rect<int> text =
        Inclusive(inner.left + kColorBoxCaptionGap, inner.top, swatch.left - kColorBoxCaptionGap, inner.bottom);
    if (captionText.length != 0 && ColorBoxHasArea(text))
        DrawCaptionText(context, text, captionText, WidthOf(text));
}

void UIWindowsColorBox::Activate() {
    UIWindowsRoot* root = GetRoot();
    if (!root)
        return;  // not in a window: nowhere to show the popup
    auto popup = std::make_unique<UIWindowsCalibrationPointColorList>(pointType);
    const Vector2<int> rootSize = root->GetSize();
    // The division comes first and drops the remainder: a root of 1920 x 1080 gives 1440 x 720,
    // and a width of 1023 gives 765.
    popup->SetSize({rootSize.x / 4 * 3, rootSize.y / 3 * 2}, false);
    // From here the toolkit owns it and deletes it once it has faded out.
    UIWindowsCalibrationPointColorList* list = popup.release();
    root->ShowModal(list);
    list->title->SetBackgroundColor(popupTitleColor);
    list->SetTitle(popupTitle);
    // Owner and command id together route the pick back to this box's OnCommand; without an owner
    // the list would report to the root.
    list->owner = this;
    list->commandId = kPopupCommand;
    list->Show(ShowDefaultMode);
}

void UIWindowsColorBox::GazeActivate() {
    // The base method is not called, so its check for a locked or blocked control has to be
    // repeated here.
    if (IsGazeBlocked())
        return;
    Activate();
}

int UIWindowsColorBox::OnCommand(UIWindowsControl* source, int id) {
    auto* list = dynamic_cast<UIWindowsCalibrationPointColorList*>(source);
    // Both the id and the sender's type must match, so a command 1 from another kind of control is
    // left unhandled.
    if (id != kPopupCommand || !list)
        return EventNotHandled;
    if (list->chosenColor != color) {
        color = list->chosenColor;
        Invalidate();
    }
    // Sent after the colour is stored, so the receiver can read the new value from the box.
    if (UIWindows* target = CommandTarget())
        target->OnCommand(this, commandId);
    return 0;
}

// ---- Colour list ----

UIWindowsCalibrationPointColorList::UIWindowsCalibrationPointColorList(int32_t pointType) : pointType(pointType) {
    modalpanel::StylePanel(*this);
    title = AddChild(modalpanel::MakeTitle());

    auto area = std::make_unique<UIWindows>();
    area->layout.x = Pixels(10);
    area->layout.right = Pixels(10);
    area->layout.y = Pixels(70);
    area->layout.bottom = Pixels(90);
    area->Show(0);
    // Swatches walks this tree by position: the area may hold nothing but rows, and the rows
    // nothing but swatch buttons.
    UIWindows* firstRow = area->AddChild(MakeRow());
    UIWindows* secondRow = area->AddChild(MakeRow());
    for (const Color32i& color : kFirstRow)
        firstRow->AddChild(MakeSwatch(this, pointType, color));
    for (const Color32i& color : kSecondRow)
        secondRow->AddChild(MakeSwatch(this, pointType, color));
    swatchArea = AddChild(std::move(area));

    auto close = modalpanel::MakeRowButton(this, kCloseCommand, LocalizedText(textid::kCancel), 0);
    close->layout.x = Pixels(10);
    close->layout.right = Pixels(10);
    // The button is pinned 10 from both sides, so its own width rule is cleared.
    close->layout.width = {};
    close->captionFont.SetSize(kCloseButtonPoints);
    AddChild(std::move(close));
}

UIWindowsCalibrationPointColorList::~UIWindowsCalibrationPointColorList() = default;

void UIWindowsCalibrationPointColorList::SetTitle(const LocalizedText& text) {
    title->SetText(text);
}

std::vector<UIWindowsButton*> UIWindowsCalibrationPointColorList::Swatches() const {
    std::vector<UIWindowsButton*> swatches;
    // First row before second, each in the order its buttons were added; the unchecked cast relies
    // on the constructor putting only buttons into the rows.
    for (UIWindows* row : swatchArea->Children())
        for (UIWindows* swatch : row->Children())
            swatches.push_back(static_cast<UIWindowsButton*>(swatch));
    return swatches;
}

Color32i UIWindowsCalibrationPointColorList::SwatchColor(UIWindowsButton* swatch) {
    // A null button, or one whose first child is not a calibration point, yields a default colour.
    auto* point = swatch ? dynamic_cast<UIWindowsCalibrationPoint*>(swatch->Child(0)) : nullptr;
    if (!point)
        return Color32i();
    ScopedLock lock(point->elementLock);
    return point->color;
}

void UIWindowsCalibrationPointColorList::Finish(bool picked) {
    // A second click or dwell while the popup fades out picks nothing more.
    if (finished)
        return;
    // Set before the owner is told, so a command that comes back during that call finds the popup
    // already finished.
    finished = true;
    if (picked) {
        // The owner reads chosenColor from this list inside the call, so it must run before
        // EndModal starts the closing.
        if (UIWindows* target = CommandTarget())
            target->OnCommand(this, commandId);
    }
    if (UIWindowsRoot* root = GetRoot())
        root->EndModal(this);
}

int UIWindowsCalibrationPointColorList::OnCommand(UIWindowsControl* source, int id) {
    switch (id) {
    case kSwatchCommand:
        // Keeps the first pick: a later click must not change chosenColor, and Finish then returns
        // without telling the owner again.
        if (!finished)
            chosenColor = SwatchColor(dynamic_cast<UIWindowsButton*>(source));
        Finish(true);
        return 0;
    case kCloseCommand: Finish(false); return 0;
    default: return EventNotHandled;
    }
}
