// Starting the tracker server and connecting to it. The server is our stand-in program, started
// from this library's folder; the connection holds only while that process runs.
#include "standins/quarvel/Delivery.h"
#include "standins/quarvel/QuarvelSimControl.h"
#include "standins/quarvel/TrackerState.h"

namespace {

bool MeansServerRuns(std::int32_t code) {
    return code == kQvOk || code == kQvServerAlreadyRunning || code == kQvServerStarting;
}

std::int32_t Connect() {
    TrackerState& tracker = Tracker();
    {
        std::scoped_lock lock(tracker.lock);
        if (!tracker.server.IsRunning())
            return kQvSimNotConnected;
        tracker.connected = true;
    }
    Delivery::Instance().Wake();
    return kQvOk;
}

std::int32_t EndConnection() {
    TrackerState& tracker = Tracker();
    {
        std::scoped_lock lock(tracker.lock);
        tracker.connected = false;
    }
    Delivery::Instance().Wake();
    return kQvOk;
}

}  // namespace

extern "C" {

std::int32_t QV_CALL qv_Start() {
    EnterCall("qv_Start");
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    std::int32_t scripted = kQvOk;
    if (!tracker.startCodes.empty()) {
        scripted = tracker.startCodes.front();
        tracker.startCodes.pop_front();
    }
    if (!MeansServerRuns(scripted))
        return scripted;
    std::int32_t started = tracker.server.Start();
    // A new server starts without a calibration in use; the named ones are kept on its disk.
    if (started == kQvOk)
        tracker.calibration.Reset();
    // A scripted success code is answered as given once the server runs.
    return started == kQvOk ? scripted : started;
}

std::int32_t QV_CALL qv_Connect() {
    EnterCall("qv_Connect");
    return Connect();
}

std::int32_t QV_CALL qv_ConnectLocal() {
    EnterCall("qv_ConnectLocal");
    return Connect();
}

std::int32_t QV_CALL qv_IsConnected() {
    EnterCall("qv_IsConnected");
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    return tracker.IsConnected() ? kQvOk : kQvSimNotConnected;
}

// Ends the use of the server; the server itself keeps running, as the maker's does.
std::int32_t QV_CALL qv_Quit() {
    EnterCall("qv_Quit");
    return EndConnection();
}

std::int32_t QV_CALL qv_Disconnect() {
    EnterCall("qv_Disconnect");
    return EndConnection();
}
}
