/*
 * Turns configuration and hotkey results into message boxes. Each notice picks its caption and
 * text, from the localized strings or from a text builder that formats the failure data, and goes
 * through ShowLocalizedMessageBox, which loads the caption and shows an OK box. The calls return
 * once the user has closed the box. SystemKeyName supplies the key names for the hotkey failure
 * list.
 */
#include "App/Win32/ShellNotices.h"

#include <windows.h>

#include "App/Shell/ConfigNoticeTexts.h"
#include "Base/Strings/LocalizedStrings.h"

namespace vn::app {

using base::StringId;

int ShowLocalizedMessageBox(StringId caption, std::u16string_view text, MessageBoxIcon icon) {
    return ShowMessageBox(base::LoadLocalizedString(caption), text, MessageBoxButtonSet::Ok, icon);
}

void ShowMultipleGlobalGroupsWarning() {
    ShowLocalizedMessageBox(StringId::ConfigWarningCaption, base::LoadLocalizedString(StringId::MultipleGlobalGroupsText),
                            MessageBoxIcon::Warning);
}

void ShowMacroStopHotkeyWarning() {
    ShowLocalizedMessageBox(StringId::MacroStopHotkeyWarningCaption,
                            base::LoadLocalizedString(StringId::MacroStopHotkeyWarningText), MessageBoxIcon::Warning);
}

void ShowRemovedProfileReferencesWarning(const std::vector<std::string>& referencesUtf8) {
    ShowLocalizedMessageBox(StringId::RemovedProfileReferencesCaption, RemovedProfileReferencesText(referencesUtf8),
                            MessageBoxIcon::Warning);
}

void ShowStopAllHotkeyFailure() {
    ShowLocalizedMessageBox(StringId::StopAllHotkeyFailedCaption, base::LoadLocalizedString(StringId::StopAllHotkeyFailedText),
                            MessageBoxIcon::Warning);
}

void ShowHotkeyRegistrationFailures(const std::vector<FailedHotkey>& failures) {
    // SystemKeyName is passed as a function, which leaves the text builder free of Win32 calls.
    ShowLocalizedMessageBox(StringId::HotkeyRegistrationFailedCaption,
                            HotkeyRegistrationFailuresText(failures, SystemKeyName), MessageBoxIcon::Warning);
}

void ShowConfigNotReloadedMessage(const ConfigReloadFailure& failure) {
    if (failure.kind == ConfigReloadFailureKind::None) return;
    ShowLocalizedMessageBox(StringId::ConfigNotReloadedCaption, ConfigNotReloadedText(failure), MessageBoxIcon::Warning);
}

void ShowErrorBox(StringId text) {
    ShowLocalizedMessageBox(StringId::ProductName, base::LoadLocalizedString(text), MessageBoxIcon::Error);
}

std::u16string SystemKeyName(std::uint32_t virtualKey) {
    // Zero means the key has no scan code in the current keyboard layout, so there is no name to
    // ask for.
    const UINT scanCode = ::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    if (scanCode == 0) return {};
    wchar_t name[64];
    // GetKeyNameTextW expects the scan code in bits 16 to 23, as in a key message's lParam: 0x1E
    // becomes 0x1E0000. A name too long for the buffer is cut to fit.
    const int length = ::GetKeyNameTextW(static_cast<LONG>(scanCode << 16), name, static_cast<int>(std::size(name)));
    if (length <= 0) return {};
    // The cast relies on wchar_t being 16 bits wide on Windows; length leaves out the terminating
    // null.
    return std::u16string(reinterpret_cast<const char16_t*>(name), static_cast<std::size_t>(length));
}

}  // namespace vn::app
