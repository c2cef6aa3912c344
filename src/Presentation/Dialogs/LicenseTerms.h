#pragma once
// The licence agreement shipped inside the executable (RCDATA 2043, UTF-8 with or without a byte-order
// mark) and the consent dialog that shows it before the program first runs.
#include <string>
#include <string_view>

namespace vn::app {

inline constexpr int kLicenseTermsResource = 2043;

// The agreement's bytes as the box shows them: a leading UTF-8 byte-order mark skipped, every CR
// dropped and every LF turned into CR LF. LF, CR LF and a byte-order mark give the same text.
std::u16string NormalizeLicenseTermsText(std::string_view utf8Bytes);

// The agreement of the executable with CR LF line ends; empty when the resource is missing or empty.
std::u16string LoadLicenseTermsText();
// Thread: any (modal on the caller's). True only when "I accept" was pressed; Decline, Esc, the close
// box, a dialog that could not be created and suppressed dialogs all give false.
bool ShowLicenseTermsDialog(const std::u16string& agreementText);

}  // namespace vn::app
