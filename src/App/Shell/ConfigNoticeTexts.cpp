/*
 * Builds the notice texts from localized templates and plain values. Numbers and UTF-8 strings are
 * converted to UTF-16 first, then inserted by position. A key's name is looked up in three steps:
 * the table of special keys, the caller's system namer, and last the hexadecimal code. The hotkey
 * notice puts the modifier prefixes before that name for each failed hotkey, then joins the lines
 * under a total count.
 */
#include "App/Shell/ConfigNoticeTexts.h"

#include <array>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/MessageFormat.h"
#include "Base/Text/PrintfFormat.h"
#include "Base/Text/Utf.h"
#include "Presentation/Dialogs/MessageBox.h"

namespace vn::app {
namespace {

using base::StringId;

// Key names are loaded into 64 units, as the system names them.
constexpr int kKeyNameCapacity = 64;

struct SpecialKey {
    std::uint32_t virtualKey;
    StringId name;
};

// Virtual-key codes of the keys that the system names poorly or not at all.
constexpr SpecialKey kSpecialKeys[] = {
    {0x5F, StringId::KeyNameSleep},           {0xA6, StringId::KeyNameBrowserBack},
    {0xA7, StringId::KeyNameBrowserForward},  {0xA8, StringId::KeyNameBrowserRefresh},
    {0xA9, StringId::KeyNameBrowserStop},     {0xAA, StringId::KeyNameBrowserSearch},
    {0xAB, StringId::KeyNameBrowserFavorites}, {0xAC, StringId::KeyNameBrowserHome},
    {0xAD, StringId::KeyNameVolumeMute},      {0xAE, StringId::KeyNameVolumeDown},
    {0xAF, StringId::KeyNameVolumeUp},        {0xB0, StringId::KeyNameMediaNextTrack},
    {0xB1, StringId::KeyNameMediaPreviousTrack}, {0xB2, StringId::KeyNameMediaStop},
    {0xB3, StringId::KeyNameMediaPlayPause},  {0xB4, StringId::KeyNameLaunchMail},
    {0xB5, StringId::KeyNameLaunchMediaSelect}, {0xB6, StringId::KeyNameLaunchApp1},
    {0xB7, StringId::KeyNameLaunchApp2},
};

std::u16string Decimal(std::uint64_t value) { return base::Utf8ToUtf16(std::to_string(value)); }

}  // namespace

std::u16string ConfigNotReloadedText(const ConfigReloadFailure& failure) {
    // The syntax-error template is the starting value, so Invalid, and a None that should not
    // normally arrive, both use it.
    StringId id = StringId::ConfigNotReloadedSyntaxError;
    switch (failure.kind) {
        case ConfigReloadFailureKind::Protected: id = StringId::ConfigNotReloadedProtected; break;
        case ConfigReloadFailureKind::OpenFailed: id = StringId::ConfigNotReloadedCannotOpen; break;
        case ConfigReloadFailureKind::RedirectTargetMissing: id = StringId::ConfigNotReloadedRedirectMissing; break;
        case ConfigReloadFailureKind::None:
        case ConfigReloadFailureKind::Invalid: break;
    }
    // Every kind's template is given the same four inserts in the same order: path, line, column,
    // details. Changing the order here would change what each translated template shows.
    return base::FormatMessageText(base::LoadLocalizedString(id),
                                   {failure.path, Decimal(failure.line), Decimal(failure.column),
                                    base::Utf8ToUtf16(failure.details)});
}

std::optional<base::StringId> SpecialKeyNameId(std::uint32_t virtualKey) {
    // The entries are compared one by one, so the table needs no particular order; the first match
    // wins.
    for (const SpecialKey& key : kSpecialKeys)
        if (key.virtualKey == virtualKey) return key.name;
    return std::nullopt;
}

std::u16string HexKeyName(std::uint32_t virtualKey) {
    // The longest result, 0xFFFFFFFF, takes ten units and a terminator, so sixteen are enough.
    // Code 0x07 gives "0x07", padded to two digits.
    char16_t out[16];
    const std::array<base::PrintfArgument, 1> arguments{static_cast<std::uint64_t>(virtualKey)};
    if (base::FormatShortText(out, u"0x%02X", arguments) <= 0) return {};
    return out;
}

std::u16string VirtualKeyDisplayName(std::uint32_t virtualKey, const SystemKeyNamer& systemName) {
    std::u16string name;
    // The table comes first, so the system is not asked about these keys at all, even when it has
    // a name for them.
    if (const auto id = SpecialKeyNameId(virtualKey)) {
        name = base::LoadLocalizedString(*id, kKeyNameCapacity);
    } else if (systemName) {
        // The namer may be an empty function, and calling one would throw; the test above leaves
        // the name empty instead.
        name = systemName(virtualKey);
    }
    // Also covers a special key whose localized string came back empty, so the code is shown
    // rather than a blank.
    return name.empty() ? HexKeyName(virtualKey) : name;
}

std::u16string HotkeyText(const FailedHotkey& hotkey, const SystemKeyNamer& systemName) {
    std::u16string text;
    // The prefixes come in this fixed order whatever the bits. Modifiers 0x5 are 0x1 and 0x4,
    // giving "Ctrl+Alt+" before the key's name; 0 gives the name alone.
    if (hotkey.modifiers & 0x1) text += u"Ctrl+";
    if (hotkey.modifiers & 0x2) text += u"Shift+";
    if (hotkey.modifiers & 0x4) text += u"Alt+";
    if (hotkey.modifiers & 0x8) text += u"Win+";
    return text + VirtualKeyDisplayName(hotkey.virtualKey, systemName);
}

std::u16string HotkeyRegistrationFailuresText(const std::vector<FailedHotkey>& failures,
                                              const SystemKeyNamer& systemName) {
    std::vector<std::u16string> lines;
    lines.reserve(failures.size());
    for (const FailedHotkey& hotkey : failures) lines.push_back(HotkeyText(hotkey, systemName));
    // The count is that of all failures, not of the lines shown: with 12 failed hotkeys it reads
    // 12 while the list stops after ten.
    return base::FormatMessageText(base::LoadLocalizedString(StringId::HotkeyRegistrationFailedText),
                                   {Decimal(failures.size()), JoinLinesWithMore(lines)});
}

std::u16string RemovedProfileReferencesText(const std::vector<std::string>& referencesUtf8) {
    std::vector<std::u16string> lines;
    lines.reserve(referencesUtf8.size());
    for (const std::string& reference : referencesUtf8) lines.push_back(base::Utf8ToUtf16(reference));
    return base::FormatMessageText(base::LoadLocalizedString(StringId::RemovedProfileReferencesText),
                                   {Decimal(referencesUtf8.size()), JoinLinesWithMore(lines)});
}

}  // namespace vn::app
