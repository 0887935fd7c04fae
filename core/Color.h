// An RGBA colour of four bytes in the order r, g, b, a. Read as one little-endian u32 the word is
// 0xAABBGGRR. The colour settings hold another form: core/ColorSetting.h converts.
#pragma once

#include <cstddef>
#include <cstdint>

struct Color32i {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr Color32i() = default;
    constexpr Color32i(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) : r(r), g(g), b(b), a(a) {}

    static constexpr Color32i FromWord(uint32_t word) {
        return {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
                static_cast<uint8_t>(word >> 24)};
    }
    constexpr uint32_t ToWord() const {
        return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
               static_cast<uint32_t>(a) << 24;
    }

    bool operator==(const Color32i& other) const = default;

    constexpr Color32i WithAlpha(uint8_t alpha) const { return {r, g, b, alpha}; }

    // weight 255 gives a, 0 gives b; in between each byte is mixed in 1/256 steps.
    static constexpr Color32i Blend(const Color32i& a, const Color32i& b, uint8_t weight) {
        if (weight == 255)
            return a;
        if (weight == 0)
            return b;
        auto mix = [weight](uint8_t x, uint8_t y) {
            return static_cast<uint8_t>((x * weight + y * (256 - weight)) >> 8);
        };
        return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
    }
};

static_assert(sizeof(Color32i) == 4);
static_assert(offsetof(Color32i, r) == 0 && offsetof(Color32i, g) == 1 && offsetof(Color32i, b) == 2 &&
              offsetof(Color32i, a) == 3);
