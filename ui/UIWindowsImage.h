// A passive element that draws one picture fitted into its rectangle (placed by the picture's
// alignment bits), optionally as a silhouette in one colour.
#pragma once

#include <memory>

#include "ui/Image.h"
#include "ui/UIWindows.h"

class UIWindowsImage : public UIWindows {
public:
    UIWindowsImage();
    ~UIWindowsImage() override;

    void Draw(RenderContext* context, const Rect<int>& rect) override;

    // Takes ownership of image (null empties the element); any thread, even while the root draws.
    void SetImage(std::unique_ptr<Image> image);

    std::unique_ptr<Image> ownedImage;
    bool tintImage = false;  // draw the picture's shape in tintColor
    Color32i tintColor{0, 0, 0, 0};
};
