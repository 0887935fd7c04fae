// The text edit: empty with its hint, with text and the caret, and with the grey underline the
// input box gives it.
#include "Gallery.h"
#include "ui/UIWindowsEdit.h"
#include "ui/UIWindowsStatic.h"

namespace {

std::unique_ptr<UIWindowsEdit> MakeEdit() {
    auto edit = std::make_unique<UIWindowsEdit>();
    edit->commandId = 2;
    edit->backgroundColor = {255, 255, 255, 255};
    edit->textFont.SetSize(24.0);
    edit->hintFont.SetSize(24.0);
    return edit;
}

void ComposeEditStates(gallery::Stage& stage) {
    auto hinted = MakeEdit();
    hinted->SetHint(LocalizedText(L"Profile name"));
    stage.Place(std::move(hinted), 15, 15, 300, 60);
    stage.Caption(L"empty, hint", 15, 80, 300, 25);

    auto typed = MakeEdit();
    typed->SetText(L"Morning session");
    UIWindowsEdit* focused = stage.Place(std::move(typed), 335, 15, 300, 60);
    stage.Caption(L"text, caret after \"Morning\"", 335, 80, 300, 25);

    auto underlined = MakeEdit();
    underlined->SetText(L"Evening");
    underlined->borderColor = {128, 128, 128, 255};
    underlined->SetBorder({0.0, 0.0, 0.0, 5.0});
    stage.Place(std::move(underlined), 655, 15, 300, 60);
    stage.Caption(L"underlined (input box)", 655, 80, 300, 25);

    stage.Show();
    stage.OnGui([&] {
        UIWindowsRoot& root = stage.Root();
        root.focusElement = focused;
        focused->OnSetFocus();
        focused->SetCaretPos(7);
        // The blink would make the caret come and go between pictures.
        focused->OnKillFocus();
        root.focusElement = focused;
        if (!focused->IsCaretVisible())
            stage.Fail("caret hidden");
    });
    stage.AtEnd([&stage] { stage.Root().focusElement = nullptr; });
}

const gallery::Registration editPictures{
    {"edit-states", {970, 115}, ComposeEditStates},
};

}  // namespace
