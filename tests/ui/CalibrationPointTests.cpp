// What the calibration target looks like on screen for each shape, colour and picture, given to
// the display as the wizard gives them.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "CalibrationSupport.h"
#include "ScreenGrab.h"
#include "TreeSupport.h"
#include "support/TempFolder.h"

using namespace calibrationtest;
using namespace screentest;

namespace {

// Checks the calibration point by its pixels. A test places a 60-pixel point in the display, picks
// a shape, colour or picture, then polls screen grabs until chosen offsets from the centre show
// the expected colours. Parameterised cases cover the shapes; plain tests on the same fixture
// cover a colour change and picture files. Shape and picture calls, and reads of the point's
// fields, go through OnGui. The point must be placed before it is probed, because the offsets
// count from its centre.
constexpr Color32i kPointColor{0, 200, 255, 255};
// Each colour channel of the point taken from 255: 0, 200, 255 gives 255, 55, 0. The circle and
// star cases expect it at their centre.
constexpr Color32i kInverted{255, 55, 0, 255};
constexpr Color32i kBackground{0, 0, 0, 255};
// The middle of the 240 x 300 display. The display starts at the window's corner, so the same
// numbers index a grab of the window.
constexpr Vector2<int> kCentre{120, 150};
constexpr int kPointSize = 60;

// A pixel relative to the point's centre and the colour it must have.
struct Probe {
    int dx;
    int dy;
    Color32i expected;
};
struct CalibrationPointShapeCase {
    const char* name;
    int shape;
    std::vector<Probe> probes;
};

class CalibrationShapes : public CalibrationScreen, public testing::WithParamInterface<CalibrationPointShapeCase> {
protected:
    // Waits until every probe shows its colour; false when some never did.
    bool ProbesShow(const std::vector<Probe>& probes, std::string* report) {
        auto matches = [&](std::string* out) {
            ScreenGrab grab(kLeft, kTop, kSize, kSize);
            bool all = true;
            for (const Probe& p : probes) {
                const Color32i seen = grab.At(kCentre.x + p.dx, kCentre.y + p.dy);
                if (!Near(seen, p.expected)) {
                    // The loop goes on after a mismatch, so one grab reports all wrong probes,
                    // each as dx, dy and the red, green and blue seen.
                    all = false;
                    if (out)
                        *out += testing::PrintToString(std::vector<int>{p.dx, p.dy, seen.r, seen.g, seen.b}) + " ";
                }
            }
            return all;
        };
        if (WaitForScreen([&] { return matches(nullptr); }, [&] { GuiCall::On(&root, [&] { root.Invalidate(); }); }))
            return true;
        // One more grab after the wait has failed, this time to fill the report. A null report is
        // allowed and only skips the text.
        matches(report);
        return false;
    }
    void PlacePoint() {
        display->SetSize({kPointSize, kPointSize});
        display->SetPosition(kCentre);
        display->SetColors(kPointColor, {255, 255, 255, 255});
    }
};

TEST_P(CalibrationShapes, AreDrawnInThePointColour) {
    PlacePoint();
    // Not 0, so the check below passes only if the call really ran and returned 0.
    int result = -1;
    OnGui([&] { result = display->SetPointType(GetParam().shape); });
    EXPECT_EQ(result, 0);
    display->ShowPoint();
    std::string report;
    EXPECT_TRUE(ProbesShow(GetParam().probes, &report)) << report;
}

const Color32i P = kPointColor;
const Color32i I = kInverted;
const Color32i B = kBackground;

// The circle's radius is 60 / 2 = 30: (0, -25) is inside, while (24, 24), about 34 from the
// centre, is background. The star reaches beyond the 60-pixel square, so (0, -50) is still
// coloured.
INSTANTIATE_TEST_SUITE_P(
    Cases, CalibrationShapes,
    testing::Values(
        CalibrationPointShapeCase{
            "circle", 1, {{0, 0, I}, {20, 0, P}, {0, -25, P}, {-25, 0, P}, {35, 0, B}, {24, 24, B}}},
        CalibrationPointShapeCase{"cross", 2, {{-20, -20, P}, {20, 20, P}, {20, -20, P}, {0, -20, B}, {-20, 0, B}}},
        CalibrationPointShapeCase{"picture without one", 3, {{0, 0, B}, {20, 0, B}}},
        CalibrationPointShapeCase{"nothing", 5, {{0, 0, B}, {20, 0, B}, {0, -20, B}}},
        // The outer points lie a whole height out, the inner ones half of it.
        CalibrationPointShapeCase{
            "star", 6, {{0, 0, I}, {0, -50, P}, {0, 25, P}, {0, 40, B}, {-40, 10, B}, {40, -40, B}}},
        CalibrationPointShapeCase{
            "crosshair",
            7,
            {{0, -25, P}, {25, 0, P}, {0, 25, P}, {-25, 0, P}, {0, 0, P}, {0, -6, B}, {6, 0, B}, {15, 15, B}}}),
    [](const testing::TestParamInfo<CalibrationPointShapeCase>& info) {
        // GoogleTest allows only letters, digits and underscores in a case name, so "picture
        // without one" becomes "picture_without_one".
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

// TEST_F gives this fixture no parameter, so GetParam must not be called here.
TEST_F(CalibrationShapes, ANewColourReachesThePoint) {
    PlacePoint();
    display->ShowPoint();
    // Waiting for the old colour first proves that the later match comes from the change. Yellow
    // 255, 255, 0 then inverts to 0, 0, 255 at the centre.
    ASSERT_TRUE(ProbesShow({{20, 0, kPointColor}}, nullptr));
    display->SetColors({255, 255, 0, 255}, {255, 255, 255, 255});
    std::string report;
    EXPECT_TRUE(ProbesShow({{20, 0, {255, 255, 0, 255}}, {0, 0, {0, 0, 255, 255}}}, &report)) << report;
}

// A 20 x 20 picture file of one colour (24-bit BMP, bottom-up rows).
void WriteBitmapFile(const std::filesystem::path& path, const Color32i& color) {
    constexpr int kSide = 20;
    constexpr uint32_t kRowBytes = kSide * 3;  // a multiple of 4 already
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = kSide;
    info.biHeight = kSide;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = kRowBytes * kSide;
    file.bfType = 0x4d42;  // "BM"
    // The headers take 14 + 40 = 54 bytes and the pixels 60 * 20 = 1200, so bfSize is 1254.
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + info.biSizeImage;
    std::vector<uint8_t> pixels;
    for (int i = 0; i < kSide * kSide; ++i)
        pixels.insert(pixels.end(), {color.b, color.g, color.r});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof(file));
    out.write(reinterpret_cast<const char*>(&info), sizeof(info));
    out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
}

TEST_F(CalibrationShapes, APictureFileIsDrawnInThePointAndAMissingOneLeavesNothing) {
    TempFolder folder(L"calibration-picture");
    const std::filesystem::path picture = folder.Path() / L"target.bmp";
    WriteBitmapFile(picture, {0, 255, 0, 255});
    PlacePoint();
    display->ShowPoint();

    int result = -1;
    OnGui([&] { result = display->SetPointImage(StringW(picture.wstring().c_str())); });
    EXPECT_EQ(result, 0);
    std::string report;
    // The picture keeps its own 20 pixels, centred in the point.
    EXPECT_TRUE(ProbesShow({{0, 0, {0, 255, 0, 255}}, {-8, 8, {0, 255, 0, 255}}, {20, 0, B}}, &report)) << report;

    OnGui([&] { result = display->SetPointImage(StringW((folder.Path() / L"missing.bmp").wstring().c_str())); });
    EXPECT_EQ(result, kCalibrationPointFailed);
    OnGui([&] {
        // A failed load still switches the shape and leaves no picture, so the green square must
        // give way to background.
        EXPECT_EQ(display->point->shape, CalibrationPointImageFile);
        EXPECT_EQ(display->point->picture, nullptr);
    });
    EXPECT_TRUE(ProbesShow({{0, 0, B}, {-8, 8, B}}, &report)) << report;
}

}  // namespace
