// The image box with a picture, in its states: with and without a caption, highlighted, pressed,
// disabled, and before any picture was chosen.
#include <functional>
#include <memory>
#include <vector>

#include "Gallery.h"
#include "ui/UIWindowsImageBox.h"

namespace {

constexpr int kImageBoxBoxWidth = 460;
constexpr int kImageBoxBoxHeight = 76;
constexpr int kImageBoxCellWidth = 490;
constexpr int kImageBoxCellHeight = 115;
constexpr unsigned kPicture = 152;  // the picture point type's own picture

// Without withPicture the box's picture is left unloaded, which gives the "no picture chosen yet"
// state. An empty caption is passed on as it is and gives the state where the picture fills the
// box.
std::unique_ptr<UIWindowsImageBox> NewImageBox(const wchar_t* caption, bool withPicture) {
    auto box = std::make_unique<UIWindowsImageBox>();
    box->commandId = 1;
    box->SetText(LocalizedText(caption));
    box->captionFont.SetSize(22.0);
    if (withPicture)
        box->picture.LoadIcon(kPicture);
    return box;
}

struct ImageBoxBoxState {
    const wchar_t* name;
    const wchar_t* caption;
    bool withPicture;
    std::function<void(UIWindowsImageBox&)> apply;  // after the window is shown
};

// Places all boxes first and puts them into their states only after Show, because the gaze tick
// that showing runs would fade out a highlight set earlier.
void ImageBoxComposeStates(gallery::Stage& stage) {
    const ImageBoxBoxState states[] = {
        {L"with a picture", L"Picture of the point", true, [](UIWindowsImageBox&) {}},
        {L"no caption: the picture fills it", L"", true, [](UIWindowsImageBox&) {}},
        {L"highlighted", L"Picture of the point", true, [](UIWindowsImageBox& b) { b.highlightLevel = 255; }},
        {L"pressed", L"Picture of the point", true, [](UIWindowsImageBox& b) { b.pressed = true; }},
        {L"disabled", L"Picture of the point", true, [](UIWindowsImageBox& b) { b.SetEnabled(false); }},
        {L"no picture chosen yet", L"Picture of the point", false, [](UIWindowsImageBox&) {}},
    };
    std::vector<UIWindowsImageBox*> boxes;
    for (size_t i = 0; i < std::size(states); ++i) {
        // Two columns, filled row by row: i = 3 is column 1, row 1, so x = 15 + 490 = 505 and y =
        // 15 + 115 = 130. The last row starts at y = 245 and its captions end at 347, inside the
        // window's 360; a fourth row needs a taller window.
        const int x = 15 + static_cast<int>(i % 2) * kImageBoxCellWidth;
        const int y = 15 + static_cast<int>(i / 2) * kImageBoxCellHeight;
        boxes.push_back(stage.Place(NewImageBox(states[i].caption, states[i].withPicture), x, y, kImageBoxBoxWidth,
                                    kImageBoxBoxHeight));
        stage.Caption(states[i].name, x, y + kImageBoxBoxHeight + 2, kImageBoxBoxWidth, 24);
    }
    // Box 0 is one of those that ask for the picture, so a width of 0 means loading failed. Keep a
    // state with a picture first.
    if (boxes[0]->picture.width == 0)
        stage.Fail("the picture did not load");
    stage.Show();
    stage.OnGui([&] {
        for (size_t i = 0; i < std::size(states); ++i) {
            states[i].apply(*boxes[i]);
            // highlightLevel and pressed are plain fields here, and writing them asks for no
            // repaint by itself.
            boxes[i]->Invalidate();
        }
    });
}

const gallery::Registration imageBoxPictures{
    {"image-box-states", {1000, 360}, ImageBoxComposeStates},
};

}  // namespace
