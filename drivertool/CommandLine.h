// The driver tool's command line: one option, then the option's own argument text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class DriverAction { None, Reenumerate, Remove, Install };

struct DriverCommand {
    DriverAction action = DriverAction::None;
    std::wstring arguments;  // the rest of the line after the option
};

// The line after the program name; the option is its first blank-separated token, in any case.
DriverCommand ParseCommandLine(std::wstring_view line);

struct InstallArguments {
    std::wstring folder;
    std::vector<std::wstring> infNames;
};

// "<folder> name.inf ..." or "\"<folder with blanks>\" name.inf ...". A quoted folder without its
// closing quote takes the rest of the text, leaving no INF names.
InstallArguments ParseInstallArguments(std::wstring_view text);
