// TessivoWebServer.exe: the stand-in web server as a program, for running Tessivo by hand against
// it (point the "FeedbackServer" or "UpdateServer" value of the program's registry key at
// 127.0.0.1; the program talks to port 80).
//
//   TessivoWebServer.exe [--port N] [--files folder] [--uploads folder] [--chunked]
//
// Every file under --files is served at its relative path ("/fileadmin/download/..."), with its
// last-write time as Last-Modified; uploads are saved in --uploads as "<number>-<file name>".
// Each request is printed as it arrives. Ctrl+C ends the program.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/UniqueHandle.h"
#include "standins/webserver/WebServer.h"

namespace {

UniqueEvent gQuit;

BOOL WINAPI OnConsoleControl(DWORD) {
    SetEvent(gQuit.Get());
    return TRUE;
}

std::string HttpDate(const std::filesystem::path& file) {
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    SYSTEMTIME time;
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &attributes) ||
        !FileTimeToSystemTime(&attributes.ftLastWriteTime, &time))
        return {};
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    snprintf(text, sizeof text, "%s, %02u %s %04u %02u:%02u:%02u GMT", kDays[time.wDayOfWeek % 7], time.wDay,
             kMonths[(time.wMonth + 11) % 12], time.wYear, time.wHour, time.wMinute, time.wSecond);
    return text;
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

void ServeFolder(WebServer& server, const std::filesystem::path& folder, WebServer::Coding coding) {
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (!entry.is_regular_file())
            continue;
        const std::string path = "/" + std::filesystem::relative(entry.path(), folder).generic_string();
        server.AddFile(path, ReadAll(entry.path()), coding, HttpDate(entry.path()));
        printf("serving %s\n", path.c_str());
    }
}

// Where an upload is saved: the name the client gave, without any folder part.
std::filesystem::path UploadFile(const std::filesystem::path& folder, int number, const std::string& fileName) {
    std::string name = fileName.substr(fileName.find_last_of("/\\:") + 1);
    if (name.empty() || name == "." || name == "..")
        name = "upload";
    return folder / (std::to_string(number) + "-" + name);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    unsigned port = 80;
    std::filesystem::path files, uploads;
    WebServer::Coding coding = WebServer::Coding::kContentLength;
    for (int i = 1; i < argc; ++i) {
        const std::wstring option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == L"--port" && hasValue)
            port = wcstoul(argv[++i], nullptr, 10);
        else if (option == L"--files" && hasValue)
            files = argv[++i];
        else if (option == L"--uploads" && hasValue)
            uploads = argv[++i];
        else if (option == L"--chunked")
            coding = WebServer::Coding::kChunked;
        else {
            fwprintf(stderr, L"usage: %ls [--port N] [--files folder] [--uploads folder] [--chunked]\n", argv[0]);
            return 2;
        }
    }
    if (port > 65535) {
        fwprintf(stderr, L"no such port: %u\n", port);
        return 2;
    }

    WebServer server;
    if (!files.empty())
        ServeFolder(server, files, coding);
    int uploadCount = 0;
    if (!uploads.empty()) {
        server.SetUploadListener([&](const WebServer::Upload& upload) {
            std::ofstream(UploadFile(uploads, ++uploadCount, upload.fileName), std::ios::binary) << upload.data;
        });
    }
    if (!server.Start(static_cast<uint16_t>(port))) {
        fprintf(stderr, "cannot listen on 127.0.0.1:%u (error %d)\n", port, WSAGetLastError());
        return 1;
    }
    printf("listening on 127.0.0.1:%u\n", server.Port());
    fflush(stdout);

    gQuit.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    size_t printed = 0;
    while (WaitForSingleObject(gQuit.Get(), 250) == WAIT_TIMEOUT) {
        const std::vector<WebServer::Request> requests = server.Requests();
        for (; printed < requests.size(); ++printed) {
            const WebServer::Request& request = requests[printed];
            printf("%s %s (%zu body bytes)\n", request.method.c_str(), request.target.c_str(), request.body.size());
        }
        fflush(stdout);
    }
    server.Stop();
    return 0;
}
