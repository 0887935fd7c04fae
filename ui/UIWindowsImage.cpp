#include "ui/UIWindowsImage.h"

#include <optional>

#include "ui/RenderContext.h"
#include "ui/UIWindowsRoot.h"

UIWindowsImage::UIWindowsImage() : ownedImage(std::make_unique<Image>()) {}

UIWindowsImage::~UIWindowsImage() = default;

void UIWindowsImage::Draw(RenderContext* context, const Rect<int>& rect) {
    ScopedLock lock(elementLock);
    if (!ownedImage)
        return;
    if (tintImage)
        context->DrawImageMask(rect, tintColor, ownedImage.get());
    else
        context->DrawImage(rect, ownedImage.get());
}

void UIWindowsImage::SetImage(std::unique_ptr<Image> image) {
    // The old picture takes its bitmaps back from the render contexts' caches as it goes, so the
    // root's render pass (which holds the root's lock throughout) must not be running meanwhile.
    std::optional<ScopedLock> renderLock;
    if (UIWindowsRoot* root = GetRoot())
        renderLock.emplace(root->elementLock);
    ScopedLock lock(elementLock);
    ownedImage = std::move(image);
    Invalidate();
}
