/*
 * Creates the process-wide Direct2D, DirectWrite, WIC and Direct3D 10.1 objects on first request
 * and hands the same ones to later callers. Each getter takes factoryLock and creates its object
 * when the pointer is still null, so a failed attempt is repeated on the next call but logged only
 * once. Factories are returned as borrowed pointers that callers must not release. The device
 * comes as an owning reference, because it can be dropped and made again. The draw lock and the
 * end-of-drawing flag are independent of factoryLock.
 */
#include "ui/GraphicsFactories.h"

#include <objbase.h>

#include <cwchar>
#include <string>

#include "core/CriticalSection.h"
#include "core/Log.h"

using Microsoft::WRL::ComPtr;

namespace {

// The factories are never released: they live until the process ends, and releasing them from a
// static destructor would run after COM and the graphics libraries may already be gone.
CriticalSection factoryLock;
ID2D1Factory* d2dFactory = nullptr;
// A second factory of its own: Direct2D resources made from one factory cannot be used with those
// of the other, and a multithreaded factory serialises only its own calls.
ID2D1Factory* pictureD2dFactory = nullptr;
IDWriteFactory* dwriteFactory = nullptr;
IWICImagingFactory* imagingFactory = nullptr;
// A holder that is never destroyed, for the same reason.
ComPtr<ID3D10Device1>& d3dDevice = *new ComPtr<ID3D10Device1>;

// One log per object, so that a failure of one does not silence the report of another.
GraphicsFailureLog d2dFactoryFailure;
GraphicsFailureLog pictureD2dFactoryFailure;
GraphicsFailureLog dwriteFactoryFailure;
GraphicsFailureLog imagingFactoryFailure;
GraphicsFailureLog d3dDeviceFailure;

using D3D10CreateDevice1Function = HRESULT(WINAPI*)(IDXGIAdapter*, D3D10_DRIVER_TYPE, HMODULE, UINT,
                                                    D3D10_FEATURE_LEVEL1, UINT, ID3D10Device1**);

// mingw has no import library for d3d10_1.dll; the system copy is bound by name.
D3D10CreateDevice1Function FindD3D10CreateDevice1() {
    // The lookup runs once, and a failed one is remembered too: later calls get null again without
    // another search. The library stays loaded because the returned pointer refers into it.
    static D3D10CreateDevice1Function function = [] {
        // Searches System32 only, not the program's own directory.
        HMODULE library = LoadLibraryExW(L"d3d10_1.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (library == nullptr)
            return static_cast<D3D10CreateDevice1Function>(nullptr);
        return reinterpret_cast<D3D10CreateDevice1Function>(
            reinterpret_cast<void*>(GetProcAddress(library, "D3D10CreateDevice1")));
    }();
    return function;
}

// Under factoryLock.
ID2D1Factory* MakeD2DFactoryOnce(ID2D1Factory*& factory, GraphicsFailureLog& failure) {
    if (factory == nullptr) {
        D2D1_FACTORY_OPTIONS options{};
        HRESULT result = D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory), &options,
                                           reinterpret_cast<void**>(&factory));
        if (FAILED(result)) {
            // Null again, so that the next call makes a new attempt.
            factory = nullptr;
            failure.Report(L"D2D1CreateFactory", result);
        }
    }
    return factory;
}

HRESULT CreateImagingFactory(IWICImagingFactory** factory) {
    IWICImagingFactory2* second = nullptr;
    // The newer interface is tried first; the plain factory further down is used only when this
    // class is not registered.
    HRESULT result = CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory2,
                                      reinterpret_cast<void**>(&second));
    if (result == CO_E_NOTINITIALIZED) {
        // Asked for on a thread without COM: that thread joins the multi-threaded apartment.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        result = CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory2,
                                  reinterpret_cast<void**>(&second));
    }
    if (SUCCEEDED(result)) {
        *factory = second;
        // IWICImagingFactory2 derives from IWICImagingFactory, so the assignment needs no
        // QueryInterface, and the single reference passes to the caller.
        return result;
    }
    if (result == REGDB_E_CLASSNOTREG) {
        // Systems before Windows 8 have only the first factory.
        result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  reinterpret_cast<void**>(factory));
    }
    return result;
}

}  // namespace

void GraphicsFailureLog::Report(const wchar_t* what, HRESULT result) {
    // The exchange returns the previous value, so of several threads failing at once exactly one
    // logs. Relaxed order is enough, since no other data depends on the flag.
    if (reported_.exchange(true, std::memory_order_relaxed))
        return;
    LogHresultFailure(L"Graphics", what, result);
}

ID2D1Factory* SharedD2DFactory() {
    ScopedLock lock(factoryLock);
    return MakeD2DFactoryOnce(d2dFactory, d2dFactoryFailure);
}

ID2D1Factory* SharedPictureD2DFactory() {
    ScopedLock lock(factoryLock);
    return MakeD2DFactoryOnce(pictureD2dFactory, pictureD2dFactoryFailure);
}

IDWriteFactory* SharedDWriteFactory() {
    ScopedLock lock(factoryLock);
    if (dwriteFactory == nullptr) {
        HRESULT result = DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                             reinterpret_cast<IUnknown**>(&dwriteFactory));
        if (FAILED(result))
            dwriteFactoryFailure.Report(L"DWriteCreateFactory", result);
    }
    return dwriteFactory;
}

IWICImagingFactory* SharedImagingFactory() {
    ScopedLock lock(factoryLock);
    if (imagingFactory == nullptr) {
        HRESULT result = CreateImagingFactory(&imagingFactory);
        if (FAILED(result)) {
            imagingFactory = nullptr;
            imagingFactoryFailure.Report(L"Creating the WIC imaging factory", result);
        }
    }
    return imagingFactory;
}

ComPtr<ID3D10Device1> SharedD3DDevice() {
    ScopedLock lock(factoryLock);
    if (!d3dDevice) {
        D3D10CreateDevice1Function create = FindD3D10CreateDevice1();
        // A missing entry point becomes an HRESULT (error 127 gives 0x8007007F) and takes the same
        // failure path as a failed creation. Direct2D can draw to surfaces of a Direct3D device
        // only if that has BGRA support.
        HRESULT result = create == nullptr
                             ? HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)
                             : create(nullptr, D3D10_DRIVER_TYPE_HARDWARE, nullptr, D3D10_CREATE_DEVICE_BGRA_SUPPORT,
                                      D3D10_FEATURE_LEVEL_10_0, D3D10_1_SDK_VERSION, d3dDevice.GetAddressOf());
        if (FAILED(result)) {
            d3dDevice.Reset();
            d3dDeviceFailure.Report(L"D3D10CreateDevice1", result);
        }
    }
    // The copy adds its reference while the lock is still held, so a DropSharedD3DDevice on
    // another thread cannot free the device before the caller owns it.
    return d3dDevice;
}

CriticalSection& SharedDrawLock() {
    // Never destroyed: a window may still draw while static destructors run at exit.
    static CriticalSection& lock = *new CriticalSection;
    return lock;
}

namespace {
// Goes from false to true once and is not reset. It stops nothing by itself: drawing code has to
// ask DrawingEnded.
std::atomic<bool> drawingEnded{false};
}  // namespace

void EndDrawingForGood() {
    drawingEnded.store(true);
}

bool DrawingEnded() {
    return drawingEnded.load();
}

void DropSharedD3DDevice(ID3D10Device1* lost) {
    ScopedLock lock(factoryLock);
    // Several users may report the same lost device. The first report drops it; once a new device
    // has been made, a late report of the old pointer no longer matches and leaves the new one
    // alone. The pointer is only compared, not dereferenced.
    if (d3dDevice.Get() == lost)
        d3dDevice.Reset();
}
