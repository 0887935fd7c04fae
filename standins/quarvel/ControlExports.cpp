// The test controls of the stand-in (QuarvelSimControl.h). Exported by attribute, next to the
// maker's functions of the .def file; plain C calls, so their names are undecorated on i686 too.
#include <cstring>
#include <string>

#include "standins/quarvel/Commands.h"
#include "standins/quarvel/Delivery.h"
#include "standins/quarvel/QuarvelSimControl.h"
#include "standins/quarvel/TrackerState.h"

extern "C" {

__declspec(dllexport) std::int32_t qvsim_Command(const char* script, char* answer, std::int32_t answerSize) {
    EnsureStarted();
    std::string result = "error no script";
    if (script != nullptr) {
        // One byte past the limit is enough to tell an over-long script.
        size_t length = strnlen(script, kQvSimMaxCommandBytes + 1);
        result = RunScript(std::string_view(script, length));
    }
    if (answer != nullptr && answerSize > 0) {
        size_t copied = std::min(result.size(), static_cast<size_t>(answerSize) - 1);
        std::memcpy(answer, result.data(), copied);
        answer[copied] = '\0';
    }
    return static_cast<std::int32_t>(result.size());
}

__declspec(dllexport) std::int32_t qvsim_PushSample(const QvSample* sample, const QvTrackingStatus* status) {
    EnsureStarted();
    if (sample == nullptr)
        return kQvFailed;
    Delivery::Instance().Push(*sample, status);
    return kQvOk;
}

__declspec(dllexport) std::int32_t qvsim_WaitDelivered(std::uint32_t timeoutMs) {
    EnsureStarted();
    return Delivery::Instance().WaitDelivered(timeoutMs) ? kQvOk : kQvFailed;
}
}
