#include "windows/ScreenSizeWindow.h"

#include <cmath>
#include <memory>

#include "core/AppState.h"
#include "core/ConfigStore.h"
#include "core/LocalizedText.h"
#include "core/Log.h"
#include "core/TextIds.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsMessageBox.h"
#include "ui/UIWindowsSlider.h"
#include "ui/UIWindowsStatic.h"

using layoutrules::Percent;
using layoutrules::Pixels;

namespace {

constexpr unsigned kQuestionText = 1174;
constexpr unsigned kInchesText = 1175;

constexpr int kWidth = 800;
constexpr int kHeight = 320;
// The diagonal in tenths of an inch: 7.0 to 50.0 inches, 19.0 at first.
constexpr int kSmallestDiagonal = 70;
constexpr int kLargestDiagonal = 500;
constexpr int kFirstDiagonal = 190;
constexpr double kMmPerInch = 25.4;
constexpr double kInchesPerMm = 0.0393701;

constexpr Color32i kScreenSizeWhite{255, 255, 255, 255};

struct MeasurementSettings {
    EID id;
    EID width;
    EID height;
};

MeasurementSettings MeasurementOf(uint32_t screen) {
    if (screen == 0)
        return {MeasuredScreenId_Primary, MeasuredScreenWidth_Primary, MeasuredScreenHeight_Primary};
    return {MeasuredScreenId_Secondary, MeasuredScreenWidth_Secondary, MeasuredScreenHeight_Secondary};
}

// The diagonal in millimetres: from the size the user gave for the tracker's geometry when there
// is one, else from the screen's own.
double DiagonalMm(ConfigStore& store, const ScreenInfo& info) {
    const bool primary = info.screen == 0;
    const int32_t w = store.GetInt(primary ? GeometryScreenWidth : GeometryScreenWidth_Secondary);
    const int32_t h = store.GetInt(primary ? GeometryScreenHeight : GeometryScreenHeight_Secondary);
    if (w != 0 && h != 0)
        return std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h);
    return std::sqrt(static_cast<double>(info.widthMm) * info.widthMm +
                     static_cast<double>(info.heightMm) * info.heightMm);
}

void PlaceRow(UIWindows& element, int y, int height) {
    element.layout.x = Pixels(20);
    element.layout.right = Pixels(20);
    element.layout.y = Pixels(y);
    element.layout.height = Pixels(height);
    element.Show(ShowDefaultMode);
}

std::unique_ptr<UIWindowsButton> Button(int commandId, unsigned textId, float xPercent) {
    auto button = std::make_unique<UIWindowsButton>();
    button->commandId = commandId;
    button->SetText(LocalizedText(textId));
    button->layout.x = {LayoutPercent, xPercent, 0};
    button->layout.width = Percent(46.0f);
    button->layout.bottom = Pixels(15);
    button->layout.height = Pixels(70);
    button->Show(ShowDefaultMode);
    return button;
}

}  // namespace

bool ApplyMeasuredScreenSize(ScreenInfo& info) {
    if (info.sizeFromHardware)
        return true;
    ConfigStore* store = ConfigStore::Existing();
    if (!store)
        return false;
    const MeasurementSettings settings = MeasurementOf(info.screen);
    const int32_t width = store->GetInt(settings.width);
    const int32_t height = store->GetInt(settings.height);
    if (store->GetString(settings.id) != info.monitorId || width == 0 || height == 0)
        return false;
    info.widthMm = width;
    info.heightMm = height;
    return true;
}

ScreenSizeWindow::ScreenSizeWindow() : answerEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    windowClass.lpszClassName = L"ScreenSizeWindow";
    frameFlags = FrameCustom | FrameCloseHides | FrameLayered;
    backgroundColor = kScreenSizeWhite;
    if (!answerEvent_)
        LogWin32Failure(L"Screen-size question", L"CreateEventW", GetLastError());
}

ScreenSizeWindow::~ScreenSizeWindow() {
    ForgetInstance(this);
    Close();
}

bool ScreenSizeWindow::EnsureScreenSize(ScreenInfo& info) {
    if (ApplyMeasuredScreenSize(info))
        return true;
    ScreenSizeWindow* window = Instance();
    if (!window)
        return false;
    window->askedScreen = info;
    switch (window->Ask(true)) {
    case Asking::kNotAsked:
        // Nobody can answer a question that cannot be shown: the program runs on with the size the
        // system gives rather than not at all.
        LogLine(logger::Warning, L"Screen-size question: the window cannot be made; the screen's own size is used.");
        return true;
    case Asking::kQuitRequested: return false;
    case Asking::kAnswered: break;
    }
    if (window->answer.load() != Accepted)
        return false;
    info = window->askedScreen;
    return true;
}

void ScreenSizeWindow::CheckScreenDiagonals(bool wait) {
    if (EyeTracker* tracker = EyeTracker::Existing()) {
        if (EyeTrackerAPI* api = tracker->Api())
            maxDiagonal = api->getMaxScreenDiagonal();
    }
    const int32_t limit = maxDiagonal.load();
    ConfigStore* store = ConfigStore::Existing();
    if (limit <= 0 || !store)
        return;
    for (bool primary : {true, false}) {
        ScreenInfo info(primary);
        if (!info.valid || !(limit + 0.5 < DiagonalMm(*store, info) * kInchesPerMm))
            continue;
        tooLarge = true;
        askedScreen = info;
        Ask(wait);
    }
}

ScreenSizeWindow::Asking ScreenSizeWindow::Ask(bool wait) {
    // Only this showing's end may answer: a hide signalled earlier must not pass for it.
    ResetEvent(answerEvent_.Get());
    answer = NoAnswer;
    // The window is made at its first question (again, when an earlier try failed); a fade sent to a
    // root without one would be dropped, and nothing would ever answer.
    Start();
    if (!hwnd)
        return Asking::kNotAsked;
    awaited_ = true;
    FadeIn();
    if (!wait)
        return Asking::kAnswered;
    if (!WaitForAnswerOrQuit()) {
        // The question goes with the start it belonged to.
        awaited_ = false;
        Hide();
        return Asking::kQuitRequested;
    }
    return Asking::kAnswered;
}

bool ScreenSizeWindow::WaitForAnswerOrQuit() {
    // The caller's queue is watched too (start-up's main thread): a quit request must end the
    // program, not wait for an answer that a gaze-only user cannot give before the gaze overlay runs.
    const HANDLE answered = answerEvent_.Get();
    for (;;) {
        MSG quit;
        if (AppState().quitting.load() || PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))
            return false;
        // Peeking also runs what other threads send to this one (the window's thread may).
        PeekMessageW(&quit, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        const DWORD woken = MsgWaitForMultipleObjectsEx(1, &answered, INFINITE, QS_POSTMESSAGE | QS_SENDMESSAGE, 0);
        if (woken == WAIT_OBJECT_0)
            return true;
        if (woken != WAIT_OBJECT_0 + 1)
            return false;
    }
}

StringW ScreenSizeWindow::GetWindowTitle() {
    return LocalizedText(textid::kProgramName).GetText();
}

void ScreenSizeWindow::OnCreate() {
    auto question = std::make_unique<UIWindowsStatic>();
    question->SetText(LocalizedText(kQuestionText));
    PlaceRow(*question, 20, 60);
    question_ = AddChild(std::move(question));

    auto slider = std::make_unique<UIWindowsSlider>();
    slider->SetRange(kSmallestDiagonal, kLargestDiagonal);
    slider->SetValueSilently(kFirstDiagonal);
    slider->valueScale = 0.1;
    slider->valueFormat = StringW(L"%.1f ") + LocalizedText(kInchesText).GetText();
    // A label (a blank one: the question above says it all) keeps the left third for the value.
    slider->SetText(LocalizedText(L" "));
    PlaceRow(*slider, 90, 120);
    diagonalSlider_ = AddChild(std::move(slider));

    AddChild(Button(kAcceptCommand, textid::kOk, 2.0f));
    AddChild(Button(kRefuseCommand, textid::kCancel, 52.0f));
    UIWindowsRoot::OnCreate();
}

int ScreenSizeWindow::OnShow() {
    answer = NoAnswer;
    const Rect<int>& m = askedScreen.bounds;
    SetRect({m.left + (m.right - m.left - (kWidth - 1)) / 2, m.top + (m.bottom - m.top - (kHeight - 1)) / 2},
            {kWidth, kHeight}, false);
    const int result = UIWindowsRoot::OnShow();
    if (tooLarge.load())
        OpenTooLargeNotice();
    return result;
}

void ScreenSizeWindow::OpenTooLargeNotice() {
    auto* notice = new UIWindowsMessageBox(false, LocalizedText());
    ShowModal(notice);
    notice->SetTitle(LocalizedText(textid::kPleaseNote));
    ConfigStore* store = ConfigStore::Existing();
    const double inches = store ? DiagonalMm(*store, askedScreen) * kInchesPerMm : 0.0;
    notice->SetText(
        LocalizedText(StringW(L"This screen size (%.1lf\") is too large for this device.\nThe limit is %d\"", inches,
                              static_cast<int>(maxDiagonal.load()))));
    notice->owner = this;
    notice->commandId = kNoticeClosedCommand;
    notice->Show(ShowDefaultMode);
}

int ScreenSizeWindow::OnHide() {
    UIWindowsRoot::OnHide();
    // Answered by a button, or closed some other way, which refuses (answer is still 0).
    if (awaited_.exchange(false))
        SetEvent(answerEvent_.Get());
    return 0;
}

void ScreenSizeWindow::StoreAnswer() {
    const Rect<int>& m = askedScreen.bounds;
    const double w = m.right - m.left + 1;
    const double h = m.bottom - m.top + 1;
    const double pixels = std::sqrt(w * w + h * h);
    const double diagonalMm = diagonalSlider_->GetValue() * kMmPerInch / 10.0;
    askedScreen.widthMm = static_cast<int32_t>(w / pixels * diagonalMm);
    askedScreen.heightMm = static_cast<int32_t>(h / pixels * diagonalMm);
    ConfigStore* store = ConfigStore::Existing();
    if (!store)
        return;
    const MeasurementSettings settings = MeasurementOf(askedScreen.screen);
    store->SetString(settings.id, askedScreen.monitorId);
    store->SetInt(settings.width, askedScreen.widthMm);
    store->SetInt(settings.height, askedScreen.heightMm);
    store->Save(true, false);
}

int ScreenSizeWindow::OnCommand(UIWindowsControl*, int commandId) {
    switch (commandId) {
    case kNoticeClosedCommand: answer = Accepted; break;
    case kAcceptCommand:
        answer = Accepted;
        StoreAnswer();
        break;
    case kRefuseCommand: answer = Refused; break;
    default: return EventNotHandled;
    }
    Hide();
    return 0;
}

bool ScreenSizeWindow::OnDisplayChange(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    CheckScreenDiagonals(false);
    return UIWindowsRoot::OnDisplayChange(wParam, lParam, result);
}
