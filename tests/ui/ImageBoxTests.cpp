// The image box in a real window: the path chosen in the file dialog reaches the box's command
// receiver once, after the dialog has closed and on the box's GUI thread; a cancelled dialog tells
// nobody; no second dialog opens and no control takes the gaze while one is open. The system's own
// dialog is opened for real and cancelled. Then where the picture is drawn.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CanvasSupport.h"
#include "ControlSupport.h"
#include "TestClock.h"
#include "TreeSupport.h"
#include "core/Callback.h"
#include "ui/UIWindowsDwellOverlay.h"
#include "ui/UIWindowsImageBox.h"

using namespace controltest;
using treetest::GuiCall;

namespace {

constexpr int kImageBoxLeft = 360;
constexpr int kImageBoxTop = 140;
constexpr int kImageBoxBoxCommand = 16;

std::wstring ImageBoxWide(const StringW& s) {
    return std::wstring(s.CStr(), s.length);
}

// What the dialog saw while it was open, written on the GUI thread.
struct DialogVisit {
    int asked = 0;
    HWND owner = nullptr;
    bool gazeOffWhileOpen = false;
    bool boxOpenWhileOpen = false;
    size_t reportsWhileOpen = 0;
};

// Answers like a person would, and meanwhile tries to open a second dialog as a queued dwell would.
class AnsweringDialog : public ImageFileDialog {
public:
    AnsweringDialog(std::wstring answer, CommandRoot* root, DialogVisit* visit)
        : answer_(std::move(answer)), root_(root), visit_(visit) {}
    void Watch(UIWindowsImageBox* box) { box_ = box; }

    StringW Ask(HWND owner) override {
        ++visit_->asked;
        visit_->owner = owner;
        visit_->gazeOffWhileOpen = !root_->gazeActivationEnabled;
        visit_->boxOpenWhileOpen = box_->IsDialogOpen();
        box_->GazeActivate();
        box_->Activate();
        visit_->reportsWhileOpen = root_->log.Count();
        return StringW(answer_.c_str());
    }

private:
    std::wstring answer_;
    CommandRoot* root_;
    DialogVisit* visit_;
    UIWindowsImageBox* box_ = nullptr;
};

// A receiver that notes the thread the report arrives on.
class ThreadNotingRoot : public CommandRoot {
public:
    using CommandRoot::CommandRoot;
    int OnCommand(UIWindowsControl* source, int commandId) override {
        reportThread = GetCurrentThreadId();
        return CommandRoot::OnCommand(source, commandId);
    }
    std::atomic<DWORD> reportThread{0};
};

class ImageBoxWindow : public testing::Test {
protected:
    void SetUp() override {
        ParkPointer();
        auto owned = std::make_unique<UIWindowsImageBox>();
        owned->commandId = kImageBoxBoxCommand;
        owned->position = {40, 40};
        owned->size = {500, 76};
        owned->flags |= ElementVisible;
        owned->SetText(LocalizedText(L"Picture of the point"));
        box = root.AddChild(std::move(owned));
        root.Show(ShowDefaultMode);
        ASSERT_NE(root.hwnd, nullptr);
    }
    void TearDown() override { root.Close(); }

    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(&root, body)); }
    void Click(const Vector2<int>& p) {
        ASSERT_TRUE(PostMessageW(root.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y)));
        ASSERT_TRUE(PostMessageW(root.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y)));
        ASSERT_TRUE(root.FlushPosted());
    }
    std::wstring ImagePath() {
        std::wstring path;
        OnGui([&] { path = ImageBoxWide(box->GetImagePath()); });
        return path;
    }

    ThreadNotingRoot root{kImageBoxLeft, kImageBoxTop, 700, 300};
    UIWindowsImageBox* box = nullptr;
};

TEST_F(ImageBoxWindow, TheChosenPathIsReportedOnceAfterTheDialogAndACancelTellsNobody) {
    struct DialogCase {
        const char* name;
        std::wstring answer;
        std::wstring pathAfter;
        size_t reports;
    };
    const DialogCase cases[] = {
        {"a chosen file", L"C:\\pictures\\dot.png", L"C:\\pictures\\dot.png", 1},
        {"another file", L"C:\\pictures\\star.gif", L"C:\\pictures\\star.gif", 1},
        {"cancelled: the last path stays", L"", L"C:\\pictures\\star.gif", 0},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        root.log.Clear();
        root.reportThread = 0;
        DialogVisit visit;
        OnGui([&] {
            auto dialog = std::make_unique<AnsweringDialog>(c.answer, &root, &visit);
            dialog->Watch(box);
            box->SetFileDialog(std::move(dialog));
        });
        Click({290, 78});
        ASSERT_TRUE(root.FlushPosted());
        OnGui([&] {
            EXPECT_EQ(visit.asked, 1) << "no second dialog";
            EXPECT_EQ(visit.owner, root.hwnd.load());
            EXPECT_TRUE(visit.gazeOffWhileOpen);
            EXPECT_TRUE(visit.boxOpenWhileOpen);
            EXPECT_EQ(visit.reportsWhileOpen, 0u) << "told only after the dialog has closed";
            EXPECT_TRUE(root.gazeActivationEnabled) << "the gaze works again";
            EXPECT_FALSE(box->IsDialogOpen());
        });
        EXPECT_EQ(ImagePath(), c.pathAfter);
        EXPECT_EQ(root.log.Reports(), std::vector<Report>(c.reports, Report{"command", box, kImageBoxBoxCommand}));
        if (c.reports != 0) {
            EXPECT_EQ(root.reportThread.load(), root.GuiThreadId());
        }
    }
}

// The dialog's window, once the GUI thread shows it.
HWND FindDialogOf(DWORD guiThread) {
    HWND found = nullptr;
    EnumThreadWindows(
        guiThread,
        [](HWND window, LPARAM out) -> BOOL {
            wchar_t className[16] = {};
            wchar_t title[32] = {};
            GetClassNameW(window, className, 16);
            GetWindowTextW(window, title, 32);
            if (IsWindowVisible(window) && std::wstring(className) == L"#32770" &&
                std::wstring(title) == L"Select image") {
                *reinterpret_cast<HWND*>(out) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST_F(ImageBoxWindow, TheSystemDialogOpensOverTheWindowAndCancellingItChangesNothing) {
    // Activate blocks in the dialog's loop: posted, not waited for.
    ASSERT_TRUE(root.PostCall(MakeMarshalledCallback(&root, box, &UIWindowsImageBox::Activate).release()));
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = FindDialogOf(root.GuiThreadId())) != nullptr; }, 20000));
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), root.hwnd.load());
    // The window's loop still runs under the dialog.
    OnGui([&] {
        EXPECT_TRUE(box->IsDialogOpen());
        EXPECT_FALSE(root.gazeActivationEnabled);
    });
    ASSERT_TRUE(PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    ASSERT_TRUE(WaitUntil([&] {
        bool closed = false;
        GuiCall::On(&root, [&] { closed = !box->IsDialogOpen(); });
        return closed;
    }));
    OnGui([&] { EXPECT_TRUE(root.gazeActivationEnabled); });
    EXPECT_EQ(ImagePath(), L"");
    EXPECT_EQ(root.log.Count(), 0u);
}

// ---- Drawing ----

// The box opens the system's file dialog, which the gaze can neither use nor leave: a look at it
// starts no dwell, and no dwell icon counts down for nothing.
class ImageBoxGaze : public ImageBoxWindow {
protected:
    ScopedTestClock clock;
    GazeRig rig{EyeTracker::kActivateByDwell};
};

TEST_F(ImageBoxGaze, ALongLookAtTheBoxStartsNoDwellAndOpensNothing) {
    const Vector2<int> inWindow = CentreOf(root, box);
    const Vector2<int> screenPoint{kImageBoxLeft + inWindow.x, kImageBoxTop + inWindow.y};
    for (int tick = 0; tick < 4; ++tick) {
        rig.Look(screenPoint, 200);
        rig.Pass();
        clock.Advance(200);
        OnGui([&] { root.GazeTick(); });
        OnGui([&] { EXPECT_FALSE(box->dwell.IsRunning()) << tick; });
    }
    EXPECT_FALSE(UIWindowsDwellOverlay::Instance()->IsOwner(box));
    EXPECT_EQ(root.log.Count(), 0u);
}

TEST(ImageBoxDrawing, WithACaptionThePictureKeepsASquareAtTheRightWithoutOneItFillsTheBox) {
    using namespace canvastest;
    constexpr int kWidth = 400;
    constexpr int kHeight = 76;
    const Rect<int> whole = Inclusive(0, 0, kWidth - 1, kHeight - 1);
    struct DrawCase {
        const char* name;
        const wchar_t* caption;
        Rect<int> square;  // 10 px inside the box: frame and inset
        bool pictureInTheMiddle;
    };
    const DrawCase cases[] = {
        {"with a caption", L"Picture", Inclusive(kWidth - 11 - 56, 10, kWidth - 11, kHeight - 11), false},
        {"without", L"", Inclusive(10, 10, kWidth - 11, kHeight - 11), true},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        UIWindowsImageBox imageBox;
        imageBox.SetText(LocalizedText(c.caption));
        PaintSolid(imageBox.picture, 40, 40, kRed);
        imageBox.SetSize({kWidth, kHeight}, false);
        EXPECT_EQ(imageBox.PictureRect(whole), c.square);
        Canvas canvas(kWidth, kHeight);
        imageBox.Draw(canvas.context, whole);
        PixelGrid pixels = canvas.Finish();
        const Vector2<int> squareMiddle{(c.square.left + c.square.right) / 2, (c.square.top + c.square.bottom) / 2};
        EXPECT_EQ(pixels.At(squareMiddle.x, squareMiddle.y), kRed);
        EXPECT_EQ(pixels.At(c.square.left, squareMiddle.y), kBlack) << "the outline";
        EXPECT_EQ(pixels.At(kWidth / 2, kHeight / 2) == kRed, c.pictureInTheMiddle);
    }
}

}  // namespace
