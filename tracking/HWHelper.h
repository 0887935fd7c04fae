// Is a tracker plugged in, is its driver ready, and is its USB port fast enough?
//
// A check walks the whole USB tree: every host controller, its root hub and every hub below, port
// by port. The checker of a device family classifies each device it recognises by its vendor and
// product ids and the link speeds on the way to it, and reads the device's node in the device
// manager for a disabled or failed installation; the device found last in the walk decides. There
// is one checker per hardware family, each a process-wide singleton used only by the tracker's
// connection thread (so they hold no lock). The operating system is reached through UsbSystem.
#pragma once

#include <cstdint>

#include "core/Singleton.h"
#include "core/StringW.h"
#include "tracking/UsbNode.h"
#include "tracking/UsbSystem.h"

enum HWPresenceState : int32_t {
    PresenceUnknown = 0,          // no device of the family found
    PresenceBooting = 1,          // the device shows its boot-time product id
    PresenceInstalling = 2,       // present, but without a device description yet (no driver)
    PresenceInstallFailed = 3,    // its device node reports a failed installation or another problem
    PresenceUnsupportedPort = 4,  // on a port or path too slow (or, for the camera family before Windows 8, too fast)
    PresenceReady = 5,
    PresenceDisabled = 6,  // its device node is disabled
};

class HWHelper {
public:
    virtual ~HWHelper() = default;
    HWHelper(const HWHelper&) = delete;
    HWHelper& operator=(const HWHelper&) = delete;

    // One full check; the result is also kept in presence.
    virtual HWPresenceState GetPresenceState();
    // Classifies the device at one port of the walk; a device of the family overwrites presence
    // and the device-node fields.
    virtual void CheckPort(const UsbNode& port) = 0;

    // "UNKNOWN", "BOOTING", ... for the log; "UNKNOWN" for any value outside the states.
    static StringW PresenceStateText(HWPresenceState state);

    uint32_t devNodeStatus = 0;   // status bits of the device node found
    uint32_t devNodeProblem = 0;  // its problem number; 0 = none
    bool hasDeviceDescription = false;
    HWPresenceState presence = PresenceUnknown;

protected:
    explicit HWHelper(UsbSystem& system) : system_(system) {}

    // Looks the port's device up among the device manager's nodes and takes its description and
    // status into the fields; a device whose node is not found counts as having none.
    void ReadDeviceNode(const UsbNode& port);

    UsbSystem& system_;

private:
    void WalkControllers();
    void WalkHub(const UsbNode& hub, int depth);
};

// Trackers built on the camera module (vendor 0x1409).
class HWCameraHelper : public HWHelper, public Singleton<HWCameraHelper> {
public:
    // A checker over a USB world of the caller's; the process's checker is Instance().
    explicit HWCameraHelper(UsbSystem& system) : HWHelper(system) {}
    void CheckPort(const UsbNode& port) override;

private:
    friend class Singleton<HWCameraHelper>;
    HWCameraHelper() : HWHelper(ProcessUsbSystem()) {}
};

// The maker's own devices (vendor 0x7C5E).
class HWSolaHelper : public HWHelper, public Singleton<HWSolaHelper> {
public:
    explicit HWSolaHelper(UsbSystem& system) : HWHelper(system) {}
    void CheckPort(const UsbNode& port) override;

private:
    friend class Singleton<HWSolaHelper>;
    HWSolaHelper() : HWHelper(ProcessUsbSystem()) {}
};
