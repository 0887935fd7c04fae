// The shortcut recorder waiting for a key, as a modal panel over its window.
#include "Gallery.h"
#include "ui/UIWindowsRecordKeyShortcutWindow.h"

namespace {

void ComposeRecorderWaiting(gallery::Stage& stage) {
    stage.Caption(L"the window behind the panel", 10, 10, 300, 25);
    stage.Show();
    stage.OnGui([&] {
        auto* recorder = new UIWindowsRecordKeyShortcutWindow();  // the toolkit deletes it
        recorder->SetSize({500, 250}, false);
        stage.Root().ShowModal(recorder);
        recorder->commandId = 1;
        recorder->Show(1);
    });
}

const gallery::Registration recorderPictures{
    {"shortcut-recorder-waiting", {640, 360}, ComposeRecorderWaiting},
};

}  // namespace
