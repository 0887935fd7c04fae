// The label: a caption text, an optional picture and a frame that lights up with the control's
// highlight. It is the base of the button and of most other controls, which reuse its caption,
// caption font and picture. A plain label is not activated by gaze.
#pragma once

#include <memory>

#include "core/LocalizedText.h"
#include "ui/FittedCaption.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/UIWindowsControl.h"

class UIWindowsStatic : public UIWindowsControl {
public:
    UIWindowsStatic();
    ~UIWindowsStatic() override;

    void Draw(RenderContext* context, const Rect<int>& rect) override;

    virtual const LocalizedText& GetText();
    // Invalidates only when the text really changes.
    virtual void SetText(const LocalizedText& text);

    Font captionFont;  // 15 points, left and top, opaque black
    LocalizedText caption;
    std::unique_ptr<Image> captionImage;
    // A caption too long for one line wraps at word boundaries before it is shrunk: for labels
    // in narrow cells, where a one-line caption would become unreadably small.
    bool captionWraps = false;

protected:
    // The caption as it reads now; empty when there is none.
    StringW ResolvedCaption();
    // text drawn into rect with the caption font, shrunk to availableWidth when it does not fit.
    void DrawCaptionText(RenderContext* context, const Rect<int>& rect, const StringW& text, int availableWidth);
    // Frame colour at the current highlight: borderColor without it, highlightColor at full.
    Color32i HighlightedFrameColor() const;

private:
    FittedCaption fittedCaption_;
};
