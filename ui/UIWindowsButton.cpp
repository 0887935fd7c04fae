/*
 * Paints a push button and turns a mouse press and release into an activation. Draw works under
 * the element lock: frame, face and corner indicator come first, and the rectangle they leave goes
 * on to the picture and caption. The mouse handlers share the ButtonPressed bit, which a release,
 * a lost capture or hiding clears and which also chooses the pressed look. The flash is a state
 * machine of its own, kept in flashLevel, two flag bits and a timer id that is 0 while no timer
 * runs.
 */
#include "ui/UIWindowsButton.h"

#include <algorithm>
#include <cmath>

#include "core/Rounding.h"
#include "ui/ControlGeometry.h"
#include "ui/Palette.h"
#include "ui/RenderContext.h"
#include "ui/UIWindowsRoot.h"

namespace {

constexpr Color32i kCaptionWhite{255, 255, 255, 255};
// Insets and widths go together: each frame inset is half its stroke width (3 of 6, 5 of 10) and
// each face inset equals that width, so changing one means changing the others.
constexpr int kButtonFrameInset = 3;
constexpr double kButtonFrameWidth = 6.0;
constexpr int kPressedFrameInset = 5;
constexpr double kPressedFrameWidth = 10.0;
constexpr int kFaceInset = 6;
constexpr int kPressedFaceInset = 10;
constexpr int kContentInset = 10;
constexpr int kMinIndicator = 16;
constexpr int kMaxIndicator = 64;
constexpr uint8_t kFaceWeight = 128;  // plus a quarter of the highlight
constexpr uint8_t kDotWeight = 80;    // the same for the indicator dot
constexpr double kButtonFitMargin = 2.0;
constexpr int kFlashIntervalMs = 20;

Color32i DisabledGrey(uint8_t alpha) {
    return {128, 128, 128, alpha};
}

void SetImageAlignment(Image& image, uint8_t align) {
    image.imageFlags = static_cast<uint8_t>((image.imageFlags & ~kAlignMask) | align);
}

int Ceil(double value) {
    return static_cast<int>(std::ceil(value));
}

}  // namespace

UIWindowsButton::UIWindowsButton() {
    captionFont.SetColor(kCaptionWhite);
    captionFont.SetAlignment(kAlignCentre);
    backgroundColor = palette::kAccent;
    controlFlags |= ControlGazeEnabled;
}

UIWindowsButton::~UIWindowsButton() = default;

void UIWindowsButton::DrawBackground(RenderContext*, const Rect<int>&) {}

void UIWindowsButton::Draw(RenderContext* context, const Rect<int>& rect) {
    ScopedLock lock(elementLock);
    // DrawFace is an argument, so it has finished painting before DrawContent starts, and the
    // picture and caption land on top of the face.
    DrawContent(context, DrawFace(context, rect));
}

Rect<int> UIWindowsButton::DrawFace(RenderContext* context, const Rect<int>& r) {
    const bool pressed = HasButtonFlag(ButtonPressed);
    const Color32i& bg = backgroundColor;

    const Color32i frame = pressed ? Color32i(77, 105, 109, bg.a) : HighlightedFrameColor();
    if (frame.a != 0) {
        context->StrokeRect(Inset(r, pressed ? kPressedFrameInset : kButtonFrameInset), frame,
                            pressed ? kPressedFrameWidth : kButtonFrameWidth);
    }

    // Being disabled outweighs the style, and the grey keeps the background's alpha, so a fully
    // transparent button still gets no face.
    Color32i face = bg;
    if (!IsEnabled())
        face = DisabledGrey(bg.a);
    else if (GetStyle() == ButtonStyleNormal || (GetStyle() == ButtonStyleSelected && selectedKeepsFace))
        face = Color32i::Blend(bg, fillColor, static_cast<uint8_t>(kFaceWeight + highlightLevel / 4));
    if (face.a != 0)
        context->FillRect(Inset(r, pressed ? kPressedFaceInset : kFaceInset), face);

    return DrawIndicator(context, Inset(r, kContentInset));
}

Rect<int> UIWindowsButton::DrawIndicator(RenderContext* context, const Rect<int>& content) {
    const bool indicator = HasButtonFlag(ButtonIndicator1) || HasButtonFlag(ButtonIndicator2);
    if (!indicator && !HasButtonFlag(ButtonInnerMargin))
        return content;
    // The indicator's bounds are layout pixels: they grow with the DPI factor like the button.
    const double dpi = std::min(RenderContext::GetDpiScale().x, RenderContext::GetDpiScale().y);
    // A quarter of the shorter side, held between 16 and 64 scaled pixels. At a DPI factor of 1,
    // content of 200 by 80 gives 20 and an indicator 2 pixels off the right and bottom edges; 200
    // by 40 gives 10, raised to 16.
    const int pad = std::clamp(std::min(WidthOf(content), HeightOf(content)) / 4, RoundToInt(kMinIndicator * dpi),
                               RoundToInt(kMaxIndicator * dpi));
    if (indicator) {
        const int e = pad / 10;
        Rect<int> square;
        square.left = content.right - e - pad;
        square.top = content.bottom - e - pad;
        square.bottom = content.bottom - e;
        square.right = content.right - e;
        // Styles 2 and 3 need both their own flag and their own picture, else the corner stays
        // empty; the other styles draw the dot for either flag.
        switch (GetStyle()) {
        case ButtonStyleSelected:
            if (HasButtonFlag(ButtonIndicator1) && selectedImage)
                context->DrawImage(square, selectedImage.get());
            break;
        case ButtonStyleAlternate:
            if (HasButtonFlag(ButtonIndicator2) && alternateImage)
                context->DrawImage(square, alternateImage.get());
            break;
        default: {
            const Vector2<int> centre((square.left + square.right + 1) / 2, (square.top + square.bottom + 1) / 2);
            const Color32i dot =
                Color32i::Blend(backgroundColor, fillColor, static_cast<uint8_t>(kDotWeight + highlightLevel / 4));
            context->FillEllipse(centre, Vector2<double>(pad, pad), dot, 0.0);
            break;
        }
        }
    }
    // Taken off all four sides whether or not anything was drawn, so the picture and caption do
    // not shift when the style changes.
    return Inset(content, pad);
}

void UIWindowsButton::DrawContent(RenderContext* context, const Rect<int>& content) {
    Image* picture = captionImage.get();
    Rect<int> pictureRect = content;
    const StringW text = HasButtonFlag(ButtonShowCaption) ? ResolvedCaption() : StringW();
    if (text.length != 0) {
        Rect<int> textRect = content;
        if (!picture) {
            DrawCaptionText(context, textRect, text, WidthOf(content));
        } else {
            // Only the bits of kAlignCentreX are compared, and any result but kAlignLeft puts the
            // picture on top. Both branches rewrite the alignment bits of captionImage itself,
            // which stay that way after the draw.
            if ((captionFont.fontFlags & kAlignCentreX) == kAlignLeft) {
                // Picture at the left in a square box, the caption to its right.
                SetImageAlignment(*picture, kAlignLeft | kAlignCentreY);
                Rect<int> box = content;
                box.right = content.left + (content.bottom - content.top) + 1;
                pictureRect = RenderContext::GetImageRect(box, picture);
                textRect.left = pictureRect.right + imageTextGap;
            } else {
                // Picture on top, the caption below it.
                SetImageAlignment(*picture, kAlignCentreX | kAlignTop);
                pictureRect = RenderContext::GetImageRect(content, picture);
                const double lineHeight = captionFont.Measure(text).y;
                if (lineHeight > 0.0)
                    pictureRect.bottom = content.bottom - Ceil(lineHeight);
                textRect.top = pictureRect.bottom + imageTextGap;
            }
            // With content ending at 100, a text height of 18.4 and a gap of 5, a picture on top
            // ends at 81 and the text would start at 86. That leaves less than the 20.4 needed, so
            // the text starts at 100 - 19 = 81 and the gap is given up.
            const double textHeight = captionFont.Measure(text).y;
            if (textHeight + kButtonFitMargin >= HeightOf(textRect))
                textRect.top = textRect.bottom - Ceil(textHeight);
            DrawCaptionText(context, textRect, text, WidthOf(textRect));
        }
    }
    if (!picture)
        return;
    if (tintImage)
        context->DrawImageMask(pictureRect, PictureTint(), picture);
    else
        context->DrawImage(pictureRect, picture);
}

Color32i UIWindowsButton::PictureTint() const {
    // The flash is mixed over the finished highlight tint, so both fades can run at once without
    // touching each other's level.
    const Color32i byHighlight = Color32i::Blend(tintHighlighted, tintNormal, highlightLevel);
    return Color32i::Blend(flashColor, byHighlight, flashLevel);
}

// ---- Press and release ----

bool UIWindowsButton::IsInside(const Vector2<int>& point) const {
    return 0 <= point.x && point.x < size.x && 0 <= point.y && point.y < size.y;
}

int UIWindowsButton::OnLButtonDown(const Vector2<int>& point) {
    if (IsInside(point) && !HasButtonFlag(ButtonPressed) && IsEnabled()) {
        if (UIWindowsRoot* root = GetRoot())
            root->SetCapture(this);
        buttonFlags |= ButtonPressed;
        Invalidate();
        return 0;
    }
    return UIWindows::OnLButtonDown(point);
}

int UIWindowsButton::OnLButtonUp(const Vector2<int>& point) {
    if (HasButtonFlag(ButtonPressed) && IsEnabled()) {
        // The press ends first, so code run by Activate finds the button up and the mouse free. A
        // release outside only ends the press.
        EndPress();
        if (IsInside(point))
            Activate();
        return 0;
    }
    // Disabled while pressed: the mouse must not stay captured by a button that ignores it.
    if (HasButtonFlag(ButtonPressed))
        EndPress();
    return UIWindows::OnLButtonUp(point);
}

int UIWindowsButton::OnCaptureLost() {
    if (!HasButtonFlag(ButtonPressed))
        return EventNotHandled;
    buttonFlags &= ~ButtonPressed;
    Invalidate();
    return 0;
}

// Releases the capture only while this button still holds it, so one that has passed to another
// element is left alone.
void UIWindowsButton::EndPress() {
    UIWindowsRoot* root = GetRoot();
    if (root && root->captureElement == this)
        root->ReleaseCapture();
    buttonFlags &= ~ButtonPressed;
    Invalidate();
}

// ---- Flash ----

void UIWindowsButton::StartFlash() {
    // The level is not reset: called at level 120 on the way down, the flash climbs again from 120
    // on the timer already running.
    buttonFlags |= ButtonFlashRising;
    buttonFlags &= ~ButtonFlashFalling;
    if (flashTimer != 0)
        return;
    // A timer that cannot be started now leaves 0, so the next StartFlash tries again.
    if (UIWindowsRoot* root = GetRoot())
        flashTimer = root->StartTimer(this, kFlashIntervalMs);
}

void UIWindowsButton::StopFlashTimer() {
    if (flashTimer == 0)
        return;
    if (UIWindowsRoot* root = GetRoot())
        root->StopTimer(this, flashTimer);
    flashTimer = 0;
}

int UIWindowsButton::OnTimer(int timerId) {
    if (flashTimer == 0 || timerId != flashTimer)
        return UIWindowsStatic::OnTimer(timerId);
    if (HasButtonFlag(ButtonFlashRising)) {
        // With a step of 10 the level climbs to 250, reaches 255 on tick 26, falls to 5 and
        // reaches 0 on tick 52, which makes 1040 ms. Testing before changing the byte keeps it
        // from wrapping. The step must be above 0, or the climb has no end.
        if (flashLevel < 255 - flashStep) {
            flashLevel = static_cast<uint8_t>(flashLevel + flashStep);
        } else {
            flashLevel = 255;
            buttonFlags &= ~ButtonFlashRising;
            buttonFlags |= ButtonFlashFalling;
        }
    } else if (HasButtonFlag(ButtonFlashFalling) && flashLevel > flashStep) {
        flashLevel = static_cast<uint8_t>(flashLevel - flashStep);
    } else {
        buttonFlags &= ~ButtonFlashFalling;
        flashLevel = 0;
        StopFlashTimer();
    }
    Invalidate();
    // The highlight fade may share the timer.
    UIWindowsStatic::OnTimer(timerId);
    return 0;
}

int UIWindowsButton::OnHide() {
    StopFlashTimer();
    // A button hidden while pressed lets the mouse go; its release must not activate it later.
    if (HasButtonFlag(ButtonPressed))
        EndPress();
    return UIWindowsStatic::OnHide();
}

void UIWindowsButton::SetStyle(uint8_t newStyle) {
    // Compared after masking, so 10 counts as 2 and causes no repaint if the style is 2 already.
    if (GetStyle() == (newStyle & ButtonStyleMask))
        return;
    style = static_cast<uint8_t>((style & ~ButtonStyleMask) | (newStyle & ButtonStyleMask));
    Invalidate();
}
