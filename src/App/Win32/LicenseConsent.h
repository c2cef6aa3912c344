#pragma once
// The first-run consent to the licence agreement: recorded per user as the REG_DWORD
// "AcceptedLicenseTermsVersion" under HKCU\Software\Vantrel. Raising kLicenseTermsVersion asks again.
// Thread: main.
#include <cstdint>
#include <optional>

namespace vn::app {

inline constexpr std::uint32_t kLicenseTermsVersion = 1;

// The recorded version; nothing when the value is missing, of another type or unreadable.
std::optional<std::uint32_t> ReadAcceptedLicenseTermsVersion();
bool WriteAcceptedLicenseTermsVersion(std::uint32_t version);

// True when the terms of this build were accepted before or are accepted now ("I accept" records the
// version). Declining, or a dialog ended by an aborted start-up, gives false and writes nothing.
bool EnsureLicenseTermsAccepted();

}  // namespace vn::app
