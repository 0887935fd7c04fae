// The picture and sound library beside the program: every picture the program asks for is there in
// a form its loader takes (an icon whose entry is also a decodable raw RT_ICON, or PNG bytes as
// RT_RCDATA), and the click sound is a WAVE resource that PlaySoundW finds.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/ModuleFiles.h"
#include "core/UniqueHandle.h"
#include "support/IconPixels.h"

namespace {

// Every picture id the program loads as an icon, by where it is shown.
// clang-format off
const unsigned kIconIds[] = {
    // window icon, mode bar buttons and their state images, caption buttons
    101, 102, 103, 105, 107, 108, 130, 131, 132, 134, 154, 155,
    // access button mouse modes
    106,
    // settings window tabs and options
    109, 110, 111, 112, 113, 114, 121, 122, 127, 139, 140, 141, 142, 144, 145, 146, 147, 148, 149, 152,
    // language flags
    201, 202, 203, 204, 205, 206, 207, 208,
    // lock button and lock icon
    209, 210,
    // wizard
    151, 156,
};
// clang-format on
constexpr unsigned kBannerId = 200;  // about window: raw PNG bytes, wider than high
constexpr unsigned kClickSoundId = 300;
constexpr int kPictureSize = 96;
constexpr std::uint16_t kWaveFormatPcm = 1;

const std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct ResourceBytes {
    const std::uint8_t* data = nullptr;
    DWORD size = 0;
};

// The bytes of a resource, as the program reads them; empty when there is none.
ResourceBytes FindBytes(HMODULE module, unsigned id, const wchar_t* type) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (found == nullptr)
        return {};
    HGLOBAL loaded = LoadResource(module, found);
    if (loaded == nullptr)
        return {};
    return {static_cast<const std::uint8_t*>(LockResource(loaded)), SizeofResource(module, found)};
}

bool IsPng(const ResourceBytes& bytes) {
    return bytes.data != nullptr && bytes.size > sizeof kPngSignature + 16 &&
           std::memcmp(bytes.data, kPngSignature, sizeof kPngSignature) == 0;
}

std::uint32_t ReadBigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

struct AlphaCounts {
    int transparent = 0;  // alpha 0
    int opaque = 0;       // alpha 255
};

AlphaCounts CountAlpha(const IconBitmap& bitmap) {
    AlphaCounts counts;
    for (uint32_t pixel : bitmap.pixels) {
        counts.transparent += (pixel >> 24) == 0;
        counts.opaque += (pixel >> 24) == 255;
    }
    return counts;
}

class ResourceLibrary : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(library) << "Resources.dll is not beside the tests"; }

    UniqueModule library{LoadLibraryBesideProgram(L"Resources.dll")};
};

TEST_F(ResourceLibrary, EveryIconPictureLoadsAsAnIconAtItsDrawnSize) {
    for (unsigned id : kIconIds) {
        SCOPED_TRACE(id);
        EXPECT_NE(FindResourceW(library.Get(), MAKEINTRESOURCEW(id), RT_GROUP_ICON), nullptr);
        // The program's first way: the icon at its own size (0, 0), shared.
        auto icon = static_cast<HICON>(LoadImageW(library.Get(), MAKEINTRESOURCEW(id), IMAGE_ICON, 0, 0, LR_SHARED));
        ASSERT_NE(icon, nullptr);
        const std::optional<IconBitmap> bitmap = ReadIconBitmap(icon);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->width, kPictureSize);
        EXPECT_EQ(bitmap->height, kPictureSize);
        // A drawing on a transparent ground, not an empty or a filled square.
        const AlphaCounts alpha = CountAlpha(*bitmap);
        EXPECT_GT(alpha.transparent, 0);
        EXPECT_GT(alpha.opaque, kPictureSize * kPictureSize / 20);
    }
}

TEST_F(ResourceLibrary, EveryIconPictureIsAlsoARawPngUnderItsOwnId) {
    // The program's second way, when the icon cannot be made: the raw RT_ICON of the same id,
    // decoded as an image file. The entry of each icon carries the picture's id and PNG bytes.
    for (unsigned id : kIconIds) {
        SCOPED_TRACE(id);
        ResourceBytes entry = FindBytes(library.Get(), id, RT_ICON);
        ASSERT_TRUE(IsPng(entry));
        EXPECT_EQ(ReadBigEndian32(entry.data + 16), static_cast<std::uint32_t>(kPictureSize));
        EXPECT_EQ(ReadBigEndian32(entry.data + 20), static_cast<std::uint32_t>(kPictureSize));
    }
}

TEST_F(ResourceLibrary, BannerIsRawPngData) {
    // Not an icon, so the program falls through to RT_RCDATA and decodes the bytes.
    EXPECT_EQ(LoadImageW(library.Get(), MAKEINTRESOURCEW(kBannerId), IMAGE_ICON, 0, 0, LR_SHARED), nullptr);
    EXPECT_EQ(FindResourceW(library.Get(), MAKEINTRESOURCEW(kBannerId), RT_ICON), nullptr);
    ResourceBytes banner = FindBytes(library.Get(), kBannerId, RT_RCDATA);
    ASSERT_TRUE(IsPng(banner));
    EXPECT_EQ(std::memcmp(banner.data + 12, "IHDR", 4), 0);
    std::uint32_t width = ReadBigEndian32(banner.data + 16);
    std::uint32_t height = ReadBigEndian32(banner.data + 20);
    EXPECT_GT(height, 0u);
    EXPECT_GT(width, height);
}

TEST_F(ResourceLibrary, ClickSoundIsAShortPcmWave) {
    // PlaySoundW with SND_RESOURCE looks the id up as type "WAVE".
    ResourceBytes sound = FindBytes(library.Get(), kClickSoundId, L"WAVE");
    ASSERT_NE(sound.data, nullptr);
    ASSERT_GE(sound.size, 44u);
    EXPECT_EQ(std::memcmp(sound.data, "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(sound.data + 8, "WAVEfmt ", 8), 0);
    std::uint16_t formatTag, channels, bitsPerSample;
    std::uint32_t bytesPerSecond, dataSize;
    std::memcpy(&formatTag, sound.data + 20, 2);
    std::memcpy(&channels, sound.data + 22, 2);
    std::memcpy(&bytesPerSecond, sound.data + 28, 4);
    std::memcpy(&bitsPerSample, sound.data + 34, 2);
    ASSERT_EQ(std::memcmp(sound.data + 36, "data", 4), 0);
    std::memcpy(&dataSize, sound.data + 40, 4);
    EXPECT_EQ(formatTag, kWaveFormatPcm);
    EXPECT_GE(channels, 1);
    EXPECT_EQ(bitsPerSample, 16);
    EXPECT_LE(44 + dataSize, sound.size);
    // A click: a few milliseconds, so repeated clicks do not run into each other.
    ASSERT_GT(bytesPerSecond, 0u);
    double milliseconds = 1000.0 * dataSize / bytesPerSecond;
    EXPECT_GT(milliseconds, 1.0);
    EXPECT_LT(milliseconds, 50.0);
}

}  // namespace
