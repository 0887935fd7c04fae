// Starting the update installer that the program downloaded. The file arrived over plain HTTP, so
// it is handed to the Windows installer only when its Authenticode signature is valid, chains to a
// trusted root and was made with the same certificate as the running program's own executable: a
// file that any other publisher signed, however trusted, is not run, and a program that is not
// signed itself (a developer's build) runs no downloaded installer at all. msiexec is started by
// its full path in the system folder, so no "msiexec.exe" in the current folder can stand in for
// it. The program does not wait for the installer.
#pragma once

#include <windows.h>

#include <wincrypt.h>

#include <memory>

#include "core/StringW.h"

struct InstallerCommand {
    StringW application;  // empty when the system folder cannot be read
    StringW commandLine;
};

// "<system folder>\msiexec.exe", with the command line "<that path, quoted>" /i "<installer>".
InstallerCommand MsiexecCommand(const StringW& installerPath);

struct CertificateFree {
    void operator()(const CERT_CONTEXT* certificate) const { CertFreeCertificateContext(certificate); }
};
using UniqueCertificate = std::unique_ptr<const CERT_CONTEXT, CertificateFree>;

// WinVerifyTrust's answer for a file (no user interface, revocation checked for the whole chain)
// and, when it trusts the signature, the certificate that made it.
struct SignatureCheck {
    LONG trust = TRUST_E_NOSIGNATURE;  // ERROR_SUCCESS when trusted
    UniqueCertificate signer;          // set exactly when trusted
};
SignatureCheck CheckFileSignature(const StringW& path);

// One certificate (the same issuer and serial number), not merely one publisher's name.
bool SameCertificate(const CERT_CONTEXT& first, const CERT_CONTEXT& second);

class InstallerLauncher {
public:
    enum class Outcome {
        kStarted,
        kProgramNotSigned,    // this program's own signature is missing or not trusted
        kInstallerNotSigned,  // the installer's signature is missing or not trusted
        kOtherSigner,         // trusted, but not signed with this program's certificate
        kStartFailed,
    };

    virtual ~InstallerLauncher() = default;

    // Checks both signatures and, when the installer was signed like this program, starts msiexec
    // on it. Every refusal and a failed start are logged.
    Outcome Launch(const StringW& installerPath);

protected:
    // Where the launcher meets the system; tests present certificates of their own here, and see
    // what would be started.
    virtual SignatureCheck CheckSignature(const StringW& path) { return CheckFileSignature(path); }
    virtual StringW OwnProgramPath();
    // Starts the process without waiting for it; false (with the error logged) when it cannot.
    virtual bool StartProcess(const InstallerCommand& command);
};
