// The colour of the calibration point, chosen with two controls. `UIWindowsColorBox` is a framed
// box (the look of the option boxes) with a caption and a square swatch of its colour; activating
// it (mouse, keyboard, gaze) opens `UIWindowsCalibrationPointColorList`, a modal popup of seven
// large swatches, each a calibration point of the box's point type in its colour. The colour
// picked there becomes the box's and is reported to the box's owner; closing the popup changes
// nothing. The owner converts between the box's colour and the stored setting with
// core/ColorSetting.h.
//
// GUI thread only, like every element.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Color.h"
#include "core/LocalizedText.h"
#include "ui/UIWindowsPressableBox.h"

class UIWindowsButton;
class UIWindowsStatic;

class UIWindowsColorBox : public UIWindowsPressableBox {
public:
    // The popup reports a pick with this command id.
    static constexpr int kPopupCommand = 1;

    UIWindowsColorBox();
    ~UIWindowsColorBox() override;

    void Draw(RenderContext* context, const Rect<int>& rect) override;
    // A pick of the popup: takes its colour and tells the owner, even when it is the same colour.
    int OnCommand(UIWindowsControl* source, int commandId) override;
    // Opens the popup; neither activation list hears of it, the owner only of the pick.
    void Activate() override;
    void GazeActivate() override;

    void SetPopupTitle(const LocalizedText& title);
    // The swatch's square inside the box's rectangle r.
    Rect<int> SwatchRect(const Rect<int>& r) const;

    // Written by the owner; invalidate after changing them in a shown box.
    Color32i color;
    int32_t pointType = 1;     // a CalibrationPointShape: the shape the popup's swatches show
    Color32i popupTitleColor;  // the popup's title bar
    LocalizedText popupTitle;
    uint8_t swatchMargin = 5;  // pixels before DPI scaling
    uint8_t swatchSize = 40;
};

class UIWindowsCalibrationPointColorList : public UIWindowsControl {
public:
    // Command ids: the close button, and every swatch.
    static constexpr int kCloseCommand = 1;
    static constexpr int kSwatchCommand = 2;

    // The swatches show calibration points of that shape.
    explicit UIWindowsCalibrationPointColorList(int32_t pointType);
    ~UIWindowsCalibrationPointColorList() override;

    int OnCommand(UIWindowsControl* source, int commandId) override;

    virtual void SetTitle(const LocalizedText& text);

    // The swatch buttons in order: red, green, yellow, blue, magenta, cyan, white.
    std::vector<UIWindowsButton*> Swatches() const;
    // The colour a swatch button shows.
    static Color32i SwatchColor(UIWindowsButton* swatch);

    int32_t pointType;
    Color32i chosenColor;  // 0 until a swatch is picked

    // Children, owned by the tree.
    UIWindowsStatic* title = nullptr;

private:
    // Tells the owner (a pick) and closes; only the first time.
    void Finish(bool picked);

    bool finished = false;
    UIWindows* swatchArea = nullptr;  // two rows of swatch buttons
};
