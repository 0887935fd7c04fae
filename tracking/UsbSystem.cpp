/*
 * Answers questions about USB controllers, hubs and device nodes through SetupAPI, the
 * configuration manager and DeviceIoControl. One stateless system object lists controller paths,
 * opens a path as a hub file and creates a device list that is walked by index. Handles move into
 * the returned objects and stay open as long as those live. Variable-length values take two calls,
 * one for the size and one for the data.
 */
#include "tracking/UsbSystem.h"

#include <cfgmgr32.h>
#include <setupapi.h>

#include <utility>

#include "core/UniqueHandle.h"
#include "core/WindowsVersion.h"

namespace {

// GUID_DEVINTERFACE_USB_HOST_CONTROLLER
constexpr GUID kUsbHostControllerInterface = {
    0x3ABF6F2D, 0x71C4, 0x462A, {0x8A, 0x92, 0x1E, 0x68, 0x61, 0xE6, 0xAF, 0x27}};
constexpr DWORD kControllerDescriptionBytes = 1000;
constexpr DWORD kDeviceDescriptionBytes = 2048;
// Device paths and text properties are short; a larger size announced is not believed.
constexpr DWORD kMaxPropertyBytes = 0x10000;

// The detail record's cbSize is that of the fixed part, packed differently on 32 and 64 bits.
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) == (sizeof(void*) == 8 ? 8 : 6));

// SetupDiGetClassDevsW reports failure with INVALID_HANDLE_VALUE, not null, so that value marks an
// empty handle.
struct DeviceInfoListTraits {
    static HDEVINFO Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(HDEVINFO list) noexcept { SetupDiDestroyDeviceInfoList(list); }
};
using UniqueDeviceInfoList = UniqueHandle<HDEVINFO, DeviceInfoListTraits>;

// The data is thrown away; only success counts. A value larger than bytes makes the call fail, so
// an overlong description is treated like a missing one.
bool CanReadProperty(HDEVINFO devices, SP_DEVINFO_DATA& device, DWORD property, DWORD bytes) {
    std::vector<BYTE> buffer(bytes);
    return SetupDiGetDeviceRegistryPropertyW(devices, &device, property, nullptr, buffer.data(), bytes, nullptr) !=
           FALSE;
}

// A text or text-list property; of a list, its first text. Empty when it cannot be read.
StringW ReadTextProperty(HDEVINFO devices, SP_DEVINFO_DATA& device, DWORD property) {
    DWORD type = 0;
    DWORD size = 0;
    if (SetupDiGetDeviceRegistryPropertyW(devices, &device, property, &type, nullptr, 0, &size))
        return StringW();  // an empty value
    // Read at once, before another call can overwrite it. The size query is expected to fail with
    // ERROR_INSUFFICIENT_BUFFER; other errors, such as a missing property, give an empty text.
    const DWORD error = GetLastError();
    if (error != ERROR_INSUFFICIENT_BUFFER || size == 0 || size > kMaxPropertyBytes)
        return StringW();
    // Two NULs of room beyond the value: registry data need not end with one.
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 2, L'\0');
    // Only size bytes are offered, so the spare room stays zero: an 11-byte value gets 11 / 2 + 2
    // = 7 characters (14 bytes), and the last one is untouched.
    if (!SetupDiGetDeviceRegistryPropertyW(devices, &device, property, &type, reinterpret_cast<BYTE*>(text.data()),
                                           size, nullptr))
        return StringW();
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ)
        return StringW();
    return StringW(text.data());
}

// Works in two calls like ReadTextProperty, but the answer is a record with the path at its end. A
// size below the fixed record is refused, because the code then writes cbSize and reads the path
// inside it.
StringW InterfacePath(HDEVINFO devices, SP_DEVICE_INTERFACE_DATA& deviceInterface) {
    DWORD required = 0;
    if (SetupDiGetDeviceInterfaceDetailW(devices, &deviceInterface, nullptr, 0, &required, nullptr))
        return StringW();
    const DWORD error = GetLastError();
    if (error != ERROR_INSUFFICIENT_BUFFER || required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) ||
        required > kMaxPropertyBytes)
        return StringW();
    // One zeroed character beyond the record keeps the path terminated whatever was written.
    std::vector<BYTE> buffer(required + sizeof(wchar_t), 0);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    // SetupAPI wants the size of the fixed part here, not of the whole buffer, and rejects the
    // call otherwise.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!SetupDiGetDeviceInterfaceDetailW(devices, &deviceInterface, detail, required, nullptr, nullptr))
        return StringW();
    return StringW(detail->DevicePath);
}

class WindowsUsbHubFile : public UsbHubFile {
public:
    explicit WindowsUsbHubFile(UniqueFile file) : file_(std::move(file)) {}

    bool Control(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                 uint32_t& returned) override {
        DWORD bytes = 0;
        // The null OVERLAPPED makes the call wait for the driver, which suits a handle that
        // OpenHub opens without FILE_FLAG_OVERLAPPED.
        if (!DeviceIoControl(file_.Get(), code, const_cast<void*>(in), inSize, out, outSize, &bytes, nullptr))
            return false;
        returned = bytes;
        return true;
    }

private:
    UniqueFile file_;
};

// The property methods read device_, so Next must have returned true before they are called.
class SetupDeviceNodeList : public DeviceNodeList {
public:
    explicit SetupDeviceNodeList(UniqueDeviceInfoList devices) : devices_(std::move(devices)) {}

    bool Next() override {
        device_ = {};
        device_.cbSize = sizeof device_;
        // next_ moves only on success, so calls after the end keep asking for the same index
        // instead of running on.
        if (!SetupDiEnumDeviceInfo(devices_.Get(), next_, &device_))
            return false;
        ++next_;
        return true;
    }
    StringW Driver() override { return ReadTextProperty(devices_.Get(), device_, SPDRP_DRIVER); }
    StringW HardwareId() override { return ReadTextProperty(devices_.Get(), device_, SPDRP_HARDWAREID); }
    StringW LocationPath() override { return ReadTextProperty(devices_.Get(), device_, SPDRP_LOCATION_PATHS); }
    bool HasDeviceDescription() override {
        return CanReadProperty(devices_.Get(), device_, SPDRP_DEVICEDESC, kDeviceDescriptionBytes);
    }
    bool ReadStatus(uint32_t& status, uint32_t& problem) override {
        // Wine answers success without writing the outputs: they start as no status and no problem.
        ULONG nodeStatus = 0;
        ULONG nodeProblem = 0;
        if (CM_Get_DevNode_Status(&nodeStatus, &nodeProblem, device_.DevInst, 0) != CR_SUCCESS)
            return false;
        status = nodeStatus;
        problem = nodeProblem;
        return true;
    }

private:
    UniqueDeviceInfoList devices_;
    SP_DEVINFO_DATA device_{};
    DWORD next_ = 0;
};

class WindowsUsbSystem : public UsbSystem {
public:
    std::vector<StringW> HostControllerPaths() override {
        std::vector<StringW> paths;
        UniqueDeviceInfoList devices(SetupDiGetClassDevsW(&kUsbHostControllerInterface, nullptr, nullptr,
                                                          DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
        if (!devices)
            return paths;
        SP_DEVINFO_DATA device = {};
        device.cbSize = sizeof device;
        for (DWORD i = 0; SetupDiEnumDeviceInfo(devices.Get(), i, &device); ++i) {
            SP_DEVICE_INTERFACE_DATA deviceInterface = {};
            deviceInterface.cbSize = sizeof deviceInterface;
            if (!SetupDiEnumDeviceInterfaces(devices.Get(), nullptr, &kUsbHostControllerInterface, i, &deviceInterface))
                continue;
            if (!CanReadProperty(devices.Get(), device, SPDRP_DEVICEDESC, kControllerDescriptionBytes))
                continue;
            StringW path = InterfacePath(devices.Get(), deviceInterface);
            if (path.length)
                paths.push_back(std::move(path));
        }
        return paths;
    }

    std::unique_ptr<UsbHubFile> OpenHub(const StringW& path) override {
        // Sharing for writing lets the open succeed beside other handles that already have write
        // access.
        UniqueFile file(CreateFileW(path.CStr(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!file)
            return nullptr;
        return std::make_unique<WindowsUsbHubFile>(std::move(file));
    }

    std::unique_ptr<DeviceNodeList> ListDeviceNodes() override {
        // Leaving out DIGCF_PRESENT, unlike the controller query above, keeps devices that are no
        // longer plugged in on the list.
        UniqueDeviceInfoList devices(SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES));
        if (!devices)
            return nullptr;
        return std::make_unique<SetupDeviceNodeList>(std::move(devices));
    }

    // The leading :: picks the global function; without it the method would call itself without
    // end.
    bool IsWindowsVersionAtLeast(uint32_t minor) override { return ::IsWindowsVersionAtLeast(minor); }
};

}  // namespace

UsbSystem& ProcessUsbSystem() {
    // Built on the first call, and only once even if threads race for it.
    static WindowsUsbSystem system;
    return system;
}
