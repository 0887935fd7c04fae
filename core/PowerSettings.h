// Switching the processor's deep idle states off in the active power scheme while the tracker
// delivers data. The power functions are taken from "PowrProf.dll" at run time, so a system
// without them (or without some of them) only reports that the operations are unsupported.
#pragma once

#include <windows.h>

// The power functions that the program uses, by pointer: the system's, or a test's fakes.
struct PowerFunctions {
    using WriteValueIndex = DWORD(WINAPI*)(HKEY root, const GUID* scheme, const GUID* subgroup, const GUID* setting,
                                           DWORD value);
    using ReadValueIndex = DWORD(WINAPI*)(HKEY root, const GUID* scheme, const GUID* subgroup, const GUID* setting,
                                          DWORD* value);
    using SetActiveScheme = DWORD(WINAPI*)(HKEY root, const GUID* scheme);
    // The scheme is allocated with LocalAlloc; the caller frees it with LocalFree.
    using GetActiveScheme = DWORD(WINAPI*)(HKEY root, GUID** scheme);

    WriteValueIndex writeAcValueIndex = nullptr;
    WriteValueIndex writeDcValueIndex = nullptr;
    ReadValueIndex readAcValueIndex = nullptr;
    ReadValueIndex readDcValueIndex = nullptr;
    SetActiveScheme setActiveScheme = nullptr;
    GetActiveScheme getActiveScheme = nullptr;
};

// The processor settings subgroup and, in it, the setting whose value 1 disables the idle states.
constexpr GUID kProcessorSettingsSubgroup = {
    0x54533251, 0x82BE, 0x4824, {0x96, 0xC1, 0x47, 0xB6, 0x0B, 0x74, 0x0D, 0x00}};
constexpr GUID kProcessorIdleDisable = {0x5D76A2CA, 0xE8C0, 0x402F, {0xA1, 0x33, 0x21, 0x58, 0x49, 0x2D, 0x58, 0xAD}};

// Loads "PowrProf.dll" from the system folder once (never freed) and binds the six functions.
// True only when all six exist.
bool LoadPowerApi();

// Writes the mains and battery values of the idle-disable setting into the active scheme and
// applies it. False when anything failed; the scheme is then left as it was.
bool SetProcessorIdleDisabled(bool disabled);
// True when both the mains and the battery value disable the idle states.
bool IsProcessorIdleDisabled();

// The same over a given function table.
bool SetProcessorIdleDisabled(const PowerFunctions& power, bool disabled);
bool IsProcessorIdleDisabled(const PowerFunctions& power);
