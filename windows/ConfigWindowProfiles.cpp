// The profile header: the list of profiles, choosing one (its settings and its calibration take
// effect at once), creating one as a copy of the current one, and deleting one.
#include "core/ConfigStore.h"
#include "core/ResourceStrings.h"
#include "core/TextIds.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"
#include "tracking/ProfileCalibration.h"
#include "ui/UIWindowsInputBox.h"
#include "ui/UIWindowsList.h"
#include "ui/UIWindowsMessageBox.h"
#include "ui/UIWindowsOptionBox.h"
#include "windows/ConfigWindow.h"
#include "windows/SharedServices.h"

using windowservices::Store;
using windowservices::TrackerApi;

namespace {

constexpr wchar_t kDefaultProfile[] = L"default";

constexpr unsigned kNameTakenTitle = 1133;
constexpr unsigned kNameTakenText = 1134;
constexpr unsigned kNewProfileTitle = 1135;
constexpr unsigned kNewProfileHint = 1136;
constexpr unsigned kDeleteProfileTitle = 1137;
constexpr unsigned kDeleteProfileQuestion = 1138;
constexpr unsigned kCannotDeleteTitle = 1139;
constexpr unsigned kOnlyProfileText = 1140;
constexpr unsigned kWhichProfileToDeleteText = 1141;

bool IsDefault(const StringW& name) {
    return name == StringW(kDefaultProfile);
}

}  // namespace

void ConfigWindow::RefreshProfileList() {
    if (!profileBox)
        return;
    ConfigStore& store = Store();
    profileBox->Clear();
    profileChoices_.clear();
    const StringW current = store.GetString(CurrentUserProfile);
    // Options are told apart by their values, never by their labels: a profile may read like the
    // default profile's label.
    int currentValue = 0;
    for (const StringW& name : store.GetProfiles()) {
        if (IsDefault(name)) {
            profileBox->AddOption(0, LocalizedText(textid::kDefaultProfile));
            continue;
        }
        profileChoices_.push_back(name);
        const int value = static_cast<int>(profileChoices_.size());
        profileBox->AddOption(value, LocalizedText::FromUser(name));
        if (name == current)
            currentValue = value;
    }
    if (IsDefault(current) || currentValue != 0)
        profileBox->SelectByValue(currentValue);
    profileBox->Invalidate();
}

void ConfigWindow::ReopenProfileList() {
    if (!profileBox)
        return;
    // The popup lists the box's options: they must be the list as it is now, not as the last
    // (queued) refresh found it.
    RefreshProfileList();
    profileBox->Activate();
}

int ConfigWindow::ChooseProfile(UIWindowsControl* source) {
    if (source != profileBox)
        return 0;
    const UIWindowsOptionBox::Option* option = profileBox->GetSelectedOption();
    if (option && (option->value < 0 || static_cast<size_t>(option->value) > profileChoices_.size()))
        return 0;
    const StringW name =
        (!option || option->value == 0) ? StringW(kDefaultProfile) : profileChoices_[option->value - 1];
    ConfigStore& store = Store();
    if (name == store.GetString(CurrentUserProfile))
        return 0;
    // The profile's values and its calibration, with no save of a calibration in between.
    profilecalibration::SwitchTo(store, TrackerApi(), name);
    ResourceStrings::Instance()->SetLanguage(store.GetInt(Language));
    RefreshFromSettings();
    store.Save(true, false);
    store.LogAll();
    profileChanged = true;
    return 0;
}

int ConfigWindow::CreateProfile(UIWindowsControl* source) {
    if (auto* input = dynamic_cast<UIWindowsInputBox*>(source)) {
        // Cancelled: no text, which creates nothing and reopens the list.
        CreateProfileNamed(input->GetResult() == MessageBoxSecondButton ? input->GetText() : StringW());
        return 0;
    }
    if (auto* box = dynamic_cast<UIWindowsMessageBox*>(source)) {
        if (box->GetResult() == MessageBoxFirstButton)
            return 0;
    }
    // The popup's command button, or a notice about the name answered: ask for a name (again).
    OpenProfileNameInput();
    return 0;
}

void ConfigWindow::OpenProfileNameInput() {
    auto* input = new UIWindowsInputBox();
    input->SetSize({size.x / 4 * 3, size.y / 4 * 2}, false);
    // From here the toolkit owns it and deletes it once it has faded out.
    ShowModal(input);
    input->SetTitle(LocalizedText(kNewProfileTitle));
    input->SetHint(LocalizedText(kNewProfileHint));
    input->owner = this;
    input->commandId = NewProfile;
    input->Show(ShowDefaultMode);
}

void ConfigWindow::CreateProfileNamed(const StringW& text) {
    const StringW name = text.Trim();
    if (name.length == 0) {
        ReopenProfileList();
        return;
    }
    ConfigStore& store = Store();
    std::vector<StringW> profiles = store.GetProfiles();
    const StringW upper = name.ToUpper();
    for (const StringW& profile : profiles) {
        if (profile.ToUpper() == upper) {
            ShowMessage(false, kNameTakenTitle, LocalizedText(kNameTakenText).SetArg(0, name), NewProfile);
            return;
        }
    }
    if (!ConfigStore::IsValidProfileName(name)) {
        // The name would become a registry path ("\") or is longer than a key name may be.
        ShowMessage(false, kNameTakenTitle,
                    LocalizedText(StringW(L"\"%ls\" cannot be the name of a profile.", name.CStr())), NewProfile);
        return;
    }
    profiles.push_back(name);
    store.SetString(CurrentUserProfile, name);
    store.SetProfiles(profiles);
    // The values in memory are the previous profile's: the new one starts as its copy.
    store.Save(true, true);
    if (EyeTrackerAPI* api = TrackerApi())
        api->saveCalibration(profilecalibration::CalibrationName(name));
    profileChanged = true;
    store.LogAll();
    ReopenProfileList();
}

int ConfigWindow::RemoveProfile(UIWindowsControl* source) {
    ConfigStore& store = Store();
    if (auto* box = dynamic_cast<UIWindowsMessageBox*>(source)) {
        if (box->GetResult() == MessageBoxFirstButton) {
            ReopenProfileList();
            return 0;
        }
        // The current profile is never offered; one that became current meanwhile stays.
        if (pendingProfileDeletion.length > 0 && pendingProfileDeletion != store.GetString(CurrentUserProfile)) {
            std::vector<StringW> profiles = store.GetProfiles();
            for (auto it = profiles.begin(); it != profiles.end(); ++it) {
                if (*it == pendingProfileDeletion) {
                    profiles.erase(it);
                    break;
                }
            }
            store.DeleteProfileKey(pendingProfileDeletion);
            store.SetProfiles(profiles);
            store.Save(true, false);
        }
        pendingProfileDeletion = StringW();
        ReopenProfileList();
        return 0;
    }
    if (auto* list = dynamic_cast<UIWindowsList*>(source)) {
        // Items map to profiles by their value, never by their label: a profile may read like
        // the default profile's label.
        if (!list->selectedItem || *list->selectedItem >= list->items.size())
            return 0;
        const size_t index = static_cast<size_t>(list->items[*list->selectedItem].value);
        if (index >= deletionCandidates_.size())
            return 0;
        pendingProfileDeletion = deletionCandidates_[index];
        const StringW shown = list->GetSelectedText();
        ShowMessage(true, kDeleteProfileTitle, LocalizedText(kDeleteProfileQuestion).SetArg(0, shown), DeleteProfile);
        return 0;
    }
    const std::vector<StringW> profiles = store.GetProfiles();
    if (profiles.size() <= 1) {
        ShowMessage(false, kCannotDeleteTitle, LocalizedText(kOnlyProfileText), 0);
        return 0;
    }
    const StringW current = store.GetString(CurrentUserProfile);
    deletionCandidates_.clear();
    auto* list = new UIWindowsList(true);
    list->SetSize({size.x / 4 * 3, size.y / 3 * 2}, false);
    // From here the toolkit owns it and deletes it once it has faded out.
    ShowModal(list);
    list->Clear();
    for (const StringW& name : profiles) {
        if (name == current)
            continue;
        const int value = static_cast<int>(deletionCandidates_.size());
        deletionCandidates_.push_back(name);
        list->AddItem(value, IsDefault(name) ? LocalizedText(textid::kDefaultProfile) : LocalizedText::FromUser(name),
                      nullptr);
    }
    list->SetTitle(LocalizedText(kWhichProfileToDeleteText));
    list->owner = this;
    list->commandId = DeleteProfile;
    list->Show(ShowDefaultMode);
    return 0;
}
