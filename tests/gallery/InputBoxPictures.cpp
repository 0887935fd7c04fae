// The input box over its window: just opened with its hint, and with a name typed.
#include "Gallery.h"
#include "core/ResourceStrings.h"
#include "ui/UIWindowsEdit.h"
#include "ui/UIWindowsInputBox.h"

namespace {

void ComposeInputBox(gallery::Stage& stage, const wchar_t* typed) {
    ResourceStrings::Instance()->SetLanguage(1);
    stage.Caption(L"the window behind the box", 10, 10, 300, 25);
    stage.Show();
    stage.OnGui([&] {
        auto* box = new UIWindowsInputBox();  // the toolkit deletes it
        stage.Root().ShowModal(box);
        box->SetTitle(LocalizedText(L"New profile"));
        box->SetHint(LocalizedText(L"Name of the profile"));
        box->commandId = 1;
        box->Show(1);
        box->Edit()->InsertText(typed);
        // The blink would make the caret come and go between pictures.
        box->Edit()->OnKillFocus();
        if (stage.Root().focusElement != box->Edit())
            stage.Fail("the edit has no focus");
    });
}

const gallery::Registration inputBoxPictures{
    {"input-box-hint", {800, 480}, [](gallery::Stage& stage) { ComposeInputBox(stage, L""); }},
    {"input-box-typed", {800, 480}, [](gallery::Stage& stage) { ComposeInputBox(stage, L"Evening session"); }},
};

}  // namespace
