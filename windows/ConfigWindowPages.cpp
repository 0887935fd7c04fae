#include "windows/ConfigWindowPages.h"

#include "ui/Palette.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsCheckbox.h"
#include "ui/UIWindowsOptionBox.h"
#include "ui/UIWindowsShapes.h"
#include "ui/UIWindowsSlider.h"

using layoutrules::Percent;

namespace configpages {

namespace {

constexpr double kCaptionPoints = 22.0;
constexpr double kValuePoints = 24.0;
constexpr Color32i kPageWhite{255, 255, 255, 255};
constexpr Color32i kHeaderGrey = palette::kLightGrey;
constexpr Color32i kLineColour = palette::kAccentDark.WithAlpha(128);
constexpr Color32i kUpdateGrey = palette::kPaleGrey;

using layoutrules::Pixels;
using layoutrules::Stacked;

void ApplySliderRowLayout(UIWindowsSlider& slider) {
    slider.layout.x = Pixels(10);
    slider.layout.y = Stacked(10);
    slider.layout.right = Pixels(10);
    slider.layout.height = Pixels(90);
    slider.backgroundColor = kPageWhite;
}

template <typename T>
T* AddShown(UIWindows& parent, std::unique_ptr<T> element) {
    element->Show(ShowDefaultMode);
    return parent.AddChild(std::move(element));
}

std::unique_ptr<Image> Picture(unsigned id) {
    return id != 0 ? Image::FromIcon(id) : nullptr;
}

std::unique_ptr<UIWindowsStatic> Label(const LocalizedText& text, double points, uint8_t alignment) {
    auto label = std::make_unique<UIWindowsStatic>();
    label->SetText(text);
    label->captionFont.SetSize(points);
    label->captionFont.SetAlignment(alignment);
    return label;
}

}  // namespace

void ApplyRowLayout(UIWindows& row) {
    row.layout.x = Pixels(0);
    row.layout.y = Stacked(8);
    row.layout.right = Pixels(5);
    row.layout.height = Pixels(76);
}

void Fill(UIWindows& element) {
    element.layout.x = Pixels(0);
    element.layout.y = Pixels(0);
    element.layout.right = Pixels(0);
    element.layout.bottom = Pixels(0);
}

void AddSeparator(UIWindows& parent) {
    auto line = std::make_unique<UIWindowsLine>(kLineColour, 0.5);
    line->layout.x = Percent(5.0f);
    line->layout.right = Percent(5.0f);
    line->layout.y = Stacked(0);
    line->layout.height = Pixels(1);
    AddShown(parent, std::move(line));
}

UIWindows* AddGroup(UIWindows& parent, int height, int bottom) {
    auto group = std::make_unique<UIWindows>();
    group->layout.x = Pixels(0);
    group->layout.y = Stacked(10);
    group->layout.right = Pixels(0);
    if (height > 0)
        group->layout.height = Pixels(height);
    else
        group->layout.bottom = Pixels(bottom);
    return AddShown(parent, std::move(group));
}

std::unique_ptr<UIWindowsButton> NewButton(int commandId, const LocalizedText& text, UIWindows& owner) {
    auto button = std::make_unique<UIWindowsButton>();
    button->commandId = commandId;
    button->owner = &owner;
    button->SetText(text);
    button->captionFont.SetSize(kCaptionPoints);
    button->Show(ShowDefaultMode);
    return button;
}

UIWindowsOptionBox* AddOptionBox(UIWindows& parent, UIWindows& owner, int commandId, unsigned caption,
                                 unsigned popupTitle, const std::vector<Opt>& options, bool separator) {
    auto box = std::make_unique<UIWindowsOptionBox>();
    box->commandId = commandId;
    box->owner = &owner;
    box->SetText(LocalizedText(caption));
    box->captionFont.SetSize(kCaptionPoints);
    box->valueFont.SetSize(kValuePoints);
    box->SetPopupTitle(LocalizedText(popupTitle));
    for (const Opt& option : options)
        box->AddOption(option.value, LocalizedText(option.text), Picture(option.picture));
    ApplyRowLayout(*box);
    UIWindowsOptionBox* added = AddShown(parent, std::move(box));
    if (separator)
        AddSeparator(parent);
    return added;
}

UIWindowsCheckbox* AddCheckbox(UIWindows& parent, UIWindows& owner, int commandId, unsigned caption, bool separator) {
    auto box = std::make_unique<UIWindowsCheckbox>();
    box->commandId = commandId;
    box->owner = &owner;
    box->SetText(LocalizedText(caption));
    box->captionFont.SetSize(kCaptionPoints);
    ApplyRowLayout(*box);
    UIWindowsCheckbox* added = AddShown(parent, std::move(box));
    if (separator)
        AddSeparator(parent);
    return added;
}

UIWindowsSlider* AddSlider(UIWindows& parent, UIWindows& owner, int commandId, unsigned caption, int min, int max,
                           bool separator) {
    auto slider = std::make_unique<UIWindowsSlider>();
    slider->commandId = commandId;
    slider->owner = &owner;
    slider->SetText(LocalizedText(caption));
    slider->labelFont.SetSize(kCaptionPoints);
    slider->valueFont.SetSize(kCaptionPoints);
    slider->SetRange(min, max);
    ApplySliderRowLayout(*slider);
    UIWindowsSlider* added = AddShown(parent, std::move(slider));
    if (separator)
        AddSeparator(parent);
    return added;
}

UIWindowsCustomOptionBox* AddShortcutBox(UIWindows& parent, UIWindows& owner, int commandId, unsigned caption,
                                         bool inGroup) {
    auto box = std::make_unique<UIWindowsCustomOptionBox>();
    box->commandId = commandId;
    box->owner = &owner;
    box->SetText(LocalizedText(caption));
    box->captionFont.SetSize(kCaptionPoints);
    box->valueFont.SetSize(kValuePoints);
    ApplyRowLayout(*box);
    if (inGroup) {
        box->layout.y = Stacked(10);
        box->layout.right = Pixels(0);
        box->layout.height = Pixels(90);
    }
    return AddShown(parent, std::move(box));
}

UIWindowsOptionBox* AddProfileHeader(UIWindows& column, UIWindows& owner) {
    auto header = std::make_unique<UIWindows>();
    header->layout.x = Pixels(10);
    header->layout.y = Stacked(10);
    header->layout.right = Pixels(10);
    header->layout.height = Pixels(70);
    header->backgroundColor = kHeaderGrey;
    UIWindows* added = AddShown(column, std::move(header));

    auto picture = std::make_unique<UIWindowsStatic>();
    picture->captionImage = Picture(108);
    picture->layout.x = Pixels(5);
    picture->layout.y = Pixels(5);
    picture->layout.bottom = Pixels(5);
    picture->layout.width = Pixels(60);
    picture->backgroundColor = kHeaderGrey;
    picture->captionFont.SetSize(12);
    AddShown(*added, std::move(picture));

    auto box = std::make_unique<UIWindowsOptionBox>();
    box->commandId = 101;
    box->owner = &owner;
    box->layout.x = Pixels(65);
    box->layout.y = Pixels(5);
    box->layout.right = Pixels(5);
    box->layout.bottom = Pixels(5);
    box->backgroundColor = kHeaderGrey;
    box->valueFont.SetSize(kValuePoints);
    box->SetPopupTitle(LocalizedText(1023));
    box->withCloseButton = false;
    box->AddSecondaryEntry(LocalizedText(1025), 103, &owner);
    box->AddSecondaryEntry(LocalizedText(1024), 102, &owner);
    return AddShown(*added, std::move(box));
}

UpdateBoxParts AddUpdateBox(UIWindows& page, UIWindows& owner) {
    auto box = std::make_unique<UIWindows>();
    box->layout.x = Percent(20.0f);
    box->layout.right = Percent(20.0f);
    box->layout.y = Stacked(100);
    box->layout.bottom = Percent(10.0f);
    box->backgroundColor = kUpdateGrey;
    UpdateBoxParts parts;
    parts.box = page.AddChild(std::move(box));  // hidden until an update is ready

    auto place = [](UIWindowsStatic& text, int height) {
        text.layout.x = Pixels(10);
        text.layout.y = Stacked(10);
        text.layout.right = Pixels(10);
        text.layout.height = Pixels(height);
    };
    auto title = Label(LocalizedText(1111), 18, kAlignCentre);
    place(*title, 30);
    AddShown(*parts.box, std::move(title));
    auto version = Label(LocalizedText(), 12, kAlignCentre);
    place(*version, 30);
    parts.version = AddShown(*parts.box, std::move(version));
    auto description = Label(LocalizedText(), 12, kAlignLeft | kAlignTop);
    description->layout.x = Pixels(10);
    description->layout.y = Stacked(10);
    description->layout.right = Pixels(25);
    description->layout.bottom = Pixels(90);
    parts.description = AddShown(*parts.box, std::move(description));

    auto install = NewButton(154, LocalizedText(1110), owner);
    install->layout.x = Pixels(15);
    install->layout.right = Pixels(15);
    install->layout.bottom = Pixels(15);
    install->layout.height = Pixels(60);
    parts.box->AddChild(std::move(install));
    return parts;
}

}  // namespace configpages
