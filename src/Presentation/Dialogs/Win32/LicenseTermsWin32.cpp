// The licence agreement from the executable's resources and the consent dialog.
#include <windows.h>

#include "Base/Strings/LocalizedStrings.h"
#include "Presentation/Dialogs/LicenseTerms.h"
#include "Presentation/Dialogs/Win32/DialogHost.h"

namespace vn::app {
namespace {

constexpr std::int32_t kIntroRowId = 1;
constexpr std::int32_t kAgreementRowId = 2;
constexpr std::int32_t kButtonRowId = 3;

}  // namespace

std::u16string LoadLicenseTermsText() {
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(kLicenseTermsResource), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!resource) return {};
    HGLOBAL loaded = ::LoadResource(module, resource);
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    // The resource is raw bytes with no promised terminator, so its size bounds the view below.
    // The memory belongs to the loaded module and is not freed here.
    const DWORD size = ::SizeofResource(module, resource);
    if (!bytes || size == 0) return {};
    return NormalizeLicenseTermsText(std::string_view(static_cast<const char*>(bytes), size));
}

// True only when the dialog ends with the accept button's id.
bool ShowLicenseTermsDialog(const std::u16string& agreementText) {
    using namespace dialogs;
    std::vector<DialogRow> rows;
    DialogRow intro = MakeTextRow(kIntroRowId, base::LoadLocalizedString(base::StringId::LicenseIntro));
    intro.controlId = 2041;
    rows.push_back(std::move(intro));
    DialogRow agreement = MakeReadOnlyTextRow(kAgreementRowId, agreementText, 60);
    agreement.controlId = 2042;
    agreement.keepLeftToRight = true;
    rows.push_back(std::move(agreement));
    DialogButton accept{1, base::LoadLocalizedString(base::StringId::LicenseAccept), true, false};
    DialogButton decline{2, base::LoadLocalizedString(base::StringId::LicenseDecline), false, true};
    rows.push_back(MakeButtonRow(kButtonRowId, {std::move(accept), std::move(decline)}));

    DialogOptions options;
    options.placement = DialogPlacement::PrimaryMonitor;
    options.width = 560;
    // The same number as the decline button's id, so cancelling and declining both fail the
    // comparison with 1 below.
    options.cancelResult = 2;
    DialogHandlers handlers;
    handlers.OnInit = [](DialogHost& host) {
        // Opens scrolled to the beginning, with nothing selected.
        host.FocusRow(kAgreementRowId, false);
        // Done after the focus call, so that a selection made by moving the focus does not remain.
        // A start and end of 0 put the caret before the first character.
        if (HWND box = host.GetRowControl(kAgreementRowId)) ::SendMessageW(box, EM_SETSEL, 0, 0);
    };
    DialogHost host(base::LoadLocalizedString(base::StringId::LicenseTitle), std::move(rows), options, std::move(handlers));
    // Every other result counts as not accepted, including the -1 that Run gives when the dialog
    // could not be shown.
    return host.Run() == 1;
}

}  // namespace vn::app
