// Move-only owners for every kind of operating-system handle, so no handle is closed by hand on
// each exit path and none is owned twice.
#pragma once

#include <windows.h>

#include <objbase.h>

#include <utility>

template <typename Handle, typename Traits>
class UniqueHandle {
public:
    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { Reset(); }

    Handle Get() const noexcept { return handle_; }
    bool IsValid() const noexcept { return handle_ != Traits::Invalid(); }
    explicit operator bool() const noexcept { return IsValid(); }

    // Gives up ownership without closing.
    Handle Release() noexcept { return std::exchange(handle_, Traits::Invalid()); }
    void Reset(Handle handle = Traits::Invalid()) noexcept {
        Handle old = std::exchange(handle_, handle);
        if (old != Traits::Invalid())
            Traits::Close(old);
    }
    // For functions that return a handle through a pointer; closes the current one first.
    Handle* Put() noexcept {
        Reset();
        return &handle_;
    }

private:
    Handle handle_ = Traits::Invalid();
};

struct KernelHandleTraits {
    static HANDLE Invalid() noexcept { return nullptr; }
    static void Close(HANDLE h) noexcept { CloseHandle(h); }
};
// File-like handles use INVALID_HANDLE_VALUE for "none".
struct FileHandleTraits {
    static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) noexcept { CloseHandle(h); }
};
struct RegKeyTraits {
    static HKEY Invalid() noexcept { return nullptr; }
    static void Close(HKEY h) noexcept { RegCloseKey(h); }
};
struct ModuleTraits {
    static HMODULE Invalid() noexcept { return nullptr; }
    static void Close(HMODULE h) noexcept { FreeLibrary(h); }
};
struct WindowTraits {
    static HWND Invalid() noexcept { return nullptr; }
    static void Close(HWND h) noexcept { DestroyWindow(h); }
};
struct FindHandleTraits {
    static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) noexcept { FindClose(h); }
};
struct GdiObjectTraits {
    static HGDIOBJ Invalid() noexcept { return nullptr; }
    static void Close(HGDIOBJ h) noexcept { DeleteObject(h); }
};

// Memory that a system call allocated and the caller frees (security descriptors, SIDs, strings).
template <typename Pointer>
struct LocalMemoryTraits {
    static Pointer Invalid() noexcept { return nullptr; }
    static void Close(Pointer p) noexcept { LocalFree(p); }
};
template <typename Pointer>
struct CoTaskMemoryTraits {
    static Pointer Invalid() noexcept { return nullptr; }
    static void Close(Pointer p) noexcept { CoTaskMemFree(p); }
};

using UniqueKernelHandle = UniqueHandle<HANDLE, KernelHandleTraits>;  // threads, processes, events, mutexes
using UniqueEvent = UniqueKernelHandle;
using UniqueFile = UniqueHandle<HANDLE, FileHandleTraits>;  // files, pipes, snapshots
using UniqueRegKey = UniqueHandle<HKEY, RegKeyTraits>;
using UniqueModule = UniqueHandle<HMODULE, ModuleTraits>;
using UniqueWindow = UniqueHandle<HWND, WindowTraits>;
using UniqueFindHandle = UniqueHandle<HANDLE, FindHandleTraits>;
using UniqueGdiObject = UniqueHandle<HGDIOBJ, GdiObjectTraits>;  // bitmaps, brushes, fonts
template <typename Pointer = void*>
using UniqueLocalMemory = UniqueHandle<Pointer, LocalMemoryTraits<Pointer>>;
template <typename Pointer = void*>
using UniqueCoTaskMemory = UniqueHandle<Pointer, CoTaskMemoryTraits<Pointer>>;

// Both handles CreateProcess returns; the thread handle is rarely wanted but must still be closed.
class UniqueProcessInformation {
public:
    UniqueProcessInformation() noexcept = default;
    UniqueProcessInformation(UniqueProcessInformation&& other) noexcept : info_(std::exchange(other.info_, {})) {}
    UniqueProcessInformation& operator=(UniqueProcessInformation&& other) noexcept {
        if (this != &other) {
            Reset();
            info_ = std::exchange(other.info_, {});
        }
        return *this;
    }
    UniqueProcessInformation(const UniqueProcessInformation&) = delete;
    UniqueProcessInformation& operator=(const UniqueProcessInformation&) = delete;
    ~UniqueProcessInformation() { Reset(); }

    HANDLE Process() const noexcept { return info_.hProcess; }
    HANDLE Thread() const noexcept { return info_.hThread; }
    DWORD ProcessId() const noexcept { return info_.dwProcessId; }
    DWORD ThreadId() const noexcept { return info_.dwThreadId; }
    explicit operator bool() const noexcept { return info_.hProcess != nullptr; }

    // Hands the process handle to an owner of its own; the thread handle is closed here.
    UniqueKernelHandle ReleaseProcess() noexcept {
        UniqueKernelHandle process(std::exchange(info_.hProcess, nullptr));
        Reset();
        return process;
    }
    void Reset() noexcept {
        if (info_.hThread)
            CloseHandle(info_.hThread);
        if (info_.hProcess)
            CloseHandle(info_.hProcess);
        info_ = {};
    }
    // For CreateProcess*; closes the handles held first.
    PROCESS_INFORMATION* Put() noexcept {
        Reset();
        return &info_;
    }

private:
    PROCESS_INFORMATION info_{};
};
