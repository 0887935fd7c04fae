// The message box over its dimmed window: a notice with one button, a question with two, and a
// question whose long text makes the box taller.
#include "Gallery.h"
#include "ui/UIWindowsMessageBox.h"
#include "ui/UIWindowsStatic.h"

namespace {

void ComposeBox(gallery::Stage& stage, bool withFirstButton, const LocalizedText& secondText,
                const LocalizedText& title, const LocalizedText& text) {
    // Something behind the box, which the box dims while it shows.
    UIWindowsStatic* behind = stage.Caption(L"The window behind the box", 20, 20, 760, 40);
    behind->captionFont.SetSize(20.0);
    stage.Show();
    stage.OnGui([&] {
        auto* box = new UIWindowsMessageBox(withFirstButton, secondText);
        stage.Root().ShowModal(box);
        box->SetTitle(title);
        box->SetText(text);
        box->Show(1);
    });
}

const gallery::Registration messageBoxPictures{
    {"messagebox-one-button",
     {800, 500},
     [](gallery::Stage& stage) {
         ComposeBox(stage, false, LocalizedText(), LocalizedText(L"Calibration"),
                    LocalizedText(L"The calibration has been saved."));
     }},
    {"messagebox-two-buttons",
     {800, 500},
     [](gallery::Stage& stage) {
         ComposeBox(stage, true, LocalizedText(L"Delete"), LocalizedText(L"Profiles"),
                    LocalizedText(L"Delete the profile \"Anna\"?"));
     }},
    {"messagebox-long-text",
     {800, 500},
     [](gallery::Stage& stage) {
         ComposeBox(stage, true, LocalizedText(), LocalizedText(),
                    LocalizedText(L"The eye tracker was found, but it is plugged into a USB port that is too "
                                  L"slow for it. Plug it into another port of the computer, preferably one "
                                  L"at the back, and make sure no hub lies between the tracker and the "
                                  L"computer. Do you want to go on with the slow port for now?"));
     }},
};

}  // namespace
