// The latency benchmark's baseline (not a test): the least any program can do between a gaze sample
// and the pointer. It loads the stand-in tracker library beside it, connects, and calls SendInput
// straight from the sample callback, stamping the call as cursor injection does ("move"), or does
// nothing in the callback ("none"), which leaves the stand-in library's own cost. The stand-in's
// generator runs as QVSIM_SCRIPT sets it; latency_benchmark starts this program and reads the stamps.
//
//   latency_baseline.exe <seconds> move|none
#include <windows.h>

#include <cstdlib>
#include <cwchar>

#include "core/LatencyStamps.h"
#include "core/ModuleFiles.h"
#include "standins/quarvel/QuarvelSimControl.h"
#include "tracking/QuarvelApi.h"

namespace {

int gScreenWidth = 1920;
int gScreenHeight = 1080;

std::int32_t QV_CALL Ignore(QvSample) {
    return kQvOk;
}

std::int32_t QV_CALL MoveToSample(QvSample sample) {
    const QvEyeSample& eye = sample.leftEye;
    if (eye.gazeX == 0.0 || eye.gazeY == 0.0)
        return kQvOk;  // eyes closed: nothing to move to
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>(eye.gazeX * 65535.0 / (gScreenWidth - 1));
    input.mi.dy = static_cast<LONG>(eye.gazeY * 65535.0 / (gScreenHeight - 1));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_MOVE_NOCOALESCE | MOUSEEVENTF_ABSOLUTE;
    latency::Record(latency::MoveInjected);
    SendInput(1, &input, sizeof input);
    return kQvOk;
}

template <typename Function>
Function Bind(HMODULE library, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int seconds = argc > 1 ? _wtoi(argv[1]) : 10;
    const bool moves = argc <= 2 || wcscmp(argv[2], L"none") != 0;
    latency::Prepare();
    gScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    gScreenHeight = GetSystemMetrics(SM_CYSCREEN);

    HMODULE library = LoadLibraryBesideProgram(kQvLibraryFileName);
    if (!library)
        return 2;
    auto start = Bind<decltype(&qv_Start)>(library, "qv_Start");
    auto connect = Bind<decltype(&qv_Connect)>(library, "qv_Connect");
    auto setCallback = Bind<decltype(&qv_SetSampleCallback)>(library, "qv_SetSampleCallback");
    auto command = Bind<QvSimCommandFunction>(library, "qvsim_Command");
    if (!start || !connect || !setCallback || !command)
        return 3;
    const std::int32_t started = start();
    if ((started != kQvOk && started != kQvServerAlreadyRunning) || connect() != kQvOk)
        return 4;
    setCallback(moves ? MoveToSample : Ignore);
    Sleep(static_cast<DWORD>(seconds) * 1000);
    // Unregistering waits for a callback in progress, so no stamp is written after this.
    setCallback(nullptr);
    command("stop-server", nullptr, 0);
    return 0;
}
