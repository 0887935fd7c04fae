/*
 * Verifies the signatures of the running program and of an installer, compares the two signing
 * certificates and starts msiexec when they are the same. Launch takes these steps in that order
 * and returns at the first that fails, with its own outcome and a log line. CheckFileSignature
 * hands it a trust code for the log and an owned certificate, and a null certificate is what
 * Launch treats as a refusal. The certificates are released when Launch returns.
 */
#include "services/InstallerLauncher.h"

#include <softpub.h>
#include <wintrust.h>

#include <cwchar>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/ModuleFiles.h"
#include "core/UniqueHandle.h"

namespace {

std::wstring Hex(unsigned long value) {
    // "0x", eight digits and the terminator need 11 places, as unsigned long has 32 bits on
    // Windows. TRUST_E_NOSIGNATURE reads 0x800b0100.
    wchar_t text[16];
    swprintf(text, sizeof text / sizeof text[0], L"0x%08lx", value);
    return text;
}

std::wstring SubjectOf(const CERT_CONTEXT& certificate) {
    wchar_t name[256];
    // The returned length includes the terminator, so 1 means an empty name.
    if (CertGetNameStringW(&certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name,
                           static_cast<DWORD>(std::size(name))) <= 1)
        return L"(no name)";
    return name;
}

// The leaf of the first signer's chain that the verification built; null without one.
UniqueCertificate SignerCertificate(HANDLE stateData) {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(stateData);
    // Index 0 with FALSE asks for the first signer itself, not for a countersigner such as a
    // timestamp.
    CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    if (!signer || signer->csCertChain == 0 || !signer->pasCertChain || !signer->pasCertChain[0].pCert)
        return nullptr;
    // Taken out of the verification's state, which is closed before the certificate is used.
    return UniqueCertificate(CertDuplicateCertificateContext(signer->pasCertChain[0].pCert));
}

}  // namespace

InstallerCommand MsiexecCommand(const StringW& installerPath) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // Zero is a failure, and a value of MAX_PATH or more is the size a larger buffer would need.
    // Both give an empty command, which Launch recognises by its empty application.
    if (length == 0 || length >= MAX_PATH)
        return {};
    InstallerCommand command;
    command.application = StringW(folder) + L"\\msiexec.exe";
    // The quotes keep a path with spaces together as one argument. The program's own path comes
    // first, as a command line's first argument by convention.
    command.commandLine = StringW(L"\"%ls\" /i \"%ls\"", command.application.CStr(), installerPath.CStr());
    return command;
}

SignatureCheck CheckFileSignature(const StringW& path) {
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path.CStr();

    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    // Keeps the verification's state open after the call, so that SignerCertificate can still read
    // the chain from it.
    data.dwStateAction = WTD_STATEACTION_VERIFY;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // As the window, this value says that no interactive user is present, in line with
    // WTD_UI_NONE.
    const HWND noUser = static_cast<HWND>(INVALID_HANDLE_VALUE);
    SignatureCheck check;
    check.trust = WinVerifyTrust(noUser, &action, &data);
    if (check.trust == ERROR_SUCCESS) {
        check.signer = SignerCertificate(data.hWVTStateData);
        // Trust without a certificate is turned into a failure, so callers can test signer alone.
        if (!check.signer)
            check.trust = TRUST_E_NO_SIGNER_CERT;
    }
    // The verification keeps state until it is closed, whatever its answer.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    // The result is ignored, because the answer is already in check. The certificate had to be
    // duplicated before this call frees the chain.
    WinVerifyTrust(noUser, &action, &data);
    return check;
}

bool SameCertificate(const CERT_CONTEXT& first, const CERT_CONTEXT& second) {
    // A renewed certificate has another serial number, so it does not match the old one even under
    // the same publisher name.
    return CertCompareCertificate(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, first.pCertInfo, second.pCertInfo) != FALSE;
}

StringW InstallerLauncher::OwnProgramPath() {
    return StringW(ProgramPath().c_str());
}

InstallerLauncher::Outcome InstallerLauncher::Launch(const StringW& installerPath) {
    const std::wstring refused = L"Update installer " + std::wstring(installerPath.CStr()) + L" is not started: ";
    const StringW programPath = OwnProgramPath();
    const SignatureCheck own = CheckSignature(programPath);
    // The program comes first: without its certificate there is nothing to compare with, and the
    // installer is not even examined.
    if (!own.signer) {
        LogLine(logger::Warning, refused + L"this program is not signed (" +
                                     Hex(static_cast<unsigned long>(own.trust)) + L" for " + programPath.CStr() +
                                     L"), so no installer can be shown to come from its publisher.");
        return Outcome::kProgramNotSigned;
    }
    const SignatureCheck installer = CheckSignature(installerPath);
    if (!installer.signer) {
        LogLine(logger::Warning,
                refused + L"its signature is not trusted (" + Hex(static_cast<unsigned long>(installer.trust)) + L").");
        return Outcome::kInstallerNotSigned;
    }
    // Both certificates are present here, so they can be dereferenced.
    if (!SameCertificate(*own.signer, *installer.signer)) {
        LogLine(logger::Warning, refused + L"it is signed by \"" + SubjectOf(*installer.signer) +
                                     L"\", not with this program's certificate (\"" + SubjectOf(*own.signer) + L"\").");
        return Outcome::kOtherSigner;
    }
    const InstallerCommand command = MsiexecCommand(installerPath);
    if (command.application.length == 0) {
        LogLine(logger::Warning, refused + L"the system folder cannot be read.");
        return Outcome::kStartFailed;
    }
    return StartProcess(command) ? Outcome::kStarted : Outcome::kStartFailed;
}

bool InstallerLauncher::StartProcess(const InstallerCommand& command) {
    // CreateProcessW may write into the command line.
    std::vector<wchar_t> commandLine(command.commandLine.CStr(),
                                     command.commandLine.CStr() + command.commandLine.length);
    // The copied range ends before the terminator, which CreateProcessW needs.
    commandLine.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // The installer runs on its own; its handles are only closed.
    UniqueProcessInformation process;
    // The full path is passed as the application, so no search takes place. FALSE keeps this
    // program's handles from being inherited.
    if (!CreateProcessW(command.application.CStr(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, process.Put())) {
        // Read at once, before building the text or logging can change it.
        const DWORD error = GetLastError();
        LogWin32Failure(L"Update installer", (L"CreateProcessW of " + std::wstring(command.application.CStr())).c_str(),
                        error);
        return false;
    }
    return true;
}
