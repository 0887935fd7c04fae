#include "core/MonitorSizes.h"

#include <objbase.h>
#include <oleauto.h>
#include <wbemidl.h>
#include <setupapi.h>
#include <devguid.h>
#include <wrl/client.h>

#include <atomic>
#include <cwchar>
#include <iterator>
#include <memory>

#include "core/BoundedCall.h"
#include "core/ComSecurity.h"
#include "core/UniqueHandle.h"

using Microsoft::WRL::ComPtr;

namespace {

// Per object of the enumeration, so that a stalled service also ends the query thread.
constexpr long kWmiNextTimeoutMs = 2000;

// The base EDID block; the detailed timing descriptors lie inside it.
constexpr DWORD kEdidBlockSize = 128;
constexpr DWORD kEdidImageWidthLow = 66;
constexpr DWORD kEdidImageHeightLow = 67;
constexpr DWORD kEdidImageSizeHigh = 68;

struct ComApartment {
    ComApartment() : result(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComApartment() {
        if (SUCCEEDED(result))
            CoUninitialize();
    }
    HRESULT result;
};

struct Bstr {
    explicit Bstr(const wchar_t* text) : value(SysAllocString(text)) {}
    ~Bstr() { SysFreeString(value); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR value;
};

struct Variant {
    Variant() { VariantInit(&value); }
    ~Variant() { VariantClear(&value); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT value;
};

bool ReadWmiMonitor(IWbemClassObject* monitor, StringW& modelId, MonitorSize& size) {
    Variant name, width, height;
    if (FAILED(monitor->Get(L"InstanceName", 0, &name.value, nullptr, nullptr)) || name.value.vt != VT_BSTR)
        return false;
    if (FAILED(monitor->Get(L"MaxHorizontalImageSize", 0, &width.value, nullptr, nullptr)) || width.value.vt != VT_UI1)
        return false;
    if (FAILED(monitor->Get(L"MaxVerticalImageSize", 0, &height.value, nullptr, nullptr)) || height.value.vt != VT_UI1)
        return false;
    modelId = ExtractMonitorModelId(StringW(name.value.bstrVal));
    // Centimetres in the monitor's record.
    size.widthMm = static_cast<int16_t>(width.value.bVal * 10);
    size.heightMm = static_cast<int16_t>(height.value.bVal * 10);
    return true;
}

// Runs on a thread of its own: a multithreaded apartment whatever the caller's thread has.
bool RunWmiMonitorQuery(MonitorSizeMap& sizes) {
    ComApartment apartment;
    if (FAILED(apartment.result))
        return false;
    HRESULT security = SetProcessComSecurity();
    if (FAILED(security) && security != RPC_E_TOO_LATE)
        return false;

    ComPtr<IWbemLocator> locator;
    if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                reinterpret_cast<void**>(locator.GetAddressOf()))))
        return false;
    ComPtr<IWbemServices> services;
    Bstr space(L"root\\WMI");
    if (FAILED(locator->ConnectServer(space.value, nullptr, nullptr, nullptr, WBEM_FLAG_CONNECT_USE_MAX_WAIT, nullptr,
                                      nullptr, services.GetAddressOf())))
        return false;
    ComPtr<IEnumWbemClassObject> monitors;
    Bstr language(L"WQL");
    Bstr query(L"SELECT * FROM WmiMonitorBasicDisplayParams");
    // Returning at once makes the time limit of Next effective.
    if (FAILED(services->ExecQuery(language.value, query.value, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                   nullptr, monitors.GetAddressOf())))
        return false;

    for (;;) {
        ComPtr<IWbemClassObject> monitor;
        ULONG count = 0;
        HRESULT result = monitors->Next(kWmiNextTimeoutMs, 1, monitor.GetAddressOf(), &count);
        if (result == WBEM_S_FALSE && count == 0)
            return true;
        if (result != WBEM_S_NO_ERROR || count != 1)
            return false;
        StringW modelId;
        MonitorSize size;
        if (ReadWmiMonitor(monitor.Get(), modelId, size))
            sizes[modelId] = size;
    }
}

// Queries that ran past their time and still hold a thread. While one is stuck, new queries are
// not started: each would only wait out the same time-out and leave another thread behind.
std::atomic<int> stalledWmiQueries{0};

struct DevInfoListTraits {
    static HDEVINFO Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(HDEVINFO list) noexcept { SetupDiDestroyDeviceInfoList(list); }
};
using UniqueDevInfoList = UniqueHandle<HDEVINFO, DevInfoListTraits>;

}  // namespace

StringW ExtractMonitorModelId(const StringW& deviceId) {
    const wchar_t* text = deviceId.CStr();
    const wchar_t* first = wcschr(text, L'\\');
    if (!first)
        return deviceId;
    const wchar_t* start = first + 1;
    const wchar_t* second = wcschr(start, L'\\');
    size_t count = second ? static_cast<size_t>(second - start) : wcslen(start);
    return deviceId.Mid(static_cast<unsigned>(start - text), static_cast<unsigned>(count));
}

bool QueryWmiMonitorSizes(MonitorSizeMap& sizes) {
    sizes.clear();
    if (stalledWmiQueries.load() > 0)
        return false;

    enum : int { kRunning, kDone, kAbandoned };
    struct Query {
        MonitorSizeMap sizes;
        bool completed = false;
        std::atomic<int> state{kRunning};
    };
    auto query = std::make_shared<Query>();
    BoundedRun run = RunBounded(
        [query] {
            query->completed = RunWmiMonitorQuery(query->sizes);
            if (query->state.exchange(kDone) == kAbandoned)
                --stalledWmiQueries;
        },
        kWmiQueryTimeoutMs);
    if (run == BoundedRun::kTimedOut) {
        int running = kRunning;
        if (query->state.compare_exchange_strong(running, kAbandoned))
            ++stalledWmiQueries;
        else
            run = BoundedRun::kFinished;  // it finished between the time-out and here
    }
    if (run != BoundedRun::kFinished || !query->completed)
        return false;
    sizes = std::move(query->sizes);
    return true;
}

bool GetMonitorSizeFromWmi(const StringW& modelId, int16_t& widthMm, int16_t& heightMm) {
    MonitorSizeMap sizes;
    QueryWmiMonitorSizes(sizes);
    auto found = sizes.find(modelId);
    if (found == sizes.end())
        return false;
    widthMm = found->second.widthMm;
    heightMm = found->second.heightMm;
    return true;
}

bool GetMonitorSizeFromEdid(const StringW& modelId, int16_t& widthMm, int16_t& heightMm) {
    // An empty model id is contained in every instance id and would match any monitor.
    if (modelId.length == 0)
        return false;
    UniqueDevInfoList devices(SetupDiGetClassDevsExW(&GUID_DEVCLASS_MONITOR, nullptr, nullptr,
                                                     DIGCF_PRESENT | DIGCF_PROFILE, nullptr, nullptr, nullptr));
    if (!devices)
        return false;
    bool found = false;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices.Get(), index, &device); ++index) {
        wchar_t instanceId[MAX_PATH];
        if (!SetupDiGetDeviceInstanceIdW(devices.Get(), &device, instanceId, MAX_PATH, nullptr))
            continue;
        if (!wcsstr(instanceId, modelId.CStr()))
            continue;
        HKEY key = SetupDiOpenDevRegKey(devices.Get(), &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE || !key)
            continue;
        UniqueRegKey owner(key);
        // The last matching device decides, as a newer device of the same model replaces an older one.
        found = ReadEdidImageSize(key, widthMm, heightMm);
    }
    return found;
}

bool ReadEdidImageSize(HKEY key, int16_t& widthMm, int16_t& heightMm) {
    for (DWORD index = 0;; ++index) {
        wchar_t name[128];
        DWORD nameLength = static_cast<DWORD>(std::size(name));
        uint8_t data[1024];
        DWORD dataSize = sizeof(data);
        LONG result = RegEnumValueW(key, index, name, &nameLength, nullptr, nullptr, data, &dataSize);
        if (result == ERROR_MORE_DATA)
            continue;  // a name or value too long for the buffers: not the EDID
        if (result != ERROR_SUCCESS)
            return false;
        if (_wcsicmp(name, L"EDID") != 0)
            continue;
        // A shorter value is not an EDID block; its bytes 66 to 68 would be whatever followed it.
        if (dataSize < kEdidBlockSize)
            return false;
        widthMm = static_cast<int16_t>(((data[kEdidImageSizeHigh] & 0xF0) << 4) + data[kEdidImageWidthLow]);
        heightMm = static_cast<int16_t>(((data[kEdidImageSizeHigh] & 0x0F) << 8) + data[kEdidImageHeightLow]);
        return true;
    }
}
