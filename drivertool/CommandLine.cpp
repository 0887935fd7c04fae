/*
 * Splits the command line by taking tokens off the front of a string view, so each step sees only
 * what the one before left over. The option is matched first and the text after it is kept
 * unsplit, because a quoted folder has to be cut out before the INF names can be separated at
 * blanks.
 */
#include "drivertool/CommandLine.h"

#include <cwchar>

namespace {

constexpr wchar_t kBlank = L' ';

std::wstring_view SkipBlanks(std::wstring_view text) {
    size_t start = text.find_first_not_of(kBlank);
    return start == std::wstring_view::npos ? std::wstring_view{} : text.substr(start);
}

// Takes the next blank-separated token off the front of rest; empty when there is none.
std::wstring_view NextToken(std::wstring_view& rest) {
    rest = SkipBlanks(rest);
    size_t end = rest.find(kBlank);
    std::wstring_view token = rest.substr(0, end);
    // Drops only the blank that ended the token; further ones wait for the next call to skip them.
    rest = end == std::wstring_view::npos ? std::wstring_view{} : rest.substr(end + 1);
    return token;
}

DriverAction ActionOf(std::wstring_view token) {
    struct Option {
        const wchar_t* text;
        DriverAction action;
    };
    static constexpr Option kOptions[] = {
        {L"/reenum", DriverAction::Reenumerate},
        {L"/remove", DriverAction::Remove},
        {L"/install", DriverAction::Install},
    };
    // _wcsicmp needs a terminated string, which a view into the line does not guarantee.
    std::wstring option(token);
    for (const Option& known : kOptions) {
        if (_wcsicmp(option.c_str(), known.text) == 0)
            return known.action;
    }
    return DriverAction::None;
}

}  // namespace

DriverCommand ParseCommandLine(std::wstring_view line) {
    std::wstring_view rest = line;
    std::wstring_view token = NextToken(rest);
    DriverCommand command;
    command.action = ActionOf(token);
    command.arguments = rest;
    return command;
}

InstallArguments ParseInstallArguments(std::wstring_view text) {
    InstallArguments result;
    std::wstring_view rest = SkipBlanks(text);
    if (!rest.empty() && rest.front() == L'"') {
        size_t close = rest.find(L'"', 1);
        if (close == std::wstring_view::npos) {
            result.folder = rest.substr(1);
            return result;
        }
        // For "C:\a b" x.inf the closing quote is at 7, so the six characters from 1 are the
        // folder.
        result.folder = rest.substr(1, close - 1);
        rest = rest.substr(close + 1);
        if (!rest.empty() && rest.front() == kBlank)
            rest.remove_prefix(1);
    } else {
        result.folder = NextToken(rest);
    }
    for (std::wstring_view name = NextToken(rest); !name.empty(); name = NextToken(rest))
        result.infNames.emplace_back(name);
    return result;
}
