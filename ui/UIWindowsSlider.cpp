/*
 * Keeps an integer within a range and shows it as a thumb on a groove between two child buttons.
 * Mouse, button and gaze input become a candidate value through a SliderScale built from the
 * current fields; StoreValue clamps it and says whether it changed, and a change is reported to
 * the owner unless it came from a silent setter. Layout has to run before drawing or input, since
 * it sets the track ends both rely on. Drawing in turn records the thumb's rectangle, which the
 * next mouse press is tested against.
 */
#include "ui/UIWindowsSlider.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/ThreadCheck.h"
#include "ui/ControlGeometry.h"
#include "ui/Palette.h"
#include "ui/RenderContext.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsRoot.h"

namespace {

constexpr double kLabelPoints = 12.0;
constexpr double kSliderButtonPoints = 20.0;
constexpr Color32i kBlack{0, 0, 0, 255};
constexpr Color32i kGrooveEdge{215, 215, 215, 255};
constexpr Color32i kGrooveInside = palette::kPaleGrey;
constexpr Color32i kThumbLight = palette::kAccent;
constexpr Color32i kThumbDark = palette::kDarkGrey;
constexpr Color32i kThumbDisabled{255, 255, 255, 255};
constexpr uint8_t kThumbWeight = 128;  // plus a quarter of the highlight

// Ownership passes to the slider through AddChild, so the returned pointer is just a reference and
// must not be deleted. The owner field points back at the slider: a press of the button arrives in
// the slider's OnCommand with this id and not at the slider's own owner.
UIWindowsButton* NewEndButton(UIWindowsSlider* slider, int commandId, const wchar_t* text) {
    auto owned = std::make_unique<UIWindowsButton>();
    owned->commandId = commandId;
    owned->owner = slider;
    owned->caption = LocalizedText(text);
    owned->captionFont.SetSize(kSliderButtonPoints);
    UIWindowsButton* button = slider->AddChild(std::move(owned));
    button->Show(0);
    return button;
}

void PlaceSquare(UIWindowsButton* button, int x, int y, int side) {
    button->SetRect({x, y}, {side, side}, true);
}

}  // namespace

UIWindowsSlider::UIWindowsSlider() {
    labelFont.SetSize(kLabelPoints);
    labelFont.SetColor(kBlack);
    labelFont.SetAlignment(kAlignLeft | kAlignCentreY);
    valueFont.SetColor(kBlack);
    valueFont.SetAlignment(kAlignCentre);
    minusButton = NewEndButton(this, kMinusCommand, L"-");
    plusButton = NewEndButton(this, kPlusCommand, L"+");
}

UIWindowsSlider::~UIWindowsSlider() = default;

// Built afresh for each use because the fields are public and Layout rewrites some of them; a kept
// copy would go stale.
SliderScale UIWindowsSlider::Scale() const {
    SliderScale scale;
    scale.min = min;
    scale.max = max;
    scale.trackStart = trackStart;
    scale.trackEnd = trackEnd;
    scale.divisions = divisions;
    scale.thumbWidth = thumbWidth;
    return scale;
}

// ---- Text ----

const LocalizedText& UIWindowsSlider::GetText() {
    return label;
}

void UIWindowsSlider::SetText(const LocalizedText& text) {
    label = text;
    Invalidate();
}

StringW UIWindowsSlider::ValueText() const {
    // The printf argument is a double even when valueScale is 1, so the format needs a conversion
    // for doubles: value 25 with valueScale 0.1 and "%.1f" reads 2.5.
    if (valueFormat.length != 0)
        return StringW(valueFormat.CStr(), value * valueScale);
    return valueLabel.GetText();
}

// ---- Value ----

bool UIWindowsSlider::StoreValue(int v) {
    // Clamping comes before the comparison, so dragging on past an end changes nothing: in 0 to
    // 100 with value 100, a v of 130 becomes 100, and there is neither a redraw nor a report.
    v = Scale().Clamp(v);
    if (v == value)
        return false;
    value = v;
    Invalidate();
    return true;
}

void UIWindowsSlider::SetRange(int newMin, int newMax) {
    if (newMin == min && newMax == max)
        return;
    min = newMin;
    max = newMax;
    // Scale() reads min and max, so both must be stored before this: value 80 becomes 50 when the
    // range shrinks to 0 to 50.
    value = Scale().Clamp(value);
    Invalidate();
}

void UIWindowsSlider::SetValue(int v) {
    if (StoreValue(v))
        Activate();
}

void UIWindowsSlider::SetValueSilently(int v) {
    StoreValue(v);
}

// ---- Layout ----

bool UIWindowsSlider::LabelOnTop() {
    // kAlignCentreY serves as the mask for the vertical alignment bits. The constructor's
    // vertically centred label font therefore keeps the label beside the track until an owner
    // aligns it to the top.
    const uint8_t vertical = labelFont.fontFlags & kAlignCentreY;
    return vertical == kAlignTop && !label.IsEmpty();
}

int UIWindowsSlider::LabelHeight() {
    // Measured on an empty text, so the height depends on the font and not on the label. Layout
    // and Draw both use it, which keeps the groove level with the buttons.
    return static_cast<int>(labelFont.Measure(StringW()).y);
}

// Works inwards from the ends. With a size of 400 x 70, a label beside the track, both buttons
// shown and the default margin 5 and gap 25, side is 60, trackStart 134 + 85 = 219 and trackEnd
// 398 - 85 = 313; the buttons start at 134 and 338. A hidden button reserves no room. In a slider
// too narrow for its parts trackEnd falls below trackStart, and OnTrack then accepts no position.
void UIWindowsSlider::Layout() {
    TESSIVO_CHECK_THREAD(OnGuiThreadOrDetached());
    const int w = size.x;
    const int h = size.y;
    const int m = buttonMargin;
    const int g = buttonGap;
    const bool minusShown = minusButton && minusButton->IsShown();
    const bool plusShown = plusButton && plusButton->IsShown();
    int top = m;
    int side = 0;
    if (LabelOnTop()) {
        const int lh = LabelHeight();
        side = std::max(0, h - 2 * m - lh);
        trackStart = 1;
        top = lh + m;
    } else {
        side = std::max(0, h - 2 * m);
        trackStart = label.IsEmpty() ? 1 : w / 3 + 1;  // the label takes the left third
    }
    if (minusShown)
        trackStart += side + g;
    trackEnd = w - 2;
    if (plusShown)
        trackEnd -= g + side;
    if (minusButton)
        PlaceSquare(minusButton, trackStart - g - side, top, side);
    if (plusButton)
        PlaceSquare(plusButton, trackEnd + g, top, side);
    // Needs the final track length, so it follows the button adjustments. It replaces whatever an
    // owner stored in divisions.
    divisions = SliderDivisions(trackEnd - trackStart, RenderContext::GetDpiScale().x);
    UIWindowsControl::Layout();
}

// ---- Drawing ----

namespace {

constexpr int kColumnGap = 4;

unsigned LeadingTabs(const StringW& text) {
    unsigned tabs = 0;
    while (tabs < text.length && text.CStr()[tabs] == L'\t')
        ++tabs;
    return tabs;
}

}  // namespace

void UIWindowsSlider::Draw(RenderContext* context, const Rect<int>& r) {
    ScopedLock lock(elementLock);
    if (backgroundColor.a != 0)
        context->FillRect(r, backgroundColor);
    const StringW shownValue = ValueText();
    // A value text that would collide with a label beside the track sends both into the column at
    // the left; otherwise each is drawn in its own area.
    if (!label.IsEmpty() && !LabelOnTop() && shownValue.length != 0 && !ValueFitsBesideLabel(r, shownValue)) {
        DrawLabelAndValueColumn(context, r, label.GetText(), shownValue);
    } else {
        if (!label.IsEmpty() && !LabelOnTop()) {
            // Beside the track the label has the left third, before the "-" button.
            const int right = r.left + WidthOf(r) / 3 - kColumnGap;
            labelCaption_.Draw(context, Inclusive(r.left, r.top, right, r.bottom), labelFont, label.GetText(),
                               right - r.left + 1);
        } else if (!label.IsEmpty()) {
            context->DrawText(r, labelFont, label.GetText());
        }
        if (shownValue.length != 0) {
            Rect<int> valueArea = r;
            valueArea.right = r.left + WidthOf(r) * valueAreaFifths / 5 - 1;
            DrawValueText(context, valueArea, shownValue);
        }
    }
    Rect<int> track = Inclusive(r.left + trackStart, r.top, r.left + trackEnd, r.bottom);
    if (LabelOnTop())
        track.top += LabelHeight();
    DrawTrack(context, track);
    DrawThumb(context, track, r);
}

int UIWindowsSlider::TabShift(unsigned tabs) {
    if (tabs == 0)
        return 0;
    IDWriteTextFormat* format = valueFont.GetTextFormat();
    const float stop = format ? format->GetIncrementalTabStop() : 0.0f;
    // The sum is rounded, not each stop: three tabs of 10.4 pixels give 31, not 30. Without a text
    // format the tabs have no width.
    return RoundToInt(tabs * static_cast<double>(stop));
}

// Where the value text goes on the label's line, between the label and the "-" button that
// begins after the left third, or nowhere when it would touch either.
bool UIWindowsSlider::ValueFitsBesideLabel(const Rect<int>& r, const StringW& valueText) {
    // Repeats the placement of DrawValueText for centred text, so the two must change together.
    // Example: r.left 0, width 400, two fifths and no tabs put the centre at 79.5; a value 40 wide
    // starts at 59.5, which clears a label 50 wide plus the gap of 4 but not one 60 wide. The
    // label is measured unshrunk, so one wider than its third ends up in the column.
    const unsigned tabs = LeadingTabs(valueText);
    const double left = r.left + TabShift(tabs);
    const double right = r.left + WidthOf(r) * valueAreaFifths / 5 - 1;
    const double textWidth = valueFont.Measure(valueText.Mid(tabs, valueText.length - tabs)).x;
    const double centre = (left + right) / 2.0;
    const double labelEnd = r.left + labelFont.Measure(label.GetText()).x;
    const bool minusShown = minusButton && minusButton->IsShown();
    const double buttonStart = minusShown ? r.left + minusButton->position.x : r.right;
    return centre - textWidth / 2.0 >= labelEnd + kColumnGap && centre + textWidth / 2.0 <= buttonStart - kColumnGap;
}

// Beside the track the label has only the left third, where the "-" button begins: a value text
// that does not fit on the label's line would sit under the button or over the label. Then the
// label takes the upper half of that column and the value the lower half, each shrunk to the
// column's width when too wide.
void UIWindowsSlider::DrawLabelAndValueColumn(RenderContext* context, const Rect<int>& r, const StringW& labelText,
                                              const StringW& valueText) {
    const int right = r.left + WidthOf(r) / 3 - kColumnGap;
    const int middle = r.top + (r.bottom - r.top) / 2;
    if (right <= r.left)
        return;
    labelCaption_.Draw(context, Inclusive(r.left, r.top, right, middle), labelFont, labelText, right - r.left + 1);
    const unsigned tabs = LeadingTabs(valueText);
    // Copying valueFont also brings its centred alignment, so the left alignment has to be set
    // again after each copy. The colour is not part of this comparison and is therefore set on
    // every draw.
    if (columnValueFont_.size != valueFont.size || columnValueFont_.family != valueFont.family) {
        columnValueFont_ = valueFont;
        columnValueFont_.SetAlignment(kAlignLeft | kAlignCentreY);
    }
    columnValueFont_.SetColor(valueFont.color);
    valueCaption_.Draw(context, Inclusive(r.left, middle + 1, right, r.bottom), columnValueFont_,
                       valueText.Mid(tabs, valueText.length - tabs), right - r.left + 1);
}

// Owners push the value right of the label with leading tabs ("\t\t%d px"). Each moves the text
// one tab stop of its format, which is laid out here: with centred text the result is the one
// DirectWrite gives, and it stays so where a DirectWrite gives tabs no width (Wine's).
void UIWindowsSlider::DrawValueText(RenderContext* context, Rect<int> area, const StringW& text) {
    const unsigned tabs = LeadingTabs(text);
    // Moving just the left edge shifts centred text by half the tab width: two stops of 48 move
    // the edge by 96 and the text by 48.
    area.left += TabShift(tabs);
    if (tabs < text.length && area.right > area.left)
        context->DrawText(area, valueFont, text.Mid(tabs, text.length - tabs));
}

void UIWindowsSlider::DrawTrack(RenderContext* context, const Rect<int>& track) {
    const int left = track.left;
    const int right = track.right;
    const int mid = track.top + (track.bottom - track.top) / 2;
    context->FillRect(Inclusive(left + 1, mid - 3, right - 1, mid + 3), kGrooveEdge);
    context->FillRect(Inclusive(left + 2, mid - 2, right - 2, mid + 2), kGrooveInside);
    const SliderScale scale = Scale();
    // Both ends carry a tick, so 4 divisions draw 5. At the default tickWidth of 2 the inner
    // rectangle runs from x + 1 back to x and covers nothing, leaving a tick in the edge colour.
    for (int i = 0; i <= scale.Divisions(); ++i) {
        const int x = left + scale.TickOffset(i, tickWidth);
        context->FillRect(Inclusive(x, mid + 13, x + tickWidth / 2, mid + 33), kGrooveEdge);
        context->FillRect(Inclusive(x + 1, mid + 14, x + tickWidth / 2 - 1, mid + 32), kGrooveInside);
    }
}

void UIWindowsSlider::DrawThumb(RenderContext* context, const Rect<int>& track, const Rect<int>& r) {
    const int mid = track.top + (track.bottom - track.top) / 2;
    const int tx = track.left + Scale().ThumbOffset(value);
    // Stored relative to the slider because mouse points are. It reaches below the body, so most
    // of the point can be grabbed as well.
    thumbRect = Inclusive(tx - r.left, mid - 12 - r.top, tx + thumbWidth - r.left, mid + 13 - r.top);
    // The weight belongs to the light colour: it rises from 128 without highlight to 128 + 63 =
    // 191 at level 255, so the thumb brightens and the sum still fits in a byte.
    const Color32i color =
        IsEnabled() ? Color32i::Blend(kThumbLight, kThumbDark, static_cast<uint8_t>(kThumbWeight + highlightLevel / 4))
                    : kThumbDisabled;
    context->FillRect(Inclusive(tx, mid - 12, tx + thumbWidth, mid + 6), color);
    // The point below the body shows the ticks where the value stands.
    const std::vector<Vector2<int>> point{
        {tx, mid + 7}, {tx + thumbWidth + 1, mid + 7}, {tx + 1 + (thumbWidth + 1) / 2, mid + 14}};
    context->FillPolygon(point, color);
}

void UIWindowsSlider::Invalidate() {
    // The buttons' flags are brought up to date here so that they follow the slider's enabled
    // state whenever it is redrawn.
    SyncButtonsEnabled();
    UIWindowsControl::Invalidate();
}

void UIWindowsSlider::SyncButtonsEnabled() {
    for (UIWindowsButton* button : {minusButton, plusButton}) {
        // Both pointers are null until the constructor has stored them, and an Invalidate may come
        // before that.
        if (!button)
            continue;
        if (IsEnabled())
            button->controlFlags |= ControlEnabled;
        else
            button->controlFlags &= ~ControlEnabled;
    }
}

// ---- Mouse ----

bool UIWindowsSlider::InThumb(const Vector2<int>& point) const {
    return thumbRect.left <= point.x && point.x < thumbRect.right && thumbRect.top <= point.y &&
           point.y < thumbRect.bottom;
}

int UIWindowsSlider::OnLButtonDown(const Vector2<int>& point) {
    // The thumb is tested before the track it lies on; otherwise grabbing it would snap the value
    // to a tick. A press on a disabled thumb falls through to the track test, which takes the
    // press without changing the value.
    if (InThumb(point) && IsEnabled() && !dragging) {
        if (UIWindowsRoot* root = GetRoot())
            root->SetCapture(this);
        dragging = true;
        Invalidate();
        return 0;
    }
    if (OnTrack(point.x)) {
        // A disabled slider shows its value but does not take a new one.
        if (IsEnabled())
            SetValue(Scale().SnappedValue(point.x));
        return 0;
    }
    return UIWindowsControl::OnLButtonDown(point);
}

int UIWindowsSlider::OnMouseMove(const Vector2<int>& point) {
    if (!dragging)
        return UIWindowsControl::OnMouseMove(point);
    if (!IsEnabled()) {
        EndDrag(false);
        return 0;
    }
    // The pointer position alone sets the value; where inside the thumb the drag began is not
    // remembered.
    if (StoreValue(Scale().DraggedValue(point.x)))
        Activate();
    return 0;
}

int UIWindowsSlider::OnLButtonUp(const Vector2<int>& point) {
    if (!dragging)
        return UIWindowsControl::OnLButtonUp(point);
    // Disabled while dragged: the mouse must not stay captured by a slider that ignores it.
    EndDrag(IsEnabled());
    return 0;
}

int UIWindowsSlider::OnCaptureLost() {
    if (!dragging)
        return EventNotHandled;
    // The capture is already gone, so EndDrag and its release are not needed.
    dragging = false;
    Invalidate();
    return 0;
}

void UIWindowsSlider::EndDrag(bool reportRelease) {
    UIWindowsRoot* root = GetRoot();
    // Another element may have taken the capture meanwhile, and it must keep it. Should the
    // release call OnCaptureLost at once, that just clears dragging and redraws; the report below
    // is still made.
    if (root && root->captureElement == this)
        root->ReleaseCapture();
    // Cleared before the report, so an owner asking IsDragging() in its OnCommand can tell the
    // final report from those sent during the drag. The release is reported even when the value
    // never moved.
    dragging = false;
    if (reportRelease)
        Activate();
    Invalidate();
}

int UIWindowsSlider::OnHide() {
    // Ends the drag before the base class hides the slider, so that a hidden element does not hold
    // the mouse.
    if (dragging)
        EndDrag(false);
    return UIWindowsControl::OnHide();
}

// ---- Buttons ----

int UIWindowsSlider::OnCommand(UIWindowsControl*, int commandId) {
    if (commandId != kMinusCommand && commandId != kPlusCommand)
        return EventNotHandled;
    if (!IsEnabled())
        return 0;
    const SliderScale scale = Scale();
    // At an end of the range the clamped result equals the current value, so a further press
    // reports nothing.
    SetValue(commandId == kMinusCommand ? scale.StepDown(value, step) : scale.StepUp(value, step));
    return 0;
}

// ---- Gaze ----

bool UIWindowsSlider::GetDwellPoint(const Vector2<int>& gazeRelative, Vector2<int>& out) {
    if (!OnTrack(gazeRelative.x))
        return false;
    // The height of the gaze is ignored and the point pinned to the middle, so it moves along the
    // track alone.
    out = {gazeRelative.x, size.y / 2};
    return true;
}

void UIWindowsSlider::GazeActivate() {
    // The track is tested again because a layout since the dwell point was chosen may have moved
    // its ends.
    if (IsGazeBlocked() || !OnTrack(dwellPoint.x))
        return;
    // The value is stored before the event and the command go out, so listeners read the new one;
    // a dwell on the tick already set tells nobody.
    if (!StoreValue(Scale().SnappedValue(dwellPoint.x)))
        return;
    UIWindowsControl* source = this;
    ControlGazeActivatedEvent.FireWithArgs(&source);
    if (UIWindows* target = CommandTarget())
        target->OnCommand(this, commandId);
}
