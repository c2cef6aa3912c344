/*
 * Turns plain state values into the tray icon's picture, tooltip and menu. ChooseTrayState reduces
 * the program's flags to one state, whose number then selects both the icon and the tooltip
 * string; TrayTooltipText loads that string, fills it and wraps it. BuildTrayMenu works from its
 * own inputs and emits a flat item list, and TrayProfileIndex maps a chosen profile command back
 * to its place in that list. Texts come through a loader passed in by the caller, and no state is
 * kept between calls.
 */
#include "App/Shell/TrayModel.h"

#include <array>
#include <algorithm>
#include <optional>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/PrintfFormat.h"

namespace vn::app {
namespace {

using base::StringId;

// Strings are loaded into 256 units, as the tooltip's own texts are at most that long.
constexpr int kTooltipStringCapacity = 256;
constexpr int kMenuStringCapacity = 128;

std::u16string Cut(std::u16string text) {
    if (text.size() > kTrayTooltipUnits) text.resize(kTrayTooltipUnits);
    return text;
}

// The template with its %s filled; the English template when the loaded one does not take one text.
std::u16string FillText(StringId id, std::u16string_view loaded, std::u16string_view insert) {
    const std::array<base::PrintfArgument, 1> arguments{insert};
    if (auto text = base::FormatPrintfText(loaded, arguments)) return *std::move(text);
    if (auto text = base::FormatPrintfText(base::EnglishText(id), arguments)) return *std::move(text);
    // With neither template usable the insert itself is the result, so a keep-awake wrap that
    // fails still leaves the state's tooltip readable.
    return std::u16string(insert);
}

TrayMenuItem Command(TrayCommand command, std::u16string text, bool checked = false, bool greyed = false) {
    return {TrayMenuItemKind::Command, static_cast<std::uint32_t>(command), std::move(text), checked, greyed};
}

TrayMenuItem Separator() { return {TrayMenuItemKind::Separator, 0, {}, false, false}; }

}  // namespace

// The first match wins, so the order of the tests is the priority: training during a macro
// recording shows as RecordingMacro, and Safe Mode hides every other state.
TrayState ChooseTrayState(const TrayStateInputs& inputs) {
    if (inputs.safeMode) return TrayState::SafeMode;
    // State 3 is not matched here: letting one press through leaves the icon as the later tests
    // decide.
    if (inputs.enabledState == 1 || inputs.enabledState == 2) return TrayState::Disabled;
    if (inputs.macroRecording) return TrayState::RecordingMacro;
    if (inputs.training) return TrayState::Training;
    if (inputs.globalActionsOff) return TrayState::GlobalActionsOff;
    if (inputs.noGlobalActionsNotice) return TrayState::NoGlobalActions;
    return TrayState::Active;
}

int TrayStateIcon(std::uint32_t state) {
    // The number may match no enumerator, 1 or 2 for example. Such a value leaves the switch and
    // takes the return below it.
    switch (static_cast<TrayState>(state)) {
        case TrayState::Active: return kTrayIconActive;
        case TrayState::Disabled:
        case TrayState::SafeMode: return kTrayIconDisabled;
        case TrayState::RecordingMacro: return kTrayIconRecording;
        case TrayState::Training:
        case TrayState::GlobalActionsOff:
        case TrayState::NoGlobalActions: return kTrayIconAttention;
    }
    return kTrayIconActive;
}

base::StringId TrayTooltipStringId(std::uint32_t state, std::u16string_view text) {
    switch (static_cast<TrayState>(state)) {
        case TrayState::Active: return StringId::TrayTooltipActive;
        // An empty text means there is no reason to name, so the string without a placeholder is
        // chosen.
        case TrayState::Disabled: return text.empty() ? StringId::TrayTooltipDisabled : StringId::TrayTooltipAutoDisabled;
        case TrayState::Training: return StringId::TrayTooltipTrainingMode;
        case TrayState::RecordingMacro: return StringId::TrayTooltipRecordingMacro;
        case TrayState::SafeMode: return StringId::TrayTooltipSafeMode;
        case TrayState::GlobalActionsOff: return StringId::TrayTooltipGlobalActionsDisabled;
        case TrayState::NoGlobalActions: return StringId::TrayTooltipNoGlobalActions;
    }
    return StringId::TrayTooltipActive;
}

TrayTextLoader DefaultTrayTextLoader() {
    return [](StringId id) { return base::LoadLocalizedString(id, kTooltipStringCapacity); };
}

TrayTextLoader DefaultTrayMenuTextLoader() {
    return [](StringId id) { return base::LoadLocalizedString(id, kMenuStringCapacity); };
}

std::u16string TrayTooltipText(std::uint32_t state, std::u16string_view text, bool passwordOperationRunning,
                               bool keepAwake, const TrayTextLoader& load) {
    std::u16string tooltip;
    // The password notice replaces the state's text altogether, but the keep-awake wrap below
    // still applies to it.
    if (passwordOperationRunning) {
        tooltip = Cut(load(StringId::TrayTooltipApplyingPassword));
    } else {
        const StringId id = TrayTooltipStringId(state, text);
        const std::u16string loaded = load(id);
        // Only these two strings are run through the formatter. The others are used as loaded, and
        // text is ignored for them.
        const bool takesText = id == StringId::TrayTooltipAutoDisabled || id == StringId::TrayTooltipNoGlobalActions;
        tooltip = Cut(takesText ? FillText(id, loaded, text) : loaded);
    }
    // The tooltip, already cut, becomes the insert and the result is cut again. If the template
    // puts 20 units before its %s, at most 107 units of the inner tooltip remain.
    if (keepAwake)
        tooltip = Cut(FillText(StringId::TrayTooltipKeepingAwake, load(StringId::TrayTooltipKeepingAwake), tooltip));
    return tooltip;
}

std::vector<TrayMenuItem> BuildTrayMenu(const TrayMenuInputs& inputs, const TrayTextLoader& load) {
    std::vector<TrayMenuItem> items;
    // The same test as in ChooseTrayState; the two must agree, or the check mark would contradict
    // the icon.
    const bool userDisabled = inputs.enabledState == 1 || inputs.enabledState == 2;
    // Safe Mode shows the item unchecked and greyed whatever enabledState holds. Otherwise states
    // 0 and 3 show it checked, 1 and 2 unchecked.
    items.push_back(Command(TrayCommand::ToggleEnabled, load(StringId::TrayMenuEnabled),
                            !inputs.safeMode && !userDisabled, inputs.safeMode));
    if (inputs.hasGlobalGroup) {
        // While the configuration window is editing, the item stays visible but greyed under a
        // different label; its check mark still follows globalGroupEnabled.
        items.push_back(Command(TrayCommand::ToggleGlobalActions,
                                load(inputs.configWindowEditing ? StringId::TrayMenuGlobalActionsEditing
                                                                : StringId::TrayMenuGlobalActions),
                                inputs.globalGroupEnabled, inputs.safeMode || inputs.configWindowEditing));
    }
    items.push_back(Separator());
    items.push_back(Command(TrayCommand::Open, load(StringId::TrayMenuOpen)));
    items.push_back(Command(TrayCommand::ShowConsole, load(StringId::TrayMenuShowConsole)));
    if (inputs.hiddenWindowsRecorded)
        items.push_back(Command(TrayCommand::ShowHiddenWindows, load(StringId::TrayMenuShowHiddenWindows)));
    items.push_back(Separator());
    if (inputs.profileSubmenuAvailable) {
        items.push_back({TrayMenuItemKind::SubmenuBegin, 0, load(StringId::TrayMenuProfile), false, false});
        // Without profiles the submenu holds only the manage command, with no stray separators
        // around an empty list.
        if (!inputs.profiles.empty()) {
            items.push_back(Command(TrayCommand::NoProfile, load(StringId::TrayMenuNoProfile), inputs.noProfileActive));
            items.push_back(Separator());
            // The cap keeps the ids within the range TrayProfileIndex accepts: the 64th profile
            // gets 40163. Profiles beyond it are dropped from the menu without a notice.
            const std::size_t shown = std::min(inputs.profiles.size(), kTrayMenuMaxProfiles);
            for (std::size_t index = 0; index < shown; ++index) {
                // The id carries the profile's position, not its name, so whoever handles the
                // command must look it up in the same order as inputs.profiles.
                items.push_back({TrayMenuItemKind::Command,
                                 static_cast<std::uint32_t>(TrayCommand::FirstProfile) + static_cast<std::uint32_t>(index),
                                 inputs.profiles[index].name, inputs.profiles[index].active, false});
            }
            items.push_back(Separator());
        }
        items.push_back(Command(TrayCommand::ManageProfiles, load(StringId::TrayMenuManageProfiles)));
        // Closes the SubmenuBegin above; both are emitted under the same condition, so the list
        // stays balanced.
        items.push_back({TrayMenuItemKind::SubmenuEnd, 0, {}, false, false});
        items.push_back(Separator());
    }
    items.push_back(Command(TrayCommand::ReloadConfig, load(StringId::TrayMenuReloadConfig)));
    items.push_back(Command(TrayCommand::OpenConfigFolder, load(StringId::TrayMenuOpenConfigFolder)));
    if (inputs.passwordItemAvailable) {
        // The label depends on whether a password protects the configuration already; the item is
        // greyed while an operation runs, so a second one cannot be chosen from this menu.
        items.push_back(Command(TrayCommand::Password,
                                load(inputs.configProtected ? StringId::TrayMenuChangePassword
                                                            : StringId::TrayMenuSetPassword),
                                false, inputs.passwordOperationRunning));
    }
    items.push_back(Command(TrayCommand::Help, load(StringId::TrayMenuHelp)));
    items.push_back(Separator());
    items.push_back(Command(TrayCommand::Exit, load(StringId::TrayMenuExit)));
    return items;
}

// 0 gives 1, 1 and 2 give 0, and 3 gives 1, so the result is never a suspended or let-through
// state.
std::uint32_t ToggledEnabledState(std::uint32_t current) { return current == 0 || current > 2 ? 1u : 0u; }

int TrayProfileIndex(std::uint32_t command) {
    const auto first = static_cast<std::uint32_t>(TrayCommand::FirstProfile);
    // 40100 gives 0, 40163 gives 63 and 40164 gives -1. Testing the lower bound first keeps the
    // unsigned subtraction below from wrapping.
    if (command < first || command >= first + kTrayMenuMaxProfiles) return -1;
    return static_cast<int>(command - first);
}

}  // namespace vn::app
