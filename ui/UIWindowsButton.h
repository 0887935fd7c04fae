// The push button of every window: dialog buttons, the mode bar's mode buttons, the settings
// window's tabs and caption buttons. A mouse press captures the mouse and the button activates
// when the release comes inside it; the gaze activates it through the control base. It draws its
// own face, a corner indicator for selection states, its caption beside or below its picture, a
// picture tint that follows the highlight, and a one-off flash that draws attention.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/UIWindowsStatic.h"

// Bits of `UIWindowsButton::buttonFlags`.
constexpr uint8_t ButtonIndicator1 = 0x01;   // corner indicator; in style 2 `selectedImage`
constexpr uint8_t ButtonIndicator2 = 0x02;   // corner indicator; in style 3 `alternateImage`
constexpr uint8_t ButtonPressed = 0x04;      // pressed by the mouse, which is captured
constexpr uint8_t ButtonShowCaption = 0x08;  // draw the caption
constexpr uint8_t ButtonInnerMargin = 0x10;  // keep the indicator's room free without drawing one
constexpr uint8_t ButtonFlashRising = 0x20;
constexpr uint8_t ButtonFlashFalling = 0x40;

// Values of the button style.
constexpr uint8_t ButtonStyleNormal = 0;
constexpr uint8_t ButtonStyleSelected = 2;   // a chosen mode, the current tab, a held lock
constexpr uint8_t ButtonStyleAlternate = 3;  // every other value draws a plain face with a dot
constexpr uint8_t ButtonStyleMask = 0x07;

class UIWindowsButton : public UIWindowsStatic {
public:
    UIWindowsButton();
    ~UIWindowsButton() override;

    // The face replaces the background.
    void DrawBackground(RenderContext* context, const Rect<int>& rect) override;
    void Draw(RenderContext* context, const Rect<int>& rect) override;
    int OnLButtonDown(const Vector2<int>& point) override;
    int OnLButtonUp(const Vector2<int>& point) override;
    // Stands the button up again without activating it.
    int OnCaptureLost() override;
    int OnTimer(int timerId) override;
    int OnHide() override;
    ControlUsage DescribeUsage() override {
        return {.kind = ControlUsage::Kind::Button, .name = ControlUsage::Text::Of(GetText())};
    }

    // Only the low three bits count.
    void SetStyle(uint8_t newStyle);
    uint8_t GetStyle() const { return style & ButtonStyleMask; }
    // Rises to the flash colour and falls back on 20 ms ticks, about a second in all.
    void StartFlash();

    bool HasButtonFlag(uint8_t bit) const { return (buttonFlags & bit) != 0; }

    uint8_t flashStep = 10;               // flashLevel change per tick
    Color32i fillColor{64, 64, 64, 255};  // blended into the face and the indicator dot
    bool tintImage = false;               // draw captionImage as a silhouette in the tint colour
    Color32i tintHighlighted{0, 0, 0, 0};
    Color32i tintNormal{0, 0, 0, 0};
    Color32i flashColor{0, 0, 0, 0};  // the tint at the top of a flash
    bool selectedKeepsFace = false;   // style 2 keeps the shaded face of style 0
    std::unique_ptr<Image> selectedImage;
    std::unique_ptr<Image> alternateImage;
    uint8_t flashLevel = 0;  // 255: full flash colour
    int32_t flashTimer = 0;
    int32_t imageTextGap = 5;  // pixels between picture and caption
    uint8_t buttonFlags = ButtonShowCaption;
    uint8_t style = ButtonStyleNormal;  // low three bits

private:
    // The face, frame and indicator; returns the rectangle left for picture and caption.
    Rect<int> DrawFace(RenderContext* context, const Rect<int>& rect);
    Rect<int> DrawIndicator(RenderContext* context, const Rect<int>& content);
    void DrawContent(RenderContext* context, const Rect<int>& content);
    Color32i PictureTint() const;
    bool IsInside(const Vector2<int>& point) const;
    // Gives the mouse back and stands the button up again.
    void EndPress();
    void StopFlashTimer();
};
