// A registry key of its own under HKEY_CURRENT_USER for one test, removed before and after.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TestRegistryKey {
public:
    explicit TestRegistryKey(const std::wstring& name);
    ~TestRegistryKey();
    TestRegistryKey(const TestRegistryKey&) = delete;
    TestRegistryKey& operator=(const TestRegistryKey&) = delete;

    const std::wstring& Path() const { return path_; }
    std::wstring Sub(const std::wstring& relative) const { return path_ + L"\\" + relative; }

    static void SetDword(const std::wstring& key, const wchar_t* name, uint32_t value);
    static void SetText(const std::wstring& key, const wchar_t* name, const std::wstring& value);
    static std::optional<uint32_t> GetDword(const std::wstring& key, const wchar_t* name);
    static std::optional<std::wstring> GetText(const std::wstring& key, const wchar_t* name);
    static bool KeyExists(const std::wstring& key);
    static bool ValueExists(const std::wstring& key, const wchar_t* name);
    // Every value under key and its subkeys: "subkey\\name" -> type and data, for comparing a
    // tree before and after; empty when the key does not exist.
    static std::map<std::wstring, std::string> Snapshot(const std::wstring& key);

private:
    std::wstring path_;
};

// While it lives, a key under HKEY_CURRENT_USER grants only reading: opening it for writing fails
// with ERROR_ACCESS_DENIED. Its former access returns at the end.
class ReadOnlyRegistryKey {
public:
    explicit ReadOnlyRegistryKey(const std::wstring& key);
    ~ReadOnlyRegistryKey();
    ReadOnlyRegistryKey(const ReadOnlyRegistryKey&) = delete;
    ReadOnlyRegistryKey& operator=(const ReadOnlyRegistryKey&) = delete;

    bool Applied() const { return applied_; }

private:
    std::wstring key_;
    std::vector<BYTE> formerSecurity_;
    bool applied_ = false;
};
