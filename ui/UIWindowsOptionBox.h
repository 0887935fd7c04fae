// Boxes that let the user pick one value out of several with a large, gaze-friendly target: a
// caption at the left, the chosen value at the right and a down-pointing triangle, in a frame that
// lights up with the highlight. Activating a box (mouse, gaze) opens a `UIWindowsList` popup:
//
// - `UIWindowsOptionBox` owns its options and opens the popup itself; the entry picked there
//   becomes its selection and is reported to its owner.
// - `UIWindowsCustomOptionBox` has no options: its activation is reported to its owner, who builds
//   and opens a list (of profiles, of keys...) with the box as the list's owner and command id 1;
//   the entry picked there becomes the box's value text and is reported to the owner again.
//
// GUI thread only, like every element.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/LocalizedText.h"
#include "core/StringW.h"
#include "ui/FittedCaption.h"
#include "ui/Font.h"
#include "ui/UIWindowsPressableBox.h"

class UIWindowsList;

// The look both boxes share: frame, caption, value at the right and the popup's arrow.
class UIWindowsFramedBox : public UIWindowsPressableBox {
public:
    // The popup reports its choice with this command id.
    static constexpr int kPopupCommand = 1;

    UIWindowsFramedBox();
    ~UIWindowsFramedBox() override;

    void Draw(RenderContext* context, const Rect<int>& rect) override;

    int32_t arrowSize = 6;  // pixels before DPI scaling; 0 draws no triangle
    Font valueFont;         // the value at the right

protected:
    // The text shown at the right; empty for none.
    virtual StringW ValueText() = 0;
    // The picture drawn at the left of the caption, or null.
    virtual Image* BoxImage() { return nullptr; }
    // The text picked in the popup that reported with kPopupCommand; nothing when the source is no
    // list or nothing was picked in it.
    static std::optional<StringW> ChosenText(UIWindowsControl* source);

private:
    FittedCaption fittedValue_;
};

class UIWindowsOptionBox : public UIWindowsFramedBox {
public:
    struct Option {
        int32_t value;
        LocalizedText text;
        std::unique_ptr<Image> image;  // may be null
    };
    struct SecondaryEntry {
        LocalizedText text;
        int32_t commandId;
        UIWindows* listener;  // not owned
    };

    UIWindowsOptionBox();
    ~UIWindowsOptionBox() override;

    // The popup's choice (command id 1 from a list): selects it and tells the owner.
    int OnCommand(UIWindowsControl* source, int commandId) override;
    // Opens the popup with the options; the owner hears of the choice, not of the opening.
    void Activate() override;
    void GazeActivate() override;

    virtual void Clear();
    virtual void AddOption(int value, const LocalizedText& text, std::unique_ptr<Image> image = nullptr);
    virtual void SetPopupTitle(const LocalizedText& title);

    // Extra buttons of the popup; pressing one tells listener directly, and the popup stays open.
    void AddSecondaryEntry(const LocalizedText& text, int commandId, UIWindows* listener);
    void SelectByValue(int value);
    // When several options read the same, the last of them is selected.
    void SelectByText(const StringW& text);
    const Option* GetSelectedOption() const;
    // The last choice from the popup was made by gaze; false for a choice by hand or in code.
    bool LastChoiceByGaze() const { return lastChoiceByGaze_; }

    std::vector<Option> options;
    std::vector<SecondaryEntry> secondaryEntries;
    LocalizedText popupTitle;
    std::optional<size_t> selected;  // index into options
    bool withCloseButton = true;

protected:
    StringW ValueText() override;
    Image* BoxImage() override { return captionImage.get(); }

private:
    template <typename Matches>
    void SelectLastMatching(const Matches& matches);

    bool lastChoiceByGaze_ = false;
};

class UIWindowsCustomOptionBox : public UIWindowsFramedBox {
public:
    UIWindowsCustomOptionBox();
    ~UIWindowsCustomOptionBox() override;

    // The choice of the list its owner opened (command id 1 from a list): taken as the value text.
    int OnCommand(UIWindowsControl* source, int commandId) override;

    StringW valueText;  // the owner invalidates after writing it

protected:
    StringW ValueText() override { return valueText; }
};
