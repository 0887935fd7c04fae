// The colour box in its states, and its colour list open over a window of the settings window's
// size, with circles and with crosshairs.
#include <functional>
#include <memory>
#include <vector>

#include "Gallery.h"
#include "core/ResourceStrings.h"
#include "ui/UIWindowsCalibrationPoint.h"
#include "ui/UIWindowsColorBox.h"

namespace {

// Pictures of the colour box are composed here: a two-column grid of boxes in different states,
// and a single box with its colour list opened, once per point type. Boxes come from one helper
// and are handed to the stage, which returns the pointer used afterwards. States are applied, and
// the list is opened, only after the stage is shown.
constexpr int kColorBoxBoxWidth = 460;
constexpr int kColorBoxBoxHeight = 76;
constexpr int kCellWidth = 490;
constexpr int kCellHeight = 115;

std::unique_ptr<UIWindowsColorBox> NewColorBox(const Color32i& color) {
    auto box = std::make_unique<UIWindowsColorBox>();
    box->commandId = 1;
    box->SetText(LocalizedText(L"Colour of the point"));
    box->captionFont.SetSize(22.0);
    box->color = color;
    return box;
}

struct BoxState {
    const wchar_t* name;
    Color32i color;
    std::function<void(UIWindowsColorBox&)> apply;  // after the window is shown
};

void ColorBoxComposeStates(gallery::Stage& stage) {
    const BoxState states[] = {
        {L"normal, yellow", {255, 255, 0}, [](UIWindowsColorBox&) {}},
        {L"highlighted, red", {255, 0, 0}, [](UIWindowsColorBox& b) { b.highlightLevel = 255; }},
        {L"pressed, blue", {0, 0, 255}, [](UIWindowsColorBox& b) { b.pressed = true; }},
        {L"disabled, green", {0, 255, 0}, [](UIWindowsColorBox& b) { b.SetEnabled(false); }},
        {L"no colour yet", Color32i(), [](UIWindowsColorBox&) {}},
        {L"white", {255, 255, 255}, [](UIWindowsColorBox&) {}},
    };
    std::vector<UIWindowsColorBox*> boxes;
    // Boxes fill the grid row by row: index 3 gives column 1 and row 1, so x = 15 + 490 = 505 and
    // y = 15 + 115 = 130. The same index later pairs boxes[i] with states[i].
    for (size_t i = 0; i < std::size(states); ++i) {
        const int x = 15 + static_cast<int>(i % 2) * kCellWidth;
        const int y = 15 + static_cast<int>(i / 2) * kCellHeight;
        boxes.push_back(stage.Place(NewColorBox(states[i].color), x, y, kColorBoxBoxWidth, kColorBoxBoxHeight));
        stage.Caption(states[i].name, x, y + kColorBoxBoxHeight + 2, kColorBoxBoxWidth, 24);
    }
    // After the window's first gaze tick, which fades out a highlight that nothing holds.
    stage.Show();
    stage.OnGui([&] {
        for (size_t i = 0; i < std::size(states); ++i) {
            states[i].apply(*boxes[i]);
            boxes[i]->Invalidate();
        }
    });
}

// Point type, title and title colour are set while the box is still owned here, before Place;
// after the move only the returned pointer is valid.
void ComposeOpenList(gallery::Stage& stage, int32_t pointType) {
    ResourceStrings::Instance()->SetLanguage(1);
    auto owned = NewColorBox({0, 255, 255});
    owned->pointType = pointType;
    owned->popupTitleColor = {128, 128, 128, 255};
    owned->SetPopupTitle(LocalizedText(L"Colour of the calibration point"));
    UIWindowsColorBox* box = stage.Place(std::move(owned), 20, 20, kColorBoxBoxWidth, kColorBoxBoxHeight);
    stage.Show();
    stage.OnGui([&] { box->Activate(); });
    // The check runs in a second OnGui call, after the one that activates the box. The cast gives
    // null both when the root has no modal element and when it has one of another type, so either
    // fails the picture.
    stage.OnGui([&] {
        if (!dynamic_cast<UIWindowsCalibrationPointColorList*>(stage.Root().modalElement))
            stage.Fail("the colour list is not open");
    });
}

// The lambdas bind the point type, since a registered composer receives only the stage.
const gallery::Registration colorBoxPictures{
    {"color-box-states", {1000, 360}, ColorBoxComposeStates},
    {"color-list-circles", {960, 760}, [](gallery::Stage& s) { ComposeOpenList(s, CalibrationPointCircle); }},
    {"color-list-crosshairs", {960, 760}, [](gallery::Stage& s) { ComposeOpenList(s, CalibrationPointCrosshair); }},
};

}  // namespace
