// The tracker adapter over the stand-in tracker library, in the test's own process: a manager of
// the test's own, a registry key without a library path (so the library beside the tests loads),
// no connection thread (the test connects), and a server name that no process has, so shutdown
// ends no server of another test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/ModuleFiles.h"
#include "support/QuarvelSim.h"
#include "support/TestRegistry.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerQvl.h"

namespace adaptertest {

// Opens the adapters' protected state to the tests.
template <typename Base>
class Exposed : public Base {
public:
    using Base::Base;
    using EyeTrackerNorvale::lowPowerPickUp;
    using EyeTrackerNorvale::primeCalibration;
    using EyeTrackerNorvale::provisionalCalibration;
    using EyeTrackerNorvale::solaDevice;
};

using TestQvl = Exposed<EyeTrackerQvl>;
using TestQvlNG = Exposed<EyeTrackerQvlNG>;

inline TrackerAdapterSetup TestSetup(EyeTracker* manager, const TestRegistryKey& registry,
                                     const std::wstring& serverName = L"tessivo-test-no-server.exe") {
    TrackerAdapterSetup setup;
    setup.manager = manager;
    setup.library.registryRoot = HKEY_CURRENT_USER;
    setup.library.registryKey = registry.Path();
    setup.library.fallbackFolder = ProgramFolder();
    setup.startConnection = false;
    setup.serverProcessName = serverName;
    return setup;
}

// A 1920 x 1080 screen at (0, 0) of the given physical size.
inline ScreenInfo TestScreen(int32_t widthMm, int32_t heightMm) {
    ScreenInfo screen(true);
    screen.bounds = Rect<int>(0.0, 0.0, 1919.0, 1079.0);
    screen.widthMm = widthMm;
    screen.heightMm = heightMm;
    screen.screen = 0;
    return screen;
}

template <typename Adapter>
class AdapterFixture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Loaded()) << "QuarvelAPI.dll is not beside the tests";
        sim.Run("reset; generator off");
        manager.smoothing = 0.0;
        adapter = manager.SetApi(std::make_unique<Adapter>(TestSetup(&manager, registry)));
        ASSERT_EQ(manager.GetState(), EyeTracker::None) << "the library did not load";
    }
    void TearDown() override {
        manager.SetApi(nullptr);
        sim.Run("reset");
    }

    // Starts the server, connects as the adapter does and registers its callbacks.
    void Connect() {
        ASSERT_EQ(sim.qv.qv_Start(), kQvOk);
        ASSERT_EQ(adapter->connect(), kQvOk);
        ASSERT_TRUE(adapter->registerCallbacks());
    }

    QuarvelSim sim;
    TestRegistryKey registry{L"TrackerAdapter"};
    EyeTracker manager;
    Adapter* adapter = nullptr;  // owned by the manager
};

}  // namespace adaptertest
