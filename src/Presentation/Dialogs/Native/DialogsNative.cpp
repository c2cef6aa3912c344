// The native build has no desktop: every box counts as closed without a button, and there is no
// executable to hold the agreement.
#include "Presentation/Dialogs/LicenseTerms.h"
#include "Presentation/Dialogs/MessageBox.h"

namespace vn::app {

int ShowMessageBox(std::u16string_view, std::u16string_view, MessageBoxButtonSet set, MessageBoxIcon,
                   const MessageBoxOptions& options) {
    return EffectiveCancelResult(set, options);
}

std::int32_t MessageDialog::Show() const { return -1; }

std::u16string LoadLicenseTermsText() { return {}; }

bool ShowLicenseTermsDialog(const std::u16string&) { return false; }

}  // namespace vn::app
