/*
 * Keeps one number per user in the registry and compares it with the version of the terms built
 * into the program. EnsureLicenseTermsAccepted reads it first, shows the dialog only when the
 * number is missing or too low, and writes the current version only after agreement.
 */
#include "App/Win32/LicenseConsent.h"

#include <windows.h>

#include <string>

#include "App/Shell/StartupState.h"
#include "Base/Text/Utf.h"
#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Presentation/Dialogs/LicenseTerms.h"

namespace vn::app {
namespace {

constexpr wchar_t kProgramKey[] = L"Software\\Vantrel";
constexpr wchar_t kAcceptedVersionValue[] = L"AcceptedLicenseTermsVersion";

}  // namespace

std::optional<std::uint32_t> ReadAcceptedLicenseTermsVersion() {
    DWORD value = 0;
    DWORD size = sizeof value;
    // The type filter makes the call fail for a value stored as anything but REG_DWORD, so such a
    // value counts as no consent.
    if (::RegGetValueW(HKEY_CURRENT_USER, kProgramKey, kAcceptedVersionValue, RRF_RT_REG_DWORD, nullptr, &value,
                       &size) != ERROR_SUCCESS)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

bool WriteAcceptedLicenseTermsVersion(std::uint32_t version) {
    HKEY key = nullptr;
    // Opens the key, or creates it when it is missing. KEY_SET_VALUE is enough, as nothing is read
    // through this handle.
    LSTATUS status = ::RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
        const DWORD value = version;
        status = ::RegSetValueExW(key, kAcceptedVersionValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                  sizeof value);
        ::RegCloseKey(key);
    }
    if (status != ERROR_SUCCESS) {
        base::PrintSystemLine(u"Vantrel: the licence consent could not be recorded (RegSetValueExW, error " +
                              base::Utf8ToUtf16(std::to_string(status)) + u")");
        return false;
    }
    return true;
}

bool EnsureLicenseTermsAccepted() {
    const std::optional<std::uint32_t> accepted = ReadAcceptedLicenseTermsVersion();
    // A higher recorded number passes too: with 1 built in, a stored 1 or 2 skips the dialog and a
    // stored 0 shows it.
    if (accepted && *accepted >= kLicenseTermsVersion) return true;
    const bool agreed = ShowLicenseTermsDialog(LoadLicenseTermsText());
    // A close request during start-up ends the dialog: whatever it returned, nothing is recorded.
    if (!agreed || IsStartupAborted()) return false;
    // Not being able to record it only means the question comes again at the next start.
    (void)WriteAcceptedLicenseTermsVersion(kLicenseTermsVersion);
    return true;
}

}  // namespace vn::app
