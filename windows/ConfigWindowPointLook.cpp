// The look of the calibration point: its type, and its colour or picture.
#include "core/ConfigStore.h"
#include "ui/UIWindowsOptionBox.h"
#include "windows/ConfigWindow.h"

void ConfigWindow::RefreshPointLook() {
    // The colour box and the image box share one row: the picture for type 3, else the colour.
}

int ConfigWindow::ChangePointLook(UIWindowsControl* source, int commandId) {
    ConfigStore& store = *ConfigStore::Instance();
    if (commandId == PointTypeBox) {
        auto* box = dynamic_cast<UIWindowsOptionBox*>(source);
        if (!box)
            return 0;
        const UIWindowsOptionBox::Option* option = box->GetSelectedOption();
        store.SetInt(CalibrationPointType, option ? option->value : 0);
        store.Save(false, true);
    }
    return 0;
}
