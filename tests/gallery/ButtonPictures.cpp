// The push button in each of its states, and the label with and without its highlight frame.
#include <functional>
#include <vector>

#include "Gallery.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsStatic.h"

namespace {

// Two pictures are composed here, one of push buttons and one of labels, and registered by name
// and size with the gallery. Both place their controls with captions first, then show the stage,
// and only then set the states through OnGui. Place takes ownership of each control, so the code
// keeps plain pointers for that last step.
constexpr int kCell = 150;  // one state per column
constexpr int kButtonSize = 120;

struct ButtonState {
    const wchar_t* name;
    std::function<void(UIWindowsButton&)> apply;
};

void ComposeButtonStates(gallery::Stage& stage) {
    const ButtonState states[] = {
        {L"normal", [](UIWindowsButton&) {}},
        {L"highlighted", [](UIWindowsButton& b) { b.highlightLevel = 255; }},
        {L"pressed", [](UIWindowsButton& b) { b.buttonFlags |= ButtonPressed; }},
        {L"disabled", [](UIWindowsButton& b) { b.SetEnabled(false); }},
        {L"with indicator", [](UIWindowsButton& b) { b.buttonFlags |= ButtonIndicator1; }},
    };
    // Filled in the order of states, so buttons[i] is the button that states[i].apply changes
    // after the window is shown.
    std::vector<UIWindowsButton*> buttons;
    int x = 15;
    for (const ButtonState& state : states) {
        auto button = std::make_unique<UIWindowsButton>();
        button->commandId = 1;
        button->SetText(LocalizedText(L"OK"));
        button->captionFont.SetSize(20.0);
        buttons.push_back(stage.Place(std::move(button), x, 15, kButtonSize, kButtonSize));
        stage.Caption(state.name, x - 10, 145, kButtonSize + 20, 30);
        x += kCell;
    }
    // After the window's first gaze tick, which fades out a highlight that nothing holds.
    stage.Show();
    stage.OnGui([&] {
        for (size_t i = 0; i < buttons.size(); ++i)
            states[i].apply(*buttons[i]);
    });
}

void ComposeLabels(gallery::Stage& stage) {
    UIWindowsStatic* highlighted = nullptr;
    int x = 15;
    for (const wchar_t* state : {L"normal", L"highlighted"}) {
        auto label = std::make_unique<UIWindowsStatic>();
        label->SetText(LocalizedText(L"A label"));
        label->captionFont.SetSize(20.0);
        label->captionFont.SetAlignment(kAlignCentre);
        // Overwritten on each pass, so after the loop it points to the last label; "highlighted"
        // must therefore stay last in the list.
        highlighted = stage.Place(std::move(label), x, 15, 200, 80);
        stage.Caption(state, x, 100, 200, 30);
        x += 230;
    }
    stage.Show();
    stage.OnGui([&] { highlighted->highlightLevel = 255; });
}

// The width counts five columns: the last button starts at 15 + 4 * 150 = 615 and its caption ends
// at 745, within 760. Another state needs a larger factor.
const gallery::Registration buttonPictures{
    {"button-states", {5 * kCell + 10, 190}, ComposeButtonStates},
    {"label-states", {470, 140}, ComposeLabels},
};

}  // namespace
