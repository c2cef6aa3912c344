#pragma once
// The message boxes that tell the user about the configuration after a load or apply, and the error
// box of the load-failure flow. Each is a modal message box of the dialog engine with an OK button and
// no owner. Thread: main.
#include <string_view>
#include <vector>

#include "App/Services/ServicePayloads.h"
#include "App/Shell/ConfigLoadDecisions.h"
#include "Base/Strings/StringId.h"
#include "Presentation/Dialogs/MessageBox.h"

namespace vn::app {

int ShowLocalizedMessageBox(base::StringId caption, std::u16string_view text, MessageBoxIcon icon);
void ShowMultipleGlobalGroupsWarning();
void ShowRemovedProfileReferencesWarning(const std::vector<std::string>& referencesUtf8);
void ShowStopAllHotkeyFailure();
// Ctrl+Break could not be registered for a macro recording, which runs all the same.
void ShowMacroStopHotkeyWarning();
void ShowHotkeyRegistrationFailures(const std::vector<FailedHotkey>& failures);
// Kind None shows nothing.
void ShowConfigNotReloadedMessage(const ConfigReloadFailure& failure);
// Caption: the product name; error icon.
void ShowErrorBox(base::StringId text);

// The system's name of a key (GetKeyNameTextW of its scan code), empty when it has none.
std::u16string SystemKeyName(std::uint32_t virtualKey);

}  // namespace vn::app
