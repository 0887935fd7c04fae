// Sets an integer in a range with large targets: a "-" button and a "+" button at the ends, a
// groove with tick marks between them and a pointer-shaped thumb that can be dragged, clicked to a
// tick or dwelt on with the gaze (the dwell snaps to the nearest tick). The label is drawn at the
// left, or above the track when the label font is top-aligned, and a value text in the left part.
// Every change the user makes is reported to the owner through OnCommand(slider, commandId); the
// owner's setters (SetRange, SetValueSilently) report nothing.
//
// Its numbers are plain pixels: only the tick count follows the DPI factor. GUI thread only.
#pragma once

#include <cstdint>

#include "core/LocalizedText.h"
#include "core/StringW.h"
#include "ui/FittedCaption.h"
#include "ui/Font.h"
#include "ui/SliderScale.h"
#include "ui/UIWindowsControl.h"

class UIWindowsButton;

class UIWindowsSlider : public UIWindowsControl {
public:
    static constexpr int kMinusCommand = 1;
    static constexpr int kPlusCommand = 2;

    UIWindowsSlider();
    ~UIWindowsSlider() override;

    void Draw(RenderContext* context, const Rect<int>& rect) override;
    int OnLButtonDown(const Vector2<int>& point) override;
    int OnLButtonUp(const Vector2<int>& point) override;
    int OnMouseMove(const Vector2<int>& point) override;
    // The drag ends where the thumb stands; every change on the way was already reported.
    int OnCaptureLost() override;
    int OnCommand(UIWindowsControl* source, int commandId) override;
    int OnHide() override;
    void Invalidate() override;
    void Layout() override;
    // Only on the track: the buttons are controls of their own.
    bool GetDwellPoint(const Vector2<int>& gazeRelative, Vector2<int>& out) override;
    // Moves the thumb to the tick nearest the dwell point.
    void GazeActivate() override;
    ControlUsage DescribeUsage() override {
        return {.kind = ControlUsage::Kind::Slider, .name = ControlUsage::Text::Of(GetText()), .value = value};
    }

    virtual const LocalizedText& GetText();
    virtual void SetText(const LocalizedText& text);

    // Clamps the value into the new range without telling the owner.
    void SetRange(int newMin, int newMax);
    // Tells the owner when the value changes.
    void SetValue(int v);
    // For owners loading a setting: no report.
    void SetValueSilently(int v);

    int GetValue() const { return value; }
    bool IsDragging() const { return dragging; }
    // The value text as drawn: the format applied to the scaled value, else the value label.
    StringW ValueText() const;

    int32_t min = 0;
    int32_t max = 100;
    int32_t value = 0;
    LocalizedText label;
    LocalizedText valueLabel;  // the value text when valueFormat is empty; the owner invalidates
    StringW valueFormat;       // printf-style, applied to value x valueScale (one double)
    double valueScale = 1.0;
    int32_t valueAreaFifths = 2;  // the value text is centred in this many fifths at the left
    Font labelFont;
    Font valueFont;
    UIWindowsButton* minusButton = nullptr;  // children
    UIWindowsButton* plusButton = nullptr;
    int32_t step = 0;  // 0: the buttons move by half a tick interval
    int32_t divisions = 4;
    int32_t thumbWidth = 12;
    uint8_t tickWidth = 2;
    int32_t buttonGap = 25;
    int32_t buttonMargin = 5;
    int32_t trackStart = 0;
    int32_t trackEnd = 0;
    Rect<int> thumbRect{0.0, 0.0, -1.0, -1.0};  // as last drawn, relative to the slider
    bool dragging = false;

private:
    FittedCaption labelCaption_;
    FittedCaption valueCaption_;
    Font columnValueFont_;  // valueFont, left-aligned, for the value under the label
    SliderScale Scale() const;
    bool OnTrack(int x) const { return trackStart <= x && x <= trackEnd; }
    bool InThumb(const Vector2<int>& point) const;
    bool LabelOnTop();
    int LabelHeight();
    // Stores v (clamped) when it differs; true when it did.
    bool StoreValue(int v);
    // Lets the mouse go; the owner hears of the release only when reportRelease is set.
    void EndDrag(bool reportRelease);
    // The buttons are part of the slider: disabled with it.
    void SyncButtonsEnabled();
    void DrawValueText(RenderContext* context, Rect<int> area, const StringW& text);
    // The value text's move to the right by its leading tabs, in pixels.
    int TabShift(unsigned tabs);
    bool ValueFitsBesideLabel(const Rect<int>& r, const StringW& valueText);
    void DrawLabelAndValueColumn(RenderContext* context, const Rect<int>& r, const StringW& labelText,
                                 const StringW& valueText);
    void DrawTrack(RenderContext* context, const Rect<int>& track);
    void DrawThumb(RenderContext* context, const Rect<int>& track, const Rect<int>& rect);
};
