// ui_gallery.exe [--out <folder>] [--list] [name parts...]: takes every picture of the gallery
// (Gallery.h), or those whose names contain one of the parts, and saves them as <name>.png in the
// folder (default: "gallery" beside the folder of the program). Exit code 0 when every picture
// was taken and passed its own checks, 1 otherwise.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Gallery.h"
#include "PngFile.h"
#include "core/AppState.h"
#include "core/ModuleFiles.h"
#include "core/ResourceStrings.h"
#include "ui/CanvasSupport.h"
#include "ui/ScreenGrab.h"
#include "ui/TreeSupport.h"

using screentest::ScreenGrab;

namespace {

// Where every picture's window stands; the pointer is parked far from it.
constexpr int kLeft = 60;
constexpr int kTop = 60;
constexpr DWORD kSettleMs = 5000;
constexpr DWORD kGrabIntervalMs = 50;
constexpr int kStableGrabs = 3;

// A picture too tall for the room below kTop (a window at 150 %) moves up just enough to fit.
Vector2<int> OriginFor(const Vector2<int>& size) {
    return {kLeft, std::max(0, std::min(kTop, GetSystemMetrics(SM_CYSCREEN) - size.y))};
}

std::wstring Widen(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// Handles this thread's messages meanwhile, as the test waits do.
void Pause(DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    WaitUntil([&] { return GetTickCount64() >= end; }, ms + 1000);
}

bool FadeRunning(UIWindows* element) {
    if (!element)
        return false;
    if (element->fadeTimer != 0)
        return true;
    for (UIWindows* child : element->Children())
        if (FadeRunning(child))
            return true;
    return false;
}

bool SamePixels(const ScreenGrab& a, const ScreenGrab& b) {
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.At(x, y) != b.At(x, y))
                return false;
    return true;
}

bool Uniform(const ScreenGrab& grab) {
    const Color32i first = grab.At(0, 0);
    for (int y = 0; y < grab.Height(); ++y)
        for (int x = 0; x < grab.Width(); ++x)
            if (grab.At(x, y) != first)
                return false;
    return true;
}

// The window as the screen shows it once nothing moves any more: every fade has ended and a few
// grabs in a row agree. A frame that Direct2D failed under Wine is not painted again by itself,
// so the window is drawn anew now and then.
std::optional<ScreenGrab> SettledPicture(gallery::Stage& stage, const Vector2<int>& size) {
    UIWindowsRoot& root = stage.Root();
    const bool faded = WaitUntil(
        [&] {
            bool running = false;
            stage.OnGui([&] {
                running =
                    FadeRunning(&root) || FadeRunning(root.modalElement) || FadeRunning(root.previousModalElement);
            });
            return !running;
        },
        kSettleMs);
    if (!faded)
        stage.Fail("a fade did not end");

    std::optional<ScreenGrab> previous;
    int agreeing = 0;
    const ULONGLONG deadline = GetTickCount64() + kSettleMs;
    for (int round = 0; GetTickCount64() < deadline; ++round) {
        if (round % 20 == 0)
            stage.OnGui([&] { root.Render(); });
        Pause(kGrabIntervalMs);
        const Vector2<int> origin = OriginFor(size);
        ScreenGrab grab(origin.x, origin.y, size.x, size.y);
        agreeing = previous && SamePixels(*previous, grab) ? agreeing + 1 : 0;
        if (agreeing + 1 >= kStableGrabs && !Uniform(grab))
            return grab;
        previous.emplace(grab);
    }
    if (previous && Uniform(*previous))
        stage.Fail("the window shows one colour only");
    else
        stage.Fail("the picture did not hold still");
    return previous;
}

// Takes one picture; the reasons it failed, none when it passed.
std::vector<std::string> Take(const gallery::Picture& picture, const std::wstring& folder) {
    std::vector<std::string> failures;
    const Vector2<int> origin = OriginFor(picture.size);
    treetest::TestRoot root(origin.x, origin.y, picture.size.x, picture.size.y);
    root.title = L"gallery";
    root.backgroundColor = {255, 255, 255, 255};
    {
        gallery::Stage stage(root, origin);
        picture.compose(stage);
        stage.Show();
        std::optional<ScreenGrab> grab;
        if (stage.IsShown())
            grab = SettledPicture(stage, picture.size);
        const std::wstring path = folder + Widen(picture.name) + L".png";
        if (grab && !gallery::SavePng(*grab, path))
            stage.Fail("the PNG file could not be written");
        failures = stage.Failures();
    }
    root.Close();
    return failures;
}

bool Wanted(const std::string& name, const std::vector<std::string>& parts) {
    if (parts.empty())
        return true;
    for (const std::string& part : parts)
        if (name.find(part) != std::string::npos)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::wstring folder = ProgramFolder() + L"..\\gallery\\";
    std::vector<std::string> parts;
    bool listOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            folder = Widen(argv[++i]);
            if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
                folder += L'\\';
        } else if (std::strcmp(argv[i], "--list") == 0) {
            listOnly = true;
        } else {
            parts.emplace_back(argv[i]);
        }
    }

    std::vector<gallery::Picture> pictures;
    for (const gallery::Picture& picture : gallery::AllPictures())
        if (Wanted(picture.name, parts))
            pictures.push_back(picture);
    if (listOnly) {
        for (const gallery::Picture& picture : pictures)
            std::printf("%s\n", picture.name.c_str());
        return 0;
    }
    if (pictures.empty()) {
        std::fprintf(stderr, "ui_gallery: no picture matches\n");
        return 1;
    }

    AppState().resourceModule = LoadLibraryBesideProgram(L"Resources.dll");
    ResourceStrings::Instance()->SetLanguage(1);
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        std::fprintf(stderr, "ui_gallery: cannot make the folder %ls\n", folder.c_str());
        return 1;
    }
    // Keeps Direct2D bound to this thread, which outlives every window (ui/GraphicsWarmUp.cpp).
    {
        canvastest::Canvas canvas(4, 4);
        canvas.context->FillRect(Rect<int>(0, 0, 3, 3), canvastest::kRed);
        canvas.context->EndDraw();
    }
    SetCursorPos(1910, 1070);

    int failed = 0;
    for (const gallery::Picture& picture : pictures) {
        const ULONGLONG started = GetTickCount64();
        const std::vector<std::string> failures = Take(picture, folder);
        if (failures.empty()) {
            std::printf("saved %s.png (%llu ms)\n", picture.name.c_str(), GetTickCount64() - started);
            continue;
        }
        ++failed;
        for (const std::string& why : failures)
            std::printf("FAILED %s: %s\n", picture.name.c_str(), why.c_str());
    }
    std::printf("%d of %zu pictures in %ls\n", static_cast<int>(pictures.size()) - failed, pictures.size(),
                folder.c_str());
    std::fflush(stdout);
    return failed == 0 ? 0 : 1;
}
