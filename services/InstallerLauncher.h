// Starting the update installer that the program downloaded. The file arrived over plain HTTP, so
// it is handed to the Windows installer only when its Authenticode signature is valid and chains to
// a trusted root; msiexec is started by its full path in the system folder, so no "msiexec.exe" in
// the current folder can stand in for it. The program does not wait for the installer.
#pragma once

#include <windows.h>

#include "core/StringW.h"

struct InstallerCommand {
    StringW application;  // empty when the system folder cannot be read
    StringW commandLine;
};

// "<system folder>\msiexec.exe", with the command line "<that path, quoted>" /i "<installer>".
InstallerCommand MsiexecCommand(const StringW& installerPath);
// WinVerifyTrust's answer for the file, without any user interface and with revocation checked for
// the whole chain: ERROR_SUCCESS when the signature is trusted.
LONG VerifyFileSignature(const StringW& path);

class InstallerLauncher {
public:
    virtual ~InstallerLauncher() = default;

    // Checks the installer's signature and, when it is trusted, starts msiexec on it. A refusal or a
    // failed start is logged. True when msiexec was started.
    bool Launch(const StringW& installerPath);

protected:
    // The two calls that reach the system; tests replace them to see what would be run.
    virtual LONG VerifySignature(const StringW& path) { return VerifyFileSignature(path); }
    // Starts the process without waiting for it; false (with the error logged) when it cannot.
    virtual bool StartProcess(const InstallerCommand& command);
};
