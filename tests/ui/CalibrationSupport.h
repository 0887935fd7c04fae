// A calibration display filling most of a black test window, with its animation recorded tick by
// tick and its notices counted, for the calibration display's tests.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <vector>

#include "TreeSupport.h"
#include "core/Callback.h"
#include "core/Time.h"
#include "ui/UIWindowsCalibration.h"
#include "ui/UiClock.h"

namespace calibrationtest {

using treetest::GuiCall;
using treetest::TestRoot;

// What the display looked like after one animation tick.
struct TickRecord {
    Vector2<int> centre;
    Vector2<int> size;
    bool timerRunning;
};

class RecordingCalibration : public UIWindowsCalibration {
public:
    int OnTimer(int id) override {
        const bool tick = animTimerId != 0 && id == animTimerId;
        const int result = UIWindowsCalibration::OnTimer(id);
        if (tick)
            ticks.push_back({centre.current, extent.current, animTimerId != 0});
        return result;
    }
    std::vector<TickRecord> ticks;  // GUI thread
};

// Hears animationEvent directly on the firing thread (the display's GUI thread).
class NoticeLog {
public:
    void Heard() { times.push_back(UiNow()); }
    std::vector<Time> times;  // GUI thread
};

class CalibrationScreen : public testing::Test {
protected:
    static constexpr int kLeft = 900;
    static constexpr int kTop = 650;
    static constexpr int kSize = 300;
    static constexpr int kDisplayWidth = 240;  // the root's right strip is not the display

    void SetUp() override {
        root.backgroundColor = {0, 0, 0, 255};
        root.Show(ShowDefaultMode);
        ASSERT_NE(root.hwnd, nullptr);
        OnGui([&] {
            auto ownedDisplay = std::make_unique<RecordingCalibration>();
            ownedDisplay->position = {0, 0};
            ownedDisplay->size = {kDisplayWidth, kSize};
            display = root.AddChild(std::move(ownedDisplay));
            display->Show(0);
            display->animationEvent.Add(&notices, MakeDirectCallback(&notices, &NoticeLog::Heard));
        });
    }
    void TearDown() override {
        if (display)
            display->animationEvent.Remove(&notices);
    }

    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(&root, body)); }
    template <typename T>
    T Read(const std::function<T()>& read) {
        T value{};
        GuiCall::On(&root, [&] { value = read(); });
        return value;
    }
    size_t NoticeCount() {
        return Read<size_t>([&] { return notices.times.size(); });
    }
    bool TimerRunning() {
        return Read<bool>([&] { return display->animTimerId != 0; });
    }
    // The point as it is placed: its centre and size.
    Vector2<int> PointCentre() {
        return Read<Vector2<int>>([&] {
            const UIWindows* p = display->point;
            return Vector2<int>(p->position.x + p->size.x / 2, p->position.y + p->size.y / 2);
        });
    }
    Vector2<int> PointSize() {
        return Read<Vector2<int>>([&] { return display->point->size; });
    }
    // Milliseconds from start to t.
    static int64_t Since(Time start, Time t) { return t.MillisecondsSince(start); }

    TestRoot root{kLeft, kTop, kSize, kSize};
    RecordingCalibration* display = nullptr;
    NoticeLog notices;
};

}  // namespace calibrationtest
