/*
 * Picks the scale factor for the calling thread from three sources: a process-wide override, the
 * thread's own factor, or a measurement of the screen that is made at first need and then kept.
 * The override and the measurement share one mutex. The thread's factor needs no lock, since it is
 * thread-local.
 */
#include "ui/DpiScale.h"

#include <windows.h>

#include <algorithm>
#include <mutex>

#include "core/Rounding.h"

namespace {

constexpr double kBaseDpi = 96.0;
constexpr int kMinScaledWidth = 1024;
constexpr int kMinScaledHeight = 800;
constexpr double kShrinkStep = 0.9;

}  // namespace

Vector2<double> ComputeDpiScale(int dpiX, int dpiY, const std::function<Vector2<int>()>& desktopSize) {
    Vector2<double> factor(dpiX / kBaseDpi, dpiY / kBaseDpi);
    auto larger = [&factor] { return std::max(factor.x, factor.y); };
    if (larger() <= 1.0)
        return factor;
    Vector2<int> desktop = desktopSize();
    auto scaled = [&] { return Vector2<int>(desktop.x / factor.x, desktop.y / factor.y); };
    // A 1366 x 768 desktop at 144 DPI starts at 1.5 and shrinks to 1.35, 1.215, 1.0935 and
    // 0.98415; there it stops although 768 is below 800, so the result can end just under 1.
    for (Vector2<int> v = scaled(); (v.x < kMinScaledWidth || v.y < kMinScaledHeight) && larger() > 1.0; v = scaled())
        factor = factor * kShrinkStep;
    return factor;
}

namespace {

std::mutex scaleLock;
std::optional<Vector2<double>> scaleOverride;
thread_local std::optional<Vector2<double>> threadScale;

}  // namespace

void OverrideScreenDpiScale(std::optional<Vector2<double>> factor) {
    std::lock_guard guard(scaleLock);
    scaleOverride = factor;
}

void SetThreadDpiScale(std::optional<Vector2<double>> factor) {
    threadScale = factor;
}

Vector2<double> ScreenDpiScale() {
    static Vector2<double> cached;
    std::lock_guard guard(scaleLock);
    if (scaleOverride)
        return *scaleOverride;
    if (threadScale)
        return *threadScale;
    // A zero component means not measured yet.
    if (cached.x != 0.0 && cached.y != 0.0)
        return cached;
    HDC screen = GetDC(nullptr);
    if (screen == nullptr)
        return {1.0, 1.0};
    // The callback runs inside this call, so the device context must not be released before it
    // returns.
    cached = ComputeDpiScale(GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY), [screen] {
        return Vector2<int>(GetDeviceCaps(screen, DESKTOPHORZRES), GetDeviceCaps(screen, DESKTOPVERTRES));
    });
    ReleaseDC(nullptr, screen);
    // An unusable reading is not kept, so the next call measures again.
    if (cached.x == 0.0 || cached.y == 0.0) {
        cached = {};
        return {1.0, 1.0};
    }
    return cached;
}
