#pragma once
// The texts of the notices shown after a configuration load or apply: a reload that failed, hotkeys
// that could not be registered, references to removed gesture profiles, and the names of keys. The
// boxes themselves are shown by the Win32 layer.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/Services/ServicePayloads.h"
#include "App/Shell/ConfigLoadDecisions.h"
#include "Base/Strings/StringId.h"

namespace vn::app {

// The message of a failed reload: the template of its kind with the path, line, column and details.
std::u16string ConfigNotReloadedText(const ConfigReloadFailure& failure);

// The keys with names of their own (sleep, browser, volume, media and launch keys); nothing for others.
std::optional<base::StringId> SpecialKeyNameId(std::uint32_t virtualKey);
// "0x%02X": the name of a key the system cannot name.
std::u16string HexKeyName(std::uint32_t virtualKey);
// The system's name of a key (empty when it has none).
using SystemKeyNamer = std::function<std::u16string(std::uint32_t virtualKey)>;
// A special key's own name, else the system's name, else the hexadecimal code.
std::u16string VirtualKeyDisplayName(std::uint32_t virtualKey, const SystemKeyNamer& systemName);

// "Ctrl+Shift+Alt+Win+" as the bits say, then the key's name.
std::u16string HotkeyText(const FailedHotkey& hotkey, const SystemKeyNamer& systemName);
// The text of the failed-hotkeys notice: the count and the first ten hotkeys (then "...and N more").
std::u16string HotkeyRegistrationFailuresText(const std::vector<FailedHotkey>& failures,
                                              const SystemKeyNamer& systemName);
// The text of the removed-profile-references notice: the count and the first ten paths.
std::u16string RemovedProfileReferencesText(const std::vector<std::string>& referencesUtf8);

}  // namespace vn::app
