/*
 * Builds the question shown when some protected files are encrypted and others are not, and
 * reduces the answer to one of three repair choices. Building is separate from showing, so the
 * dialog's content can be had without opening it.
 */
#include "App/Shell/ProtectedFilesMismatchDialog.h"

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/MessageFormat.h"

namespace vn::app {

MessageDialog BuildProtectedFilesMismatchDialog(const config::ProtectedFileStates& states) {
    using base::LoadLocalizedString;
    using base::StringId;
    MessageDialog dialog;
    dialog.title = LoadLocalizedString(StringId::ProtectedFilesMismatchTitle);
    dialog.heading = LoadLocalizedString(StringId::ProtectedFilesMismatchHeading);
    dialog.icon = MessageBoxIcon::Warning;
    // The encrypted names come first and the unencrypted ones second; the localized text's
    // placeholders depend on that order.
    dialog.text = base::FormatMessageText(LoadLocalizedString(StringId::ProtectedFilesMismatchText),
                                          {config::ListEncryptedFileNames(states), config::ListUnencryptedFileNames(states)});
    dialog.choices = {
        {config::kRepairEncryptAll, LoadLocalizedString(StringId::ProtectedFilesEncryptAllTitle),
         LoadLocalizedString(StringId::ProtectedFilesEncryptAllDescription)},
        {config::kRepairDecryptAll, LoadLocalizedString(StringId::ProtectedFilesDecryptAllTitle),
         LoadLocalizedString(StringId::ProtectedFilesDecryptAllDescription)},
        {config::kRepairLeave, LoadLocalizedString(StringId::ProtectedFilesLeaveTitle),
         LoadLocalizedString(StringId::ProtectedFilesLeaveDescription)},
    };
    // The preselected choice and the cancel result differ on purpose: dismissing the dialog must
    // not convert any file.
    dialog.defaultId = config::kRepairEncryptAll;
    dialog.cancelResult = config::kRepairLeave;
    dialog.owner = nullptr;
    dialog.bringToFront = false;
    return dialog;
}

std::int32_t ShowProtectedFilesMismatchDialog(const config::ProtectedFileStates& states) {
    const std::int32_t answer = BuildProtectedFilesMismatchDialog(states).Show();
    // Anything but the two conversions counts as leaving the files alone, so an unexpected result
    // from Show never starts a repair.
    return answer == config::kRepairEncryptAll || answer == config::kRepairDecryptAll ? answer : config::kRepairLeave;
}

}  // namespace vn::app
