// The slider in its states, as the settings window shows its times and sizes: at rest, lit up,
// with a button pressed, disabled, under a running dwell, at both limits, and with its label above.
#include <functional>
#include <memory>
#include <vector>

#include "DwellPicture.h"
#include "Gallery.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsSlider.h"

namespace {

constexpr int kSliderWidth = 1000;  // room for "\t\t2000 ms" between the label and the "-" button
constexpr int kSliderHeight = 60;
constexpr int kSliderRow = 78;

std::unique_ptr<UIWindowsSlider> NewDwellTimeSlider(int value) {
    auto slider = std::make_unique<UIWindowsSlider>();
    slider->commandId = 1;
    slider->SetText(LocalizedText(L"Dwell time"));
    slider->SetRange(200, 2000);
    slider->SetValueSilently(value);
    slider->valueLabel = LocalizedText(StringW(L"\t\t%d ms", value));
    return slider;
}

struct SliderState {
    const wchar_t* name;
    std::function<std::unique_ptr<UIWindowsSlider>()> make;
    std::function<void(gallery::Stage&, UIWindowsSlider&)> afterShow;
};

void SliderComposeStates(gallery::Stage& stage) {
    auto none = [](gallery::Stage&, UIWindowsSlider&) {};
    const SliderState states[] = {
        {L"normal", [] { return NewDwellTimeSlider(800); }, none},
        {L"highlighted", [] { return NewDwellTimeSlider(800); },
         [](gallery::Stage& s, UIWindowsSlider& slider) { s.OnGui([&] { slider.highlightLevel = 255; }); }},
        {L"\"+\" pressed",
         [] {
             auto slider = NewDwellTimeSlider(800);
             slider->plusButton->buttonFlags |= ButtonPressed;
             return slider;
         },
         none},
        {L"disabled",
         [] {
             auto slider = NewDwellTimeSlider(800);
             slider->SetEnabled(false);
             return slider;
         },
         none},
        {L"dwell in progress", [] { return NewDwellTimeSlider(800); },
         [](gallery::Stage& s, UIWindowsSlider& slider) {
             // The eyes rest on the track two thirds along; a dwell there snaps to a tick.
             const int x = slider.trackStart + (slider.trackEnd - slider.trackStart) * 2 / 3;
             gallery::ShowDwellOn(s, &slider, {x, kSliderHeight / 2});
         }},
        {L"at the minimum", [] { return NewDwellTimeSlider(200); }, none},
        {L"at the maximum", [] { return NewDwellTimeSlider(2000); }, none},
        {L"label above",
         [] {
             auto slider = std::make_unique<UIWindowsSlider>();
             slider->commandId = 1;
             slider->SetText(LocalizedText(L"Pointer speed"));
             slider->labelFont.SetAlignment(kAlignLeft | kAlignTop);
             slider->SetValueSilently(65);
             return slider;
         },
         none},
    };
    std::vector<UIWindowsSlider*> sliders;
    int y = 15;
    for (const SliderState& state : states) {
        std::unique_ptr<UIWindowsSlider> slider = state.make();
        // Sized before it is placed, so that it lays out its track and buttons.
        const int height = slider->labelFont.fontFlags & kAlignBottom ? kSliderHeight : kSliderHeight + 20;
        slider->SetSize({kSliderWidth, height}, false);
        sliders.push_back(stage.Place(std::move(slider), 15, y, kSliderWidth, height));
        stage.Caption(state.name, kSliderWidth + 25, y, 170, height);
        y += height == kSliderHeight ? kSliderRow : kSliderRow + 20;
    }
    stage.Show();
    for (size_t i = 0; i < sliders.size(); ++i)
        states[i].afterShow(stage, *sliders[i]);
}

const gallery::Registration sliderPictures{
    {"slider-states", {kSliderWidth + 210, 8 * kSliderRow + 20 + 20}, SliderComposeStates},
};

}  // namespace
