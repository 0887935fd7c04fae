// A process of its own, with its own log, for the remote-control tests:
//   remote_control_host <pipe> <started by the user: 0|1>
// serves the pipe for the profile "Démo" with a tracker interface that saves and loads every
// calibration; exits 0 when a command asks the program to quit, 3 when it cannot serve the pipe,
// 4 when no quit request came within a minute.
#include <windows.h>

#include <cwchar>

#include "core/ConfigStore.h"
#include "core/UniqueHandle.h"
#include "services/RemoteControl.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"

namespace {

constexpr int kUsage = 2;
constexpr int kNotServing = 3;
constexpr int kNoQuit = 4;
constexpr DWORD kPatienceMs = 60000;

class AlwaysSavingTracker final : public EyeTrackerAPI {
public:
    int32_t initialize() override { return 0; }
    int32_t shutdown() override { return 0; }
    bool saveCalibration(const StringW&) override { return true; }
    bool loadCalibration(const StringW&) override { return true; }
};

class QuitSignal final : public RemoteApplicationActions {
public:
    void Suspend() override {}
    void Resume() override {}
    void Quit() override { SetEvent(quit.Get()); }

    UniqueEvent quit{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3)
        return kUsage;
    ConfigStore* store = ConfigStore::Instance();
    store->SetBool(StartedByUser, wcscmp(argv[2], L"1") == 0 ? 1 : 0);
    store->SetString(CurrentUserProfile, L"D\u00e9mo");
    EyeTracker::Instance()->SetApi(std::make_unique<AlwaysSavingTracker>());

    QuitSignal application;
    int result = kNoQuit;
    {
        RemoteControl remote(argv[1]);
        if (!remote.IsServing())
            return kNotServing;
        remote.SetApplicationActions(&application);
        if (WaitForSingleObject(application.quit.Get(), kPatienceMs) == WAIT_OBJECT_0)
            result = 0;
    }
    EyeTracker::DestroyInstance();
    return result;
}
