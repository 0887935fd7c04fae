// A newer version offered by an update server of the test's own, and an updater that asks it,
// handed over to the windows that follow the program's updater.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "core/StringA.h"
#include "services/ProgramUpdate.h"
#include "services/UpdateVersionFile.h"
#include "standins/webserver/WebServer.h"
#include "windows/FollowedUpdate.h"

class OfferedUpdate {
public:
    static constexpr char kVersion[] = "1.9.5.0";
    static constexpr char kDescription[] = "Newer";

    // False when the server cannot start; the updater is handed over either way, not started.
    bool Prepare() {
        if (!server_.Start())
            return false;
        const std::string installer = std::string("TessivoSetup-") + kVersion + ".msi";
        server_.AddFile(StringA(StringW(kVersionFilePath)).CStr(), std::string("Version: ") + kVersion +
                                                                       "\r\nFile: " + installer +
                                                                       "\r\nDescription: " + kDescription + "\r\n");
        server_.AddFile(std::string(StringA(StringW(kInstallerFolderPath)).CStr()) + installer,
                        std::string(20000, 'x'));
        ProgramUpdate::Options options;
        options.host = L"127.0.0.1";
        options.port = server_.Port();
        options.idleWaitMs = 20;
        update_ = std::make_unique<ProgramUpdate>(options);
        handedOverUpdate = update_.get();
        return true;
    }
    ~OfferedUpdate() {
        handedOverUpdate = nullptr;
        if (!update_)
            return;
        const std::filesystem::path installer(update_->GetInstallerPath().CStr());
        update_.reset();
        std::error_code ignored;
        std::filesystem::remove(installer, ignored);
    }

    ProgramUpdate& Update() { return *update_; }

private:
    WebServer server_;
    std::unique_ptr<ProgramUpdate> update_;
};
