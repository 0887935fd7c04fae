#include "support/Grid2StandinProcess.h"

#include <sstream>

namespace {

constexpr DWORD kStartWaitMs = 20000;
constexpr DWORD kPollMs = 20;
constexpr UINT kCommandWaitMs = 5000;

}  // namespace

Grid2StandinProcess::Grid2StandinProcess(std::filesystem::path documents, const RECT& rect)
    : documents_(std::move(documents)), rect_(rect), folder_(L"grid2-standin") {}

Grid2StandinProcess::~Grid2StandinProcess() {
    // Kill waits up to five seconds for the end, so the process has normally gone before folder_
    // is destroyed.
    process_.Kill();
}

bool Grid2StandinProcess::Start(const std::wstring& script) {
    const std::filesystem::path record = folder_.Path() / L"record.txt";
    // The last two numbers are a size, not a corner: a rect of 100, 50, 500, 350 is passed as 100
    // 50 400 300.
    const std::wstring arguments = L"\"" + documents_.wstring() + L"\" \"" + record.wstring() + L"\" " +
                                   std::to_wstring(rect_.left) + L" " + std::to_wstring(rect_.top) + L" " +
                                   std::to_wstring(rect_.right - rect_.left) + L" " +
                                   std::to_wstring(rect_.bottom - rect_.top) + L" \"" + script + L"\"";
    if (!process_.Start(L"TheGrid2Standin.exe", arguments))
        return false;
    const ULONGLONG deadline = GetTickCount64() + kStartWaitMs;
    // Looks at the record at least once, then gives up early if the process has ended.
    do {
        std::istringstream lines(ReadFileBytes(record));
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            unsigned long long tick = 0, handle = 0;
            std::string event;
            // The handle is in decimal: "1234 ready 65792" gives window 65792.
            if (fields >> tick >> event >> handle && event == "ready") {
                window_ = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
                return true;
            }
        }
        Sleep(kPollMs);
    } while (GetTickCount64() < deadline && process_.Wait(0) == -1);
    return false;
}

bool Grid2StandinProcess::Command(const std::wstring& script) {
    COPYDATASTRUCT data{};
    // In bytes and without a terminating null: five characters make 10.
    data.cbData = static_cast<DWORD>(script.size() * sizeof(wchar_t));
    data.lpData = const_cast<wchar_t*>(script.data());
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(window_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                               kCommandWaitMs, &answer) != 0 &&
           answer == 1;
}

std::vector<Grid2StandinProcess::Click> Grid2StandinProcess::Clicks() const {
    std::vector<Click> clicks;
    std::istringstream lines(ReadFileBytes(folder_.Path() / L"record.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        Click click;
        std::string event;
        long x = 0, y = 0;
        if (!(fields >> click.tick >> event))
            continue;
        if (event == "click" && fields >> click.grid >> click.column >> click.row >> x >> y) {
            click.at = {x, y};
            clicks.push_back(click);
        } else if (event == "miss" && fields >> x >> y) {
            // A miss keeps the empty grid name and column and row 0.
            click.at = {x, y};
            clicks.push_back(click);
        }
    }
    return clicks;
}

bool Grid2StandinProcess::WaitForClicks(size_t count, DWORD timeoutMs) const {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    // Misses count too, as do clicks from before the call.
    while (Clicks().size() < count) {
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(kPollMs);
    }
    return true;
}
