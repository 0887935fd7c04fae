/*
 * Gives a test a scratch key under HKEY_CURRENT_USER, static helpers to write, read and compare
 * values, and a guard that makes a key read-only for a while. The helpers take a full path below
 * HKEY_CURRENT_USER, so they work on keys outside the scratch key too. Snapshot walks a tree
 * through the recursive AddValues. ReadOnlyRegistryKey needs its key to exist already, since it
 * opens the key without creating it.
 */
#include "support/TestRegistry.h"

#include <sddl.h>

#include <algorithm>
#include <vector>

TestRegistryKey::TestRegistryKey(const std::wstring& name)
    : path_(L"Software\\TessivoTests\\" + name + L"_" + std::to_wstring(GetCurrentProcessId())) {
    // Clears what an earlier process with the same id may have left. The key itself comes into
    // being with the first value written. Two objects with one name in one process share a path,
    // so the second would delete the first one's values.
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
}

TestRegistryKey::~TestRegistryKey() {
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
}

void TestRegistryKey::SetDword(const std::wstring& key, const wchar_t* name, uint32_t value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_DWORD, &value, sizeof(value));
}

void TestRegistryKey::SetText(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    // The size is in bytes and includes the terminating zero: "ab" is stored as 6 bytes.
    RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

std::optional<uint32_t> TestRegistryKey::GetDword(const std::wstring& key, const wchar_t* name) {
    DWORD value = 0, size = sizeof(value);
    // The type filter makes a value of another type fail like a missing one.
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

std::optional<std::wstring> TestRegistryKey::GetText(const std::wstring& key, const wchar_t* name) {
    DWORD size = 0;
    // Without a buffer the call only reports the size needed, in bytes.
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1);
    // size is both input and output, so it must state the buffer's capacity before the second
    // call.
    size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer.data(), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(buffer.data());
}

bool TestRegistryKey::KeyExists(const std::wstring& key) {
    HKEY handle;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

bool TestRegistryKey::ValueExists(const std::wstring& key, const wchar_t* name) {
    return RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

namespace {

void AddValues(HKEY key, const std::wstring& prefix, std::map<std::wstring, std::string>& values) {
    DWORD subkeys = 0, maxSubkey = 0, count = 0, maxName = 0, maxData = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &maxSubkey, nullptr, &count, &maxName, &maxData,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return;
    // The reported name lengths leave out the terminating zero, but the enumeration needs room for
    // it. One buffer serves value names and subkey names, hence the larger of the two.
    std::vector<wchar_t> name(std::max(maxName, maxSubkey) + 2);
    std::vector<BYTE> data(maxData + 1);
    for (DWORD i = 0; i < count; ++i) {
        // Each call overwrites these with the actual lengths, so they are set back to full
        // capacity on every pass.
        DWORD nameLength = static_cast<DWORD>(name.size()), dataSize = static_cast<DWORD>(data.size()), type = 0;
        if (RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &dataSize) != ERROR_SUCCESS)
            continue;
        // The type is part of the text, so equal bytes under another type compare as different. A
        // REG_DWORD of 1 becomes "4:" and the bytes 01 00 00 00.
        values[prefix + std::wstring(name.data(), nameLength)] =
            std::to_string(type) + ":" + std::string(reinterpret_cast<const char*>(data.data()), dataSize);
    }
    for (DWORD i = 0; i < subkeys; ++i) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        if (RegEnumKeyExW(key, i, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            continue;
        const std::wstring subkeyName(name.data(), nameLength);
        HKEY subkey;
        if (RegOpenKeyExW(key, subkeyName.c_str(), 0, KEY_READ, &subkey) != ERROR_SUCCESS)
            continue;
        // The prefix grows with the depth: value v in subkey a\b is listed as a\b\v. A subkey
        // without values leaves no entry.
        AddValues(subkey, prefix + subkeyName + L"\\", values);
        RegCloseKey(subkey);
    }
}

}  // namespace

std::map<std::wstring, std::string> TestRegistryKey::Snapshot(const std::wstring& key) {
    std::map<std::wstring, std::string> values;
    HKEY handle;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return values;
    AddValues(handle, L"", values);
    RegCloseKey(handle);
    return values;
}

ReadOnlyRegistryKey::ReadOnlyRegistryKey(const std::wstring& key) : key_(key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, READ_CONTROL | WRITE_DAC, &handle) != ERROR_SUCCESS)
        return;
    DWORD size = 0;
    // This call is meant to fail for lack of a buffer; it yields the size for the real one.
    RegGetKeySecurity(handle, DACL_SECURITY_INFORMATION, nullptr, &size);
    formerSecurity_.resize(size);
    PSECURITY_DESCRIPTOR readOnly = nullptr;
    // The former DACL is saved before the new one is set, as the destructor restores from it. "P"
    // shuts out entries inherited from the parent key, which could otherwise still grant writing;
    // the single entry gives everyone read access.
    if (size > 0 &&
        RegGetKeySecurity(handle, DACL_SECURITY_INFORMATION, formerSecurity_.data(), &size) == ERROR_SUCCESS &&
        ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;KR;;;WD)", SDDL_REVISION_1, &readOnly, nullptr)) {
        applied_ = RegSetKeySecurity(handle, DACL_SECURITY_INFORMATION, readOnly) == ERROR_SUCCESS;
        LocalFree(readOnly);
    }
    RegCloseKey(handle);
}

ReadOnlyRegistryKey::~ReadOnlyRegistryKey() {
    if (!applied_)
        return;
    HKEY handle = nullptr;
    // The DACL now grants reading alone, but Windows implicitly lets a key's owner change its
    // DACL, so the owner can still open it this way.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, WRITE_DAC, &handle) != ERROR_SUCCESS)
        return;
    RegSetKeySecurity(handle, DACL_SECURITY_INFORMATION, formerSecurity_.data());
    RegCloseKey(handle);
}
