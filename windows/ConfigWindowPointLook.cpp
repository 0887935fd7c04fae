// The look of the calibration point: its type, and its colour or picture.
#include "core/ColorSetting.h"
#include "core/ConfigStore.h"
#include "ui/UIWindowsColorBox.h"
#include "ui/UIWindowsImageBox.h"
#include "ui/UIWindowsOptionBox.h"
#include "windows/ConfigWindow.h"

namespace {

constexpr int kImagePointType = 3;

// Fades element in or out unless it is already on its way there.
void FadeShown(UIWindows& element, bool shown) {
    const bool showing = element.IsShown() && !element.IsFadingOut();
    if (shown && !showing)
        element.FadeTo(element.shownOpacity != 0 ? element.shownOpacity : 255);
    else if (!shown && showing)
        element.FadeTo(0);
}

// The shape the colour popup draws for a point type of the settings.
int32_t ShapeOfPointType(int type) {
    switch (type) {
    case 0: return 1;
    case 1: return 7;
    case 2: return 6;
    default: return 4;
    }
}

}  // namespace

void ConfigWindow::RefreshPointLook() {
    auto* colour = FindChild<UIWindowsColorBox>(PointColourBox);
    auto* picture = FindChild<UIWindowsImageBox>(PointImageBox);
    if (!colour || !picture)
        return;
    ConfigStore& store = *ConfigStore::Instance();
    const int type = store.GetInt(CalibrationPointType);
    const bool usesImage = type == kImagePointType;
    FadeShown(*colour, !usesImage);
    FadeShown(*picture, usesImage);
    if (usesImage) {
        const StringW path = store.GetString(CalibrationPointImage);
        // The picture is read from its file only when the path changes, not at every notice.
        if (path != shownPointImage_) {
            shownPointImage_ = path;
            picture->LoadPicture(path);
        }
        return;
    }
    colour->color = ColorFromSetting(store.GetInt(CalibrationPointColor));
    colour->popupTitleColor = ColorFromSetting(store.GetInt(CalibrationPointBackgroundColor));
    colour->pointType = ShapeOfPointType(type);
    colour->Invalidate();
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
        // A picture point without a picture: the user chooses one at once, when a hand chose the
        // type; the system's file dialog would hold a user of the eyes alone (the image box).
        if (store.GetInt(CalibrationPointType) == kImagePointType && !box->LastChoiceByGaze() &&
            store.GetString(CalibrationPointImage).length == 0) {
            if (auto* picture = FindChild<UIWindowsImageBox>(PointImageBox))
                picture->Activate();
        }
    } else if (commandId == PointColourBox) {
        if (auto* colour = dynamic_cast<UIWindowsColorBox*>(source)) {
            store.SetInt(CalibrationPointColor, SettingFromColor(colour->color));
            store.Save(false, true);
        }
    } else if (auto* picture = dynamic_cast<UIWindowsImageBox*>(source)) {
        store.SetString(CalibrationPointImage, picture->GetImagePath());
        store.Save(false, true);
    }
    return 0;
}
