// The stand-in Grid 2 (Grid2Standin.h): its window, its files and its command language.
#include <windows.h>
#include <windowsx.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/UniqueHandle.h"
#include "standins/grid2/Grid2Standin.h"

namespace {

struct Cell {
    int x = 1;  // column, from 1
    int y = 1;  // row, from 1
    int spanX = 1;
    int spanY = 1;
};

struct Grid {
    int cols = 0;
    int rows = 0;
    std::vector<Cell> cells;
};

struct Standin {
    std::filesystem::path documents;
    UniqueFile record;
    HWND window = nullptr;
    std::wstring user = L"Standin";
    std::map<std::wstring, std::wstring> startGrids;  // by user
    std::map<std::wstring, Grid> grids;               // by user and grid: "<user>\<grid>"
    std::wstring shown;                               // the grid on the screen
    bool titleBar = false;
    int pressedCell = -1;
};

Standin standin;

std::string Narrow(const std::wstring& text, UINT codePage) {
    if (text.empty())
        return {};
    const int count =
        WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(count > 0 ? count : 0), '\0');
    if (count > 0)
        WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), narrow.data(), count, nullptr,
                            nullptr);
    return narrow;
}

// Unbuffered, so a test reading the file sees each line as soon as it happened.
void Record(const std::string& event) {
    const std::string line = std::to_string(GetTickCount64()) + " " + event + "\n";
    DWORD written = 0;
    WriteFile(standin.record.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

std::filesystem::path SoftwareFolder() {
    return standin.documents / L"Sensory Software";
}

std::filesystem::path LogPath() {
    return SoftwareFolder() / L"Diagnostic Logs" / L"Grid2.log";
}

std::filesystem::path UserFolder(const std::wstring& user) {
    return SoftwareFolder() / L"The Grid 2" / L"Users" / user;
}

bool WriteText(const std::filesystem::path& path, const std::string& text, bool append) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream file(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    file << text;
    return static_cast<bool>(file);
}

// A log line as The Grid 2 writes it: a time stamp, a level, the message; ANSI, CR LF.
bool Log(const std::wstring& message) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%llu Info: ", static_cast<unsigned long long>(GetTickCount64()));
    return WriteText(LogPath(), stamp + Narrow(message, CP_ACP) + "\r\n", true);
}

std::string Escape(const std::wstring& text) {
    std::string escaped;
    for (char c : Narrow(text, CP_UTF8)) {
        switch (c) {
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '&': escaped += "&amp;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

bool WriteSettings() {
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<user>\r\n  <start>\r\n    <startgrid>"
        << Escape(standin.startGrids[standin.user]) << "</startgrid>\r\n  </start>\r\n  <appearance>\r\n"
        << "    <showtitlebar>" << (standin.titleBar ? 1 : 0) << "</showtitlebar>\r\n"
        << "    <titlebarfontsize>14</titlebarfontsize>\r\n    <titlebarfontname>Tahoma</titlebarfontname>\r\n"
        << "  </appearance>\r\n</user>\r\n";
    return WriteText(UserFolder(standin.user) / L"Settings0" / L"settings.xml", xml.str(), false);
}

bool WriteGrid(const std::wstring& name, const Grid& grid) {
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<sensorygrid>\r\n  <grid>\r\n"
        << "    <rows>" << grid.rows << "</rows>\r\n    <cols>" << grid.cols << "</cols>\r\n    <cells>\r\n";
    for (const Cell& cell : grid.cells) {
        xml << "      <cell x=\"" << cell.x << "\" y=\"" << cell.y << "\">\r\n        <caption>" << cell.x << ","
            << cell.y << "</caption>\r\n";
        if (cell.spanX > 1)
            xml << "        <magnifyx>" << cell.spanX << "</magnifyx>\r\n";
        if (cell.spanY > 1)
            xml << "        <magnifyy>" << cell.spanY << "</magnifyy>\r\n";
        xml << "        <commands>\r\n          <command ID=\"type\" />\r\n        </commands>\r\n      </cell>\r\n";
    }
    xml << "    </cells>\r\n  </grid>\r\n</sensorygrid>\r\n";
    return WriteText(UserFolder(standin.user) / L"Grids" / name / L"grid.xml", xml.str(), false);
}

const Grid* ShownGrid() {
    auto found = standin.grids.find(standin.user + L"\\" + standin.shown);
    return found == standin.grids.end() ? nullptr : &found->second;
}

// The grid area in client coordinates.
RECT GridArea() {
    RECT client{};
    GetClientRect(standin.window, &client);
    if (standin.titleBar)
        client.top += kGrid2StandinTitleBarRows;
    return client;
}

// Inclusive rectangles in client coordinates, in the grid's cell order.
std::vector<RECT> CellRects(const Grid& grid) {
    std::vector<RECT> rects;
    const RECT area = GridArea();
    const long long w = area.right - area.left - 1 - 7;
    const long long h = area.bottom - area.top - 1 - 7;
    if (grid.cols <= 0 || grid.rows <= 0)
        return rects;
    for (const Cell& cell : grid.cells) {
        const long long c = cell.x - 1, r = cell.y - 1;
        RECT rect;
        rect.left = static_cast<LONG>(area.left + w * c / grid.cols + 12);
        rect.top = static_cast<LONG>(area.top + h * r / grid.rows + 12);
        rect.right = static_cast<LONG>(area.left + w * (c + cell.spanX) / grid.cols - 4);
        rect.bottom = static_cast<LONG>(area.top + h * (r + cell.spanY) / grid.rows - 4);
        rects.push_back(rect);
    }
    return rects;
}

int CellIndexAt(POINT client) {
    const Grid* grid = ShownGrid();
    if (!grid)
        return -1;
    const std::vector<RECT> rects = CellRects(*grid);
    for (size_t i = 0; i < rects.size(); ++i) {
        const RECT& r = rects[i];
        if (client.x >= r.left && client.x <= r.right && client.y >= r.top && client.y <= r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

void Show(const std::wstring& grid) {
    standin.shown = grid;
    InvalidateRect(standin.window, nullptr, TRUE);
}

std::optional<int> Number(const std::wstring& text) {
    wchar_t* end = nullptr;
    const long value = std::wcstol(text.c_str(), &end, 10);
    if (text.empty() || !end || *end != L'\0')
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<Cell> ParseCell(const std::wstring& text) {
    std::vector<int> parts;
    std::wistringstream fields(text);
    std::wstring part;
    while (std::getline(fields, part, L',')) {
        const std::optional<int> number = Number(part);
        if (!number)
            return std::nullopt;
        parts.push_back(*number);
    }
    if (parts.size() != 2 && parts.size() != 4)
        return std::nullopt;
    Cell cell{parts[0], parts[1]};
    if (parts.size() == 4) {
        cell.spanX = parts[2];
        cell.spanY = parts[3];
    }
    return cell;
}

bool RunCommand(const std::wstring& command) {
    std::wistringstream words(command);
    std::wstring name;
    if (!(words >> name))
        return true;  // an empty command
    std::wstring rest;
    std::getline(words, rest);
    if (!rest.empty() && rest[0] == L' ')
        rest.erase(0, 1);
    std::wistringstream args(rest);

    if (name == L"user") {
        std::wstring user, start;
        if (!(args >> user))
            return false;
        args >> start;
        standin.user = user;
        standin.startGrids[user] = start;
        SetWindowTextW(standin.window, (L"The Grid 2 - " + user).c_str());
        return WriteSettings() && Log(L"Applying user settings for: " + user);
    }
    if (name == L"grid") {
        std::wstring grid, cols, rows, cellText;
        if (!(args >> grid >> cols >> rows))
            return false;
        Grid layout;
        const std::optional<int> c = Number(cols), r = Number(rows);
        if (!c || !r)
            return false;
        layout.cols = *c;
        layout.rows = *r;
        while (args >> cellText) {
            const std::optional<Cell> cell = ParseCell(cellText);
            if (!cell)
                return false;
            layout.cells.push_back(*cell);
        }
        if (layout.cells.empty()) {
            for (int y = 1; y <= layout.rows; ++y)
                for (int x = 1; x <= layout.cols; ++x)
                    layout.cells.push_back({x, y});
        }
        standin.grids[standin.user + L"\\" + grid] = layout;
        if (!WriteGrid(grid, layout))
            return false;
        Show(grid);
        return Log(L"ExecuteSingleCommand id: jump.to parameter 1: '" + grid + L"'");
    }
    if (name == L"home") {
        Show(standin.startGrids[standin.user]);
        return Log(L"ExecuteSingleCommand id: jump.home");
    }
    if (name == L"title-bar") {
        std::wstring state;
        args >> state;
        if (state != L"on" && state != L"off")
            return false;
        standin.titleBar = state == L"on";
        InvalidateRect(standin.window, nullptr, TRUE);
        return WriteSettings();
    }
    if (name == L"log")
        return Log(rest);
    if (name == L"new-log")
        return WriteText(LogPath(), "", false);
    return false;
}

bool RunScript(const std::wstring& script) {
    size_t start = 0;
    while (start <= script.size()) {
        const size_t end = script.find_first_of(L";\n", start);
        std::wstring command = script.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!command.empty() && command.back() == L'\r')
            command.pop_back();
        if (!RunCommand(command))
            return false;
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return true;
}

void Paint(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    HBRUSH background = CreateSolidBrush(RGB(48, 64, 96));
    FillRect(dc, &client, background);
    DeleteObject(background);
    if (standin.titleBar) {
        // Light, with a dark frame line near its top and a dark line along its bottom, as The
        // Grid 2 draws its title bar.
        RECT bar{client.left, client.top, client.right, client.top + kGrid2StandinTitleBarRows};
        HBRUSH light = CreateSolidBrush(RGB(220, 220, 220));
        FillRect(dc, &bar, light);
        DeleteObject(light);
        HBRUSH dark = CreateSolidBrush(RGB(0, 0, 0));
        RECT frame{client.left, client.top + 4, client.right, client.top + 5};
        FillRect(dc, &frame, dark);
        RECT bottom{client.left, client.top + kGrid2StandinTitleBarRows, client.right,
                    client.top + kGrid2StandinTitleBarRows + 1};
        FillRect(dc, &bottom, dark);
        DeleteObject(dark);
    }
    if (const Grid* grid = ShownGrid()) {
        HBRUSH face = CreateSolidBrush(RGB(240, 240, 240));
        for (RECT r : CellRects(*grid)) {
            r.right += 1;  // inclusive edges
            r.bottom += 1;
            FillRect(dc, &r, face);
        }
        DeleteObject(face);
    }
    EndPaint(window, &paint);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: Paint(window); return 0;
    case WM_LBUTTONDOWN: standin.pressedCell = CellIndexAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_LBUTTONUP: {
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const int cell = CellIndexAt(at);
        POINT screen = at;
        ClientToScreen(window, &screen);
        const Grid* grid = ShownGrid();
        if (grid && cell >= 0 && cell == standin.pressedCell) {
            const Cell& c = grid->cells[static_cast<size_t>(cell)];
            Record("click " + Narrow(standin.shown, CP_UTF8) + " " + std::to_string(c.x) + " " + std::to_string(c.y) +
                   " " + std::to_string(screen.x) + " " + std::to_string(screen.y));
        } else {
            Record("miss " + std::to_string(screen.x) + " " + std::to_string(screen.y));
        }
        standin.pressedCell = -1;
        return 0;
    }
    case WM_COPYDATA: {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!data || !data->lpData)
            return 0;
        const std::wstring script(static_cast<const wchar_t*>(data->lpData), data->cbData / sizeof(wchar_t));
        return RunScript(script) ? 1 : 0;
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

// Exit codes: 2 usage, 3 no record file, 4 no window, 5 the script was refused.
int wmain(int argc, wchar_t** argv) {
    if (argc != 7 && argc != 8)
        return 2;
    standin.documents = argv[1];
    const int left = _wtoi(argv[3]);
    const int top = _wtoi(argv[4]);
    const int width = _wtoi(argv[5]);
    const int height = _wtoi(argv[6]);
    if (width <= 0 || height <= 0)
        return 2;
    standin.record.Reset(CreateFileW(argv[2], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!standin.record)
        return 3;

    WNDCLASSEXW windowClass{sizeof windowClass};
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kGrid2StandinClass;
    if (!RegisterClassExW(&windowClass))
        return 4;
    standin.window = CreateWindowExW(0, kGrid2StandinClass, L"The Grid 2", WS_POPUP, left, top, width, height, nullptr,
                                     nullptr, windowClass.hInstance, nullptr);
    if (!standin.window)
        return 4;
    if (argc == 8 && !RunScript(argv[7]))
        return 5;
    ShowWindow(standin.window, SW_SHOWNORMAL);
    UpdateWindow(standin.window);
    Record("ready " + std::to_string(reinterpret_cast<uintptr_t>(standin.window)));

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
