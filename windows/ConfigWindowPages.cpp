/*
 * Builds the elements of the settings pages: a control for each binding row, the separators and
 * groups around them, the profile header and the update box. AddBoundControl is the way in for a
 * row; it picks the builder by the row's kind, which fills in command, owner, texts and layout
 * before the element is handed to its parent. The parent then owns the element, and callers get
 * plain pointers that live no longer than it does. The owner passed along is a separate role: it
 * is the window the controls name as theirs, whatever panel they sit in. No setting's value is
 * read here, so the controls still have to be refreshed after they are built.
 */
#include "windows/ConfigWindowPages.h"

#include "core/Settings.h"
#include "ui/Palette.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsCheckbox.h"
#include "ui/UIWindowsColorBox.h"
#include "ui/UIWindowsImageBox.h"
#include "ui/UIWindowsOptionBox.h"
#include "ui/UIWindowsShapes.h"
#include "ui/UIWindowsSlider.h"
#include "windows/ConfigWindow.h"

using layoutrules::Percent;

namespace configpages {

namespace {

constexpr unsigned kProfilePicture = 108;
constexpr unsigned kChooseProfileText = 1023;
constexpr unsigned kNewProfileText = 1024;
constexpr unsigned kDeleteProfileText = 1025;
constexpr unsigned kUpdateAvailableText = 1111;
constexpr unsigned kInstallUpdateText = 1110;

constexpr double kCaptionPoints = 22.0;
constexpr double kValuePoints = 24.0;
constexpr Color32i kPageWhite{255, 255, 255, 255};
constexpr Color32i kHeaderGrey = palette::kLightGrey;
// Alpha 128 of 255 makes the separators about half transparent.
constexpr Color32i kLineColour = palette::kAccentDark.WithAlpha(128);
constexpr Color32i kUpdateGrey = palette::kPaleGrey;

using layoutrules::Pixels;
using layoutrules::Stacked;

// Sliders get a taller row than the other controls, 90 px against 76, with 10 px free on both
// sides.
void ApplySliderRowLayout(UIWindowsSlider& slider) {
    slider.layout.x = Pixels(10);
    slider.layout.y = Stacked(10);
    slider.layout.right = Pixels(10);
    slider.layout.height = Pixels(90);
    slider.backgroundColor = kPageWhite;
}

// Shows the element before its ownership moves to the parent, and returns the pointer AddChild
// gives. The element must not be null, as it is used at once.
template <typename T>
T* AddShown(UIWindows& parent, std::unique_ptr<T> element) {
    element->Show(ShowDefaultMode);
    return parent.AddChild(std::move(element));
}

// Number 0 stands for no picture and gives null, so options without one need no special case.
std::unique_ptr<Image> Picture(unsigned id) {
    return id != 0 ? Image::FromIcon(id) : nullptr;
}

// The alignment is a set of flags that can be joined, as in kAlignLeft | kAlignTop.
std::unique_ptr<UIWindowsStatic> Label(const LocalizedText& text, double points, uint8_t alignment) {
    auto label = std::make_unique<UIWindowsStatic>();
    label->SetText(text);
    label->captionFont.SetSize(points);
    label->captionFont.SetAlignment(alignment);
    return label;
}

void ApplyRowLayout(UIWindows& row) {
    row.layout.x = Pixels(0);
    row.layout.y = Stacked(8);
    row.layout.right = Pixels(5);
    row.layout.height = Pixels(76);
}

// A bound control of type T with its command, owner and caption, the row's look left to the caller.
template <typename T>
std::unique_ptr<T> NewBound(UIWindows& owner, const configbinding::Binding& row) {
    auto control = std::make_unique<T>();
    control->commandId = row.command;
    // Kept as a plain pointer: the owner has to outlive the control.
    control->owner = &owner;
    control->SetText(LocalizedText(row.caption));
    return control;
}

std::unique_ptr<UIWindowsOptionBox> NewOptionBox(UIWindows& owner, const configbinding::Binding& row) {
    auto box = NewBound<UIWindowsOptionBox>(owner, row);
    box->captionFont.SetSize(kCaptionPoints);
    box->valueFont.SetSize(kValuePoints);
    box->SetPopupTitle(LocalizedText(row.popupTitle));
    for (const configbinding::Option& option : row.options) {
        // A name takes precedence over the text number. The row {2, 0, 201, L"Deutsch"} shows its
        // name in whatever language is set, and its text number 0 is never looked up.
        const LocalizedText text = option.name ? LocalizedText(option.name) : LocalizedText(option.text);
        box->AddOption(option.value, text, Picture(option.picture));
    }
    ApplyRowLayout(*box);
    return box;
}

std::unique_ptr<UIWindowsCheckbox> NewCheckbox(UIWindows& owner, const configbinding::Binding& row) {
    auto box = NewBound<UIWindowsCheckbox>(owner, row);
    box->captionFont.SetSize(kCaptionPoints);
    ApplyRowLayout(*box);
    return box;
}

// The slider's scale is its setting's range; a slider whose setting has none is not made.
std::unique_ptr<UIWindowsSlider> NewSlider(UIWindows& owner, const configbinding::Binding& row) {
    const SettingRange* range = FindSettingRange(row.setting);
    if (!range)
        return nullptr;
    auto slider = NewBound<UIWindowsSlider>(owner, row);
    slider->labelFont.SetSize(kCaptionPoints);
    slider->valueFont.SetSize(kCaptionPoints);
    // The scale is in whole units of the setting and is fixed here, when the control is made.
    slider->SetRange(static_cast<int>(range->low), static_cast<int>(range->high));
    ApplySliderRowLayout(*slider);
    return slider;
}

// In a group (the switch key): 90 px high, 10 px below the row above, to the right edge; on the
// shortcuts page a row like the others.
std::unique_ptr<UIWindowsCustomOptionBox> NewShortcutBox(UIWindows& owner, const configbinding::Binding& row) {
    auto box = NewBound<UIWindowsCustomOptionBox>(owner, row);
    box->captionFont.SetSize(kCaptionPoints);
    box->valueFont.SetSize(kValuePoints);
    // Comes first, as the group case below replaces three of its values and keeps only the left
    // edge.
    ApplyRowLayout(*box);
    if (row.group != configbinding::Group::None) {
        box->layout.y = Stacked(10);
        box->layout.right = Pixels(0);
        box->layout.height = Pixels(90);
    }
    return box;
}

std::unique_ptr<UIWindowsColorBox> NewColourBox(UIWindows& owner, const configbinding::Binding& row) {
    auto box = NewBound<UIWindowsColorBox>(owner, row);
    box->captionFont.SetSize(kCaptionPoints);
    box->SetPopupTitle(LocalizedText(row.popupTitle));
    ApplyRowLayout(*box);
    return box;
}

std::unique_ptr<UIWindowsImageBox> NewImageBox(UIWindows& owner, const configbinding::Binding& row) {
    auto box = NewBound<UIWindowsImageBox>(owner, row);
    box->captionFont.SetSize(kCaptionPoints);
    box->SetDialogTitle(LocalizedText(row.popupTitle));
    ApplyRowLayout(*box);
    return box;
}

// Makes the control for the row's kind and adds it to the parent. The result is null for a slider
// whose setting has no range.
UIWindowsControl* AddBoundElement(UIWindows& parent, UIWindows& owner, const configbinding::Binding& row) {
    using enum configbinding::ControlKind;
    switch (row.kind) {
    case Checkbox: return AddShown(parent, NewCheckbox(owner, row));
    case OptionBox: return AddShown(parent, NewOptionBox(owner, row));
    case Slider:
        // Tested before AddShown, which would use the null pointer.
        if (auto slider = NewSlider(owner, row))
            return AddShown(parent, std::move(slider));
        return nullptr;
    case ShortcutBox: return AddShown(parent, NewShortcutBox(owner, row));
    // Neither this box nor the image box is shown on being added: they share one place, and the
    // refresh decides which of them appears.
    case ColourBox: return parent.AddChild(NewColourBox(owner, row));
    case ImageBox: return parent.AddChild(NewImageBox(owner, row));
    }
    return nullptr;
}

}  // namespace

// All four edges at distance 0, so the element covers its parent and follows its size.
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

// A positive height fixes the size and bottom is ignored; otherwise the group reaches down to
// bottom pixels above the parent's lower edge. So (300, 20) gives a group 300 px high, and (0, 20)
// one that ends 20 px above the edge.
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

// The button is already shown but has no layout: the caller must place it, and can add it with
// plain AddChild.
std::unique_ptr<UIWindowsButton> NewButton(int commandId, const LocalizedText& text, UIWindows& owner) {
    auto button = std::make_unique<UIWindowsButton>();
    button->commandId = commandId;
    button->owner = &owner;
    button->SetText(text);
    button->captionFont.SetSize(kCaptionPoints);
    button->Show(ShowDefaultMode);
    return button;
}

UIWindowsControl* AddBoundControl(UIWindows& parent, UIWindows& owner, const configbinding::Binding& row) {
    UIWindowsControl* control = AddBoundElement(parent, owner, row);
    // The builder has already shown the control, so a row marked hidden is hidden afterwards. The
    // control still exists and can be found by its command.
    if (control && row.hidden)
        control->Hide();
    // Depends on the row alone, not on whether a control was made.
    if (row.separator)
        AddSeparator(parent);
    return control;
}

// Adds a grey bar with the profile picture and the profile selector, and returns the selector so
// that the caller can fill in the profiles. It is built by hand because a profile is not a setting
// and has no binding row.
UIWindowsOptionBox* AddProfileHeader(UIWindows& column, UIWindows& owner) {
    auto header = std::make_unique<UIWindows>();
    header->layout.x = Pixels(10);
    header->layout.y = Stacked(10);
    header->layout.right = Pixels(10);
    header->layout.height = Pixels(70);
    header->backgroundColor = kHeaderGrey;
    // The header has been moved from, so the children are added through this pointer.
    UIWindows* added = AddShown(column, std::move(header));

    auto picture = std::make_unique<UIWindowsStatic>();
    picture->captionImage = Picture(kProfilePicture);
    picture->layout.x = Pixels(5);
    picture->layout.y = Pixels(5);
    picture->layout.bottom = Pixels(5);
    // From 5 to 65 px, where the selector begins. The bar's 70 px less 5 above and below make the
    // picture 60 px square.
    picture->layout.width = Pixels(60);
    picture->backgroundColor = kHeaderGrey;
    picture->captionFont.SetSize(12);
    AddShown(*added, std::move(picture));

    auto box = std::make_unique<UIWindowsOptionBox>();
    box->commandId = ConfigWindow::ProfileSelector;
    box->owner = &owner;
    box->layout.x = Pixels(65);
    box->layout.y = Pixels(5);
    box->layout.right = Pixels(5);
    box->layout.bottom = Pixels(5);
    box->backgroundColor = kHeaderGrey;
    box->valueFont.SetSize(kValuePoints);
    box->SetPopupTitle(LocalizedText(kChooseProfileText));
    box->withCloseButton = false;
    // Extra entries beside the profiles, each with its own command for the owner instead of a
    // value to select.
    box->AddSecondaryEntry(LocalizedText(kDeleteProfileText), ConfigWindow::DeleteProfile, &owner);
    box->AddSecondaryEntry(LocalizedText(kNewProfileText), ConfigWindow::NewProfile, &owner);
    return AddShown(*added, std::move(box));
}

// Returns the parts that change later: the update state handler fills in version and description
// and shows or hides the box. The parts inside are marked shown already, so showing the box is
// enough.
UpdateBoxParts AddUpdateBox(UIWindows& page, UIWindows& owner) {
    auto box = std::make_unique<UIWindows>();
    box->layout.x = Percent(20.0f);
    box->layout.right = Percent(20.0f);
    box->layout.y = Stacked(100);
    box->layout.bottom = Percent(10.0f);
    box->backgroundColor = kUpdateGrey;
    UpdateBoxParts parts;
    parts.box = page.AddChild(std::move(box));  // hidden until an update is ready

    // Each text starts 10 px below the one before: the title takes 10 to 40, the version 50 to 80,
    // and the description begins at 90.
    auto place = [](UIWindowsStatic& text, int height) {
        text.layout.x = Pixels(10);
        text.layout.y = Stacked(10);
        text.layout.right = Pixels(10);
        text.layout.height = Pixels(height);
    };
    auto title = Label(LocalizedText(kUpdateAvailableText), 18, kAlignCentre);
    place(*title, 30);
    AddShown(*parts.box, std::move(title));
    auto version = Label(LocalizedText(), 12, kAlignCentre);
    place(*version, 30);
    parts.version = AddShown(*parts.box, std::move(version));
    auto description = Label(LocalizedText(), 12, kAlignLeft | kAlignTop);
    description->layout.x = Pixels(10);
    description->layout.y = Stacked(10);
    description->layout.right = Pixels(25);
    // The button below covers 15 to 75 px from the lower edge, so ending at 90 leaves a gap of 15
    // px above it.
    description->layout.bottom = Pixels(90);
    parts.description = AddShown(*parts.box, std::move(description));

    // Placed from the lower edge by bottom and height, so it stays there whatever the height of
    // the box. Its command is the one OfferUpdateInstall also gives its question.
    auto install = NewButton(ConfigWindow::InstallUpdate, LocalizedText(kInstallUpdateText), owner);
    install->layout.x = Pixels(15);
    install->layout.right = Pixels(15);
    install->layout.bottom = Pixels(15);
    install->layout.height = Pixels(60);
    parts.box->AddChild(std::move(install));
    return parts;
}

}  // namespace configpages
