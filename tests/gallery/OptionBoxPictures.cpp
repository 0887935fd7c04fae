// The option boxes in their states, and the list popup open over its window: on its second page
// with the current choice marked, and with pictures and an extra command button.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "DwellPicture.h"
#include "Gallery.h"
#include "ui/UIWindowsList.h"
#include "ui/UIWindowsOptionBox.h"

namespace {

constexpr int kOptionBoxBoxWidth = 300;
constexpr int kOptionBoxBoxHeight = 60;
constexpr int kOptionBoxCellWidth = 330;
constexpr int kOptionBoxCellHeight = 100;
constexpr unsigned kProfilePicture = 108;
// The first of five consecutive numbers: ComposePopupPictures adds 0 to 4 to it, reaching 114.
constexpr unsigned kFirstMethodPicture = 110;  // calibration methods: none, 1, 2, 5 and 9 points

// The order matters: the entry at index i becomes the option with value i + 1.
// ComposePopupSecondPage counts on value 8 being index 7, "English (US)".
const wchar_t* const kLanguages[] = {L"English", L"Deutsch",  L"Français",     L"Norsk", L"Svenska",
                                     L"עברית",   L"Italiano", L"English (US)", L"Dansk"};

// Makes the box most pictures start from: nine options with values 1 to 9, the first one chosen.
// The states then change their own fresh copy, so none affects another.
std::unique_ptr<UIWindowsOptionBox> NewLanguageBox() {
    auto box = std::make_unique<UIWindowsOptionBox>();
    box->commandId = 1;
    box->SetText(LocalizedText(L"Language"));
    box->SetPopupTitle(LocalizedText(L"Language"));
    for (int i = 0; i < 9; ++i)
        box->AddOption(i + 1, LocalizedText(kLanguages[i]));
    box->SelectByValue(1);
    return box;
}

// One cell of the states picture. make builds the box before the window is shown; afterShow is
// called once it is shown, on the composing thread, so it has to reach the GUI thread itself, as
// the highlighted state does with OnGui.
struct OptionBoxBoxState {
    const wchar_t* name;
    std::function<std::unique_ptr<UIWindowsFramedBox>()> make;
    std::function<void(gallery::Stage&, UIWindowsFramedBox&)> afterShow;
};

// Builds every box from the table, shows the window, then runs each afterShow with the box of the
// same index. The pointers in boxes stay usable after Place has taken ownership, since the window
// holds the elements.
void OptionBoxComposeStates(gallery::Stage& stage) {
    auto none = [](gallery::Stage&, UIWindowsFramedBox&) {};
    const OptionBoxBoxState states[] = {
        {L"normal", NewLanguageBox, none},
        {L"highlighted", NewLanguageBox,
         [](gallery::Stage& s, UIWindowsFramedBox& b) { s.OnGui([&] { b.highlightLevel = 255; }); }},
        {L"pressed",
         [] {
             auto box = NewLanguageBox();
             box->pressed = true;
             return box;
         },
         none},
        {L"disabled",
         [] {
             auto box = NewLanguageBox();
             box->SetEnabled(false);
             return box;
         },
         none},
        {L"nothing chosen",
         [] {
             auto box = NewLanguageBox();
             // Clears the choice that NewLanguageBox made; the nine options stay in the box.
             box->selected.reset();
             return box;
         },
         none},
        {L"a long value, shrunk",
         [] {
             auto box = NewLanguageBox();
             // 99 lies outside the 1 to 9 already used, so SelectByValue finds this entry and no
             // language.
             box->AddOption(99, LocalizedText(L"Deutsch (Schweiz), Hochdeutsch"));
             box->SelectByValue(99);
             return box;
         },
         none},
        {L"with a picture",
         [] {
             auto box = std::make_unique<UIWindowsOptionBox>();
             box->commandId = 1;
             box->SetText(LocalizedText(L"Profile"));
             box->captionImage = Image::FromIcon(kProfilePicture);
             box->AddOption(1, LocalizedText(L"default"));
             box->SelectByValue(1);
             return box;
         },
         none},
        {L"custom box (a key)",
         [] {
             auto box = std::make_unique<UIWindowsCustomOptionBox>();
             box->commandId = 1;
             box->SetText(LocalizedText(L"Pause"));
             // This box has no option list to choose from here, so its value is written straight
             // into valueText.
             box->valueText = L"F11";
             return box;
         },
         none},
        {L"dwell in progress", NewLanguageBox,
         [](gallery::Stage& s, UIWindowsFramedBox& b) {
             // The point is (300 - 40, 60 / 2) = (260, 30): near the right end of the box and half
             // way down.
             gallery::ShowDwellOn(s, &b, {kOptionBoxBoxWidth - 40, kOptionBoxBoxHeight / 2});
         }},
    };
    std::vector<UIWindowsFramedBox*> boxes;
    for (size_t i = 0; i < std::size(states); ++i) {
        // Three columns, filled row by row: i = 7 is column 1, row 2, so x = 15 + 330 = 345 and y
        // = 15 + 200 = 215.
        const int x = 15 + static_cast<int>(i % 3) * kOptionBoxCellWidth;
        const int y = 15 + static_cast<int>(i / 3) * kOptionBoxCellHeight;
        boxes.push_back(stage.Place(states[i].make(), x, y, kOptionBoxBoxWidth, kOptionBoxBoxHeight));
        stage.Caption(states[i].name, x, y + kOptionBoxBoxHeight + 2, kOptionBoxBoxWidth, 24);
    }
    // After the window's first gaze tick, which fades out a highlight that nothing holds.
    stage.Show();
    for (size_t i = 0; i < std::size(states); ++i)
        states[i].afterShow(stage, *boxes[i]);
}

// The language box with the eighth language chosen: its popup opens on the second page with it
// marked.
void ComposePopupSecondPage(gallery::Stage& stage) {
    UIWindowsOptionBox* box = stage.Place(NewLanguageBox(), 20, 20, kOptionBoxBoxWidth, kOptionBoxBoxHeight);
    box->SelectByValue(8);
    stage.Show();
    // Opening and checking are separate calls, so the check starts only after the body that
    // activates the box has returned.
    stage.OnGui([&] { box->Activate(); });
    stage.OnGui([&] {
        // The cast gives null when the root's modal element is missing or is no list, and that
        // counts as a failure too. Pages and items count from 0: page 1 is the second, and item 7
        // is the option with value 8.
        auto* list = dynamic_cast<UIWindowsList*>(stage.Root().modalElement);
        if (!list || list->currentPage != 1 || list->MarkedItem() != std::optional<size_t>(7))
            stage.Fail("the popup is not on its second page with the choice marked");
    });
}

// Pictures above their texts, one page without paging, and an extra command button.
void ComposePopupPictures(gallery::Stage& stage) {
    // The index ties three things together: text i, option value i and picture 110 + i. Choosing
    // value 3 therefore picks "Five points" with picture 113, and a reordered list would put texts
    // beside the wrong pictures.
    const wchar_t* const methods[] = {L"No points", L"One point", L"Two points", L"Five points", L"Nine points"};
    auto owned = std::make_unique<UIWindowsOptionBox>();
    // Kept because Place takes the ownership away, while the box is still needed afterwards to
    // open its popup.
    UIWindowsOptionBox* box = owned.get();
    box->commandId = 1;
    box->SetText(LocalizedText(L"Calibration"));
    box->SetPopupTitle(LocalizedText(L"Calibration method"));
    for (unsigned i = 0; i < 5; ++i)
        box->AddOption(static_cast<int>(i), LocalizedText(methods[i]), Image::FromIcon(kFirstMethodPicture + i));
    box->SelectByValue(3);
    box->AddSecondaryEntry(LocalizedText(L"Calibrate now"), 50, &stage.Root());
    stage.Place(std::move(owned), 20, 20, kOptionBoxBoxWidth, kOptionBoxBoxHeight);
    stage.Show();
    stage.OnGui([&] { box->Activate(); });
}

// The states window is 3 * 330 + 15 = 1005 by 3 * 100 + 15 = 315 pixels, which the nine states
// fill. A tenth would start at y = 315, just below the edge, so adding one means raising the row
// count here. The popup windows are larger than their single box needs, because the list opens
// over them.
const gallery::Registration optionBoxPictures{
    {"optionbox-states", {3 * kOptionBoxCellWidth + 15, 3 * kOptionBoxCellHeight + 15}, OptionBoxComposeStates},
    {"optionbox-popup-second-page", {800, 560}, ComposePopupSecondPage},
    {"optionbox-popup-pictures", {800, 560}, ComposePopupPictures},
};

}  // namespace
