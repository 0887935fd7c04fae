/*
 * Keeps one shell notification record, iconData, in step with the tracker by polling, and turns
 * clicks on the icon into calls on the program's windows, updater and remote actions. The
 * constructor fills the record and calls Start; OnCreate starts the timer that drives
 * RefreshStatus, which redraws the icon, renews the texts and passes the record to the shell when
 * either changed. The last announced state and the last drawn colour are remembered, so a pass
 * without news sends nothing. A menu being filled and one already open take the update entry from
 * the same helper.
 */
#include "windows/Notification.h"

#include <cwchar>
#include <iterator>

#include "core/ConfigStore.h"
#include "core/LocalizedText.h"
#include "core/Log.h"
#include "core/ModuleFiles.h"
#include "core/TextIds.h"
#include "gaze/ProgramWindows.h"
#include "services/ProgramUpdate.h"
#include "services/RemoteActions.h"
#include "tracking/EyeTracker.h"
#include "ui/Image.h"
#include "ui/RenderContext.h"
#include "windows/FollowedUpdate.h"

namespace {

constexpr UINT kIconId = 1;
constexpr WORD kProgramIconResource = 100;
constexpr UINT kBalloonTimeoutMs = 30000;
constexpr unsigned kShowModeBarText = 1149;
constexpr unsigned kOpenSettingsText = 1150;
constexpr unsigned kAboutText = 1151;
constexpr unsigned kInstallText = 1152;
constexpr unsigned kDownloadingText = 1153;
constexpr unsigned kQuitText = 1154;
constexpr int kIconSize = 16;
constexpr Color32i kClear{0, 0, 0, 0};

// The balloon icon and size bits that the severity chooses.
constexpr DWORD kBalloonBits = 0x33;
// Indexed by the state's severity, 0 to 3. Severity 2, for example, gives 0x02 | 0x20 = 0x22, a
// large warning icon; severity 0 gives no icon.
constexpr DWORD kSeverityBits[] = {0, NIIF_INFO | NIIF_NOSOUND, NIIF_WARNING | NIIF_LARGE_ICON,
                                   NIIF_ERROR | NIIF_LARGE_ICON};

// Cuts a text that is too long and still terminates it: a 128-character field keeps at most 127
// characters. Without _TRUNCATE an overlong text would be treated as an invalid parameter.
void CopyText(wchar_t* target, size_t capacity, const StringW& text) {
    wcsncpy_s(target, capacity, text.CStr(), _TRUNCATE);
}

void Resume() {
    // The pointer is loaded once, so the null test and the call see the same value.
    if (RemoteApplicationActions* actions = Notification::applicationActions.load())
        actions->Resume();
}

// The update entry as the updater's state asks for it; false when the state has none.
bool UpdateEntry(ProgramUpdate* update, StringW& text, UINT& flags) {
    if (!update)
        return false;
    switch (update->GetState()) {
    case ProgramUpdate::Downloading:
        text = LocalizedText(kDownloadingText).SetArg(0, StringW(L"%d", update->GetProgress())).GetText();
        flags = MF_STRING | MF_GRAYED;
        return true;
    case ProgramUpdate::ReadyToInstall:
        text = LocalizedText(kInstallText).GetText();
        flags = MF_STRING | MF_ENABLED;
        return true;
    default: return false;
    }
}

}  // namespace

Notification::Notification(ProgramWindows& windows) : windows_(windows) {
    windowClass.lpszClassName = L"Notification Window";
    programIcon = LoadIconW(GetOwnModuleHandle(), MAKEINTRESOURCEW(kProgramIconResource));
    iconData.uID = kIconId;
    iconData.hIcon = programIcon ? programIcon : LoadIconW(nullptr, IDI_APPLICATION);
    CopyText(iconData.szTip, std::size(iconData.szTip), LocalizedText(textid::kProgramName).GetText());
    iconData.uTimeout = kBalloonTimeoutMs;
    // Comes last, when the record already holds its id, icon and tooltip.
    Start();
}

Notification::~Notification() {
    ForgetInstance(this);
    // Closes while virtual calls still reach this class's OnDestroy; after this body they would go
    // to the base class, and the timer and the drawn icon would be left behind.
    Close();
    delete iconImage;
}

void Notification::OnCreate() {
    statusTimer = StartTimer(this, kStatusIntervalMs);
    UIWindowsNotification::OnCreate();
}

void Notification::OnDestroy() {
    if (statusTimer != 0)
        StopTimer(this, statusTimer);
    statusTimer = 0;
    UIWindowsNotification::OnDestroy();
    // The icon is gone from the notification area: the last drawn one can go too.
    if (iconData.hIcon && iconData.hIcon != programIcon) {
        DestroyIcon(iconData.hIcon);
        // The record goes back to the shared resource icon, so it keeps no destroyed handle and a
        // second pass destroys nothing.
        iconData.hIcon = programIcon;
    }
}

int Notification::OnTimer(int timerId) {
    if (timerId != 0 && timerId == statusTimer)
        RefreshStatus();
    return UIWindowsNotification::OnTimer(timerId);
}

void Notification::RefreshStatus() {
    const HICON previous = iconData.hIcon;
    bool changed = RedrawIcon();
    // UpdateBalloon stands on the left of || because it must run on every pass; the other way
    // round, a redrawn icon would skip it.
    changed = UpdateBalloon() || changed;
    // An icon the shell has not taken yet gets the record as it is then.
    if (changed && hwnd && IsIconAdded() && !NotifyShell(NIM_MODIFY, &iconData))
        LogWin32Failure(L"Notification area", L"modifying the icon", GetLastError());
    // The replaced icon is destroyed only after the shell has been offered the new one. An equal
    // handle means nothing was redrawn, and the icon is still in use.
    if (previous && previous != iconData.hIcon && previous != programIcon)
        DestroyIcon(previous);
    if (popupMenu)
        UpdateMenuEntry(popupMenu);
}

bool Notification::RedrawIcon() {
    EyeTracker* tracker = EyeTracker::Existing();
    if (!tracker)
        return false;
    const Color32i colour = tracker->GetTrackingStatus().colour;
    // Without an image the drawing goes ahead whatever the colour, since lastStatusColor then
    // describes no drawn icon.
    if (iconImage && colour == lastStatusColor)
        return false;
    RenderContext* context = nullptr;
    if (!iconImage) {
        iconImage = new Image();
        iconImage->SetSize({kIconSize, kIconSize});
        context = iconImage->GetDrawContext();  // opens its first draw
    } else {
        context = iconImage->GetDrawContext();
        context->BeginDraw();
    }
    context->Clear(kClear);
    context->FillRect(Inclusive(1, 1, 15, 15), colour);
    if (!context->EndDraw())
        return false;
    HICON drawn = iconImage->CreateIcon();
    if (!drawn)
        return false;
    // Only a colour that reached the icon counts as shown: a failed drawing is tried again.
    lastStatusColor = colour;
    iconData.hIcon = drawn;
    iconData.uFlags |= NIF_ICON;
    return true;
}

bool Notification::UpdateBalloon() {
    EyeTracker* tracker = EyeTracker::Existing();
    // Old bits must go before new ones are added: an error's 0x23 joined with information's 0x11
    // would give 0x33, which still shows the error icon.
    iconData.dwInfoFlags &= ~kBalloonBits;
    // NIF_INFO is set provisionally and taken back below when there is nothing to announce.
    // NIF_REALTIME makes the shell drop a balloon it cannot show at once instead of showing it
    // late.
    iconData.uFlags |= NIF_INFO | NIF_REALTIME | NIF_SHOWTIP;
    const int32_t severity = tracker ? tracker->GetStateSeverity() : 0;
    if (severity > 0 && severity < static_cast<int32_t>(std::size(kSeverityBits)))
        iconData.dwInfoFlags |= kSeverityBits[severity];

    bool changed = false;
    ConfigStore* store = ConfigStore::Existing();
    const StringW stateText = tracker ? tracker->GetStateText().GetText() : StringW();
    const bool startedByUser = store && store->GetBool(StartedByUser);
    // szInfo doubles as the memory of the last announced state. While StartedByUser is off it
    // stays untouched, so a state that still differs is announced once the setting turns on.
    if (tracker && startedByUser && stateText != StringW(iconData.szInfo)) {
        // The old balloon goes first, so the new one is not queued behind it.
        iconData.szInfo[0] = L'\0';
        if (hwnd && IsIconAdded())
            NotifyShell(NIM_MODIFY, &iconData);
        const StringW title = LocalizedText(textid::kProgramName).GetText();
        CopyText(iconData.szInfo, std::size(iconData.szInfo), stateText);
        CopyText(iconData.szInfoTitle, std::size(iconData.szInfoTitle), title);
        CopyText(iconData.szTip, std::size(iconData.szTip), title + L"\r\n" + stateText);
        iconData.uFlags |= NIF_TIP;
        changed = true;
    } else {
        // One balloon per notice, whatever the severity: an unchanged state shows none again.
        iconData.uFlags &= ~NIF_INFO;
    }
    // A text copied above stays in szInfo, so a state first met while the wizard is shown counts
    // as announced, though only the tooltip text changes.
    if (IsWindowShown(windows_.Wizard()))
        iconData.uFlags &= ~(NIF_INFO | NIF_SHOWTIP);
    return changed;
}

void Notification::UpdateMenuEntry(HMENU menu) {
    StringW text;
    UINT flags = 0;
    // Refreshes an open menu, so the progress moves and the greyed entry becomes selectable when
    // the download ends. A menu filled without the entry has no item of this id to modify and
    // gains it only when filled again.
    if (UpdateEntry(FollowedUpdate(), text, flags))
        ModifyMenuW(menu, kInstallUpdate, MF_BYCOMMAND | flags, kInstallUpdate, text.CStr());
}

void Notification::FillMenu(HMENU menu) {
    auto add = [menu](unsigned text, UINT command, UINT flags) {
        AppendMenuW(menu, MF_STRING | flags, command, LocalizedText(text).GetText().CStr());
    };
    add(kShowModeBarText, kShowModeBar, MF_ENABLED);
    SetMenuDefaultItem(menu, kShowModeBar, FALSE);
    add(kOpenSettingsText, kOpenSettings, MF_ENABLED);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    add(kAboutText, kShowAbout, MF_ENABLED);
    StringW updateText;
    UINT updateFlags = 0;
    // The separator is added only together with the entry, so two separators never stand side by
    // side.
    if (UpdateEntry(FollowedUpdate(), updateText, updateFlags)) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, updateFlags, kInstallUpdate, updateText.CStr());
    }
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    add(kQuitText, kQuit, MF_ENABLED);
}

bool Notification::OnTrayMessage(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (LOWORD(lParam)) {
    case WM_LBUTTONDBLCLK: OnMenuCommand(kShowModeBar, 0, result); break;
    case NIN_BALLOONSHOW: balloonShown = true; break;
    case NIN_BALLOONHIDE: balloonShown = false; break;
    default: UIWindowsNotification::OnTrayMessage(wParam, lParam, result); break;
    }
    return true;
}

bool Notification::OnMenuCommand(WPARAM wParam, LPARAM, LRESULT*) {
    ProgramWindows& windows = windows_;
    switch (LOWORD(wParam)) {
    case kShowModeBar:
        windows.ShowModeBar();
        if (UIWindowsRoot* settings = windows.SettingsWindow())
            settings->FadeTo(0);
        Resume();
        return true;
    case kOpenSettings:
        Resume();
        windows.OpenSettingsWindow();
        windows.HideModeBar();
        return true;
    case kShowAbout: windows.OpenAboutWindow(); return true;
    case kInstallUpdate:
        // Looked up again, because the update may have gone since the menu was filled.
        if (ProgramUpdate* update = FollowedUpdate())
            update->Install();
        return true;
    case kQuit:
        // The icon leaves the notification area before the program goes.
        if (HWND window = hwnd)
            DestroyWindow(window);
        if (RemoteApplicationActions* actions = applicationActions.load())
            actions->Quit();
        return true;
    default: return false;
    }
}
