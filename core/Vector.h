// Points and sizes. Vector2<int> holds pixels; Vector2<double> and Vector3<double> hold gaze
// points and eye positions, where a NaN component means "no value".
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/Rounding.h"

template <typename T>
struct Vector2;
template <typename T>
struct Vector3;

template <>
struct Vector2<double> {
    double x = 0.0;
    double y = 0.0;

    constexpr Vector2() = default;
    constexpr Vector2(double x, double y) : x(x), y(y) {}

    Vector2 operator+(const Vector2& other) const { return {x + other.x, y + other.y}; }
    Vector2 operator*(double factor) const { return {x * factor, y * factor}; }
    Vector2 operator/(double divisor) const { return {x / divisor, y / divisor}; }

    Vector2<int> Round() const;

    bool HasNaN() const { return std::isnan(x) || std::isnan(y); }
    bool IsValid() const { return !HasNaN(); }

    // Two "no value" points are equal, a point with a value differs from one without; a point
    // that lacks only one component never equals anything (NaN compares unequal).
    bool operator!=(const Vector2& other) const {
        bool allNaN = std::isnan(x) && std::isnan(y) && std::isnan(other.x) && std::isnan(other.y);
        if (allNaN)
            return false;
        return !(x == other.x && y == other.y);
    }
};

template <>
struct Vector2<int> {
    int32_t x = 0;
    int32_t y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(int x, int y) : x(x), y(y) {}
    Vector2(double x, double y) : x(RoundToInt(x)), y(RoundToInt(y)) {}
    Vector2(const Vector2<double>& v) : Vector2(v.x, v.y) {}

    bool operator==(const Vector2& other) const = default;

    Vector2 operator*(double factor) const { return {x * factor, y * factor}; }
    // Component-wise, as a size is scaled by the horizontal and vertical DPI factors.
    Vector2 operator*(const Vector2<double>& factors) const { return {x * factors.x, y * factors.y}; }
    Vector2& operator*=(double factor) { return *this = *this * factor; }
    Vector2& operator/=(double divisor) { return *this = Vector2(x / divisor, y / divisor); }
};

inline Vector2<int> Vector2<double>::Round() const {
    return Vector2<int>(x, y);
}

template <>
struct Vector3<double> {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr Vector3() = default;
    constexpr Vector3(double x, double y, double z) : x(x), y(y), z(z) {}

    bool HasNaN() const { return std::isnan(x) || std::isnan(y) || std::isnan(z); }
    bool IsAllNaN() const { return std::isnan(x) && std::isnan(y) && std::isnan(z); }
    bool IsValid() const { return !HasNaN(); }
};

static_assert(sizeof(Vector2<int>) == 8 && offsetof(Vector2<int>, y) == 4);
static_assert(sizeof(Vector2<double>) == 16 && offsetof(Vector2<double>, y) == 8);
static_assert(sizeof(Vector3<double>) == 24 && offsetof(Vector3<double>, z) == 16);
