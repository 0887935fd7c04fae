/*
 * Sets up a gaze overlay whose surroundings a test controls: settings under a test registry key, a
 * clock that moves only when told to, and fakes that log calls as text. Settings go into the store
 * first, and the first call of Overlay builds the overlay from them. Feed then pushes gaze samples
 * through the tracker manager, advances the clock and runs one pass; the effects are read from the
 * fakes' call lists and from Inputs.
 */
#include "OverlayTestSupport.h"

#include "core/StringA.h"
#include "support/WaitUntil.h"

namespace overlaytest {

namespace {

std::string PointText(const Vector2<int>& p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

ConfigStore::RegistryLocation LocationUnder(const TestRegistryKey& key) {
    // Both locations lie beneath the test's own key, so no case reads or writes a user's settings.
    ConfigStore::RegistryLocation location;
    location.productKey = key.Path();
    location.oldEditionKey = key.Sub(L"Old");
    return location;
}

}  // namespace

void FakeDwell::StartDwellAt(Vector2<int> p, void* newOwner) {
    // Starting takes the icon over from whoever had it; only MoveTo and Hide check the owner.
    owner = newOwner;
    visible = true;
    calls.push_back("start " + PointText(p));
}

void FakeDwell::ShowMarkerAt(Vector2<int> p, void* newOwner) {
    owner = newOwner;
    visible = true;
    calls.push_back("marker " + PointText(p));
}

void FakeDwell::MoveTo(Vector2<int> p, void* requester) {
    // A call is refused only when requester and owner are both set and differ, so a null requester
    // or an unowned icon passes. A refused call leaves no entry in the log.
    if (requester && owner && owner != requester)
        return;
    calls.push_back("move " + PointText(p));
}

void FakeDwell::Hide(void* requester) {
    if (requester && owner && owner != requester)
        return;
    // With the owner cleared, a later MoveTo is accepted from any requester.
    owner = nullptr;
    visible = false;
    calls.push_back("hide");
}

bool RecordingApi::calibrate(int32_t method) {
    calls.push_back("calibrate " + std::to_string(method));
    return true;
}

bool RecordingApi::saveCalibration(const StringW& name) {
    calls.push_back("save " + std::string(StringA(name).CStr()));
    return EyeTrackerAPI::saveCalibration(name);
}

bool RecordingApi::loadCalibration(const StringW& name) {
    calls.push_back("load " + std::string(StringA(name).CStr()));
    if (loadSucceeds)
        EyeTrackerAPI::saveCalibration(name);  // the base's way of remembering the name
    // After a failed load the name remembered earlier is still in place.
    return loadSucceeds;
}

void RecordingApi::refreshScreen() {
    calls.push_back("refresh screen");
}

void RecordingApi::setScreen(const ScreenInfo& screen) {
    lastScreen = screen;
    calls.push_back("set screen " + std::to_string(screen.widthMm) + "x" + std::to_string(screen.heightMm));
}

bool RecordingApi::setTrackingMode(int32_t mode) {
    calls.push_back("tracking mode " + std::to_string(mode));
    // The base class gets the mode as well and its answer is returned, whereas the geometry and
    // power calls below are only logged and report success.
    return EyeTrackerAPI::setTrackingMode(mode);
}

bool RecordingApi::resetGeometry() {
    calls.push_back("reset geometry");
    return true;
}

bool RecordingApi::setGeometry(const int32_t* height, const int32_t* depth, const int32_t* angle) {
    // All three pointers are read without a check, so callers must pass every value.
    calls.push_back("geometry " + std::to_string(*height) + " " + std::to_string(*depth) + " " +
                    std::to_string(*angle));
    return true;
}

bool RecordingApi::setLowPowerPickUp(bool on) {
    calls.push_back(on ? "low power on" : "low power off");
    return true;
}

void RecordingApi::ForgetName() {
    // The name is replaced under the lock because the tracker's other threads may be using it.
    ScopedLock lock(fieldLock);
    calibrationName = StringW();
}

void FlagWindows::SetShown(UIWindowsRoot& window, bool shown) {
    if (shown)
        window.flags |= ElementVisible;
    else
        window.flags &= static_cast<uint8_t>(~ElementVisible);
}

OverlayFixture::OverlayFixture()
    : store(LocationUnder(key)), tracker([this] { return now; }), cursor(mouse, nullptr, &tracker) {
    tracker.smoothing = 0.0;
    // The tracker manager owns the API object; api is a plain pointer kept for reading its log.
    api = tracker.SetApi(std::make_unique<RecordingApi>());
    // Settings that keep the cases small: pointer moves on any change, no pause after the user's
    // mouse, clicks on dwell.
    Set(MouseMoveDeadArea, 0);
    Set(MouseMoveSmoothing, 0);
    Set(MouseIdleDelay, 0);
    Set(MouseMode, 2);
    Set(ActivationMethod, 0);
    Set(OffScreenActivation, 0);
    Set(MouseDwellStartDelay, 500);
    Set(MouseDwellDuration, 1000);
    store.SetBool(StartedByUser, 1);
    store.SetBool(StartupCalibration, 0);
    store.SetString(CurrentUserProfile, L"default");
    mouse.SetPointer({5, 5});
}

OverlayFixture::~OverlayFixture() {
    // The overlay goes first because it holds a bare pointer to the grid, and the grid goes before
    // the tracker, cursor and store it points to.
    overlay_.reset();
    ownGrid_.reset();
}

TheGrid2Support::Services OverlayFixture::GridServices() {
    TheGrid2Support::Services services;
    services.tracker = &tracker;
    services.cursor = &cursor;
    services.dwell = &dwell;
    services.store = &store;
    services.clock = [this] { return now; };
    // Without the worker, grid work doesn't run behind the test's back.
    services.startWorker = false;
    return services;
}

TessivoOverlay& OverlayFixture::Overlay() {
    // The services are read once, on the first call. A test that supplies its own grid or hookPipe
    // must set it before then; later calls return the same overlay.
    if (!overlay_) {
        TessivoOverlay::Services services;
        services.tracker = &tracker;
        services.cursor = &cursor;
        services.store = &store;
        services.dwell = &dwell;
        services.environment = &environment;
        services.hookPipe = hookPipe;
        services.windows = &windows;
        if (!grid) {
            TheGrid2Support::Services gridServices = GridServices();
            gridServices.documents = L"C:\\no-such-folder";  // its worker never runs
            ownGrid_ = std::make_unique<TheGrid2Support>(gridServices);
        }
        services.grid = grid ? grid : ownGrid_.get();
        overlay_ = std::make_unique<TessivoOverlay>(services);
        // A settings notice would start the overlay's GUI thread: the cases apply settings
        // themselves, on their own thread. The pointer's snapshot follows every change, as it
        // does in the program.
        store.changeListeners.Remove(overlay_.get());
        store.changeListeners.Add(overlay_.get(),
                                  MakeDirectCallback(overlay_.get(), &TessivoOverlay::ReadGazeSettings));
    }
    return *overlay_;
}

void OverlayFixture::Feed(const std::vector<GazeSample>& samples) {
    for (const GazeSample& sample : samples) {
        tracker.OnGazeSample(sample);
        // The clock follows the samples, so the single pass after the loop runs at the receive
        // time of the last one.
        now = sample.receiveTime;
    }
    tracker.RunPass();
}

void OverlayFixture::Fixate(const Vector2<double>& point, int64_t fromMs, int64_t toMs) {
    std::vector<GazeSample> samples;
    // Both ends are included: 0 to 50 gives six samples, 10 ms apart. If fromMs is later than toMs
    // there are none, but Feed still runs its pass.
    for (int64_t ms = fromMs; ms <= toMs; ms += 10)
        samples.push_back(gazetest::GazeAt(ms * 1000, point));
    Feed(samples);
}

void OverlayFixture::CloseEyes(int64_t fromMs, int64_t toMs) {
    std::vector<GazeSample> samples;
    // Closed eyes are samples without a gaze point at the same 10 ms spacing, not a gap in the
    // stream.
    for (int64_t ms = fromMs; ms <= toMs; ms += 10)
        samples.push_back(gazetest::GazeAt(ms * 1000, gazetest::kNoGaze));
    Feed(samples);
}

std::vector<std::string> OverlayFixture::Inputs() {
    // Cursor commands can still be pending when a pass returns, so the inputs are read after the
    // queue drains or 5 seconds have gone by.
    WaitUntil([&] { return !cursor.HasPendingCommands(); }, 5000);
    return Describe(mouse.Inputs());
}

}  // namespace overlaytest
