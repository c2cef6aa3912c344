/*
 * Handles three start-up matters through interfaces for the registry, the file system and the user
 * interface. The autostart entry is repaired only if one exists and does not name an existing
 * file. The first-run presentation choice is read and then removed. The AutoHotkey check looks for
 * the configured program and, if it is missing, asks the user, then either stores a picked path or
 * prints a line to the log.
 */
#include "App/Shell/DesktopIntegration.h"

#include <array>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/OrdinalCase.h"
#include "Base/Text/PrintfFormat.h"
#include "Settings/Settings.h"

namespace vn::app {
namespace {

constexpr std::size_t kLogLineMaxChars = 1023;

}  // namespace

std::u16string ExtractProgramPath(std::u16string_view command) {
    if (command.empty()) return {};
    // A quoted command gives the text between the quotes, spaces included: "C:\My Apps\a.exe" /x
    // yields C:\My Apps\a.exe. With no closing quote the rest of the string is taken. An unquoted
    // command ends at its first space.
    if (command.front() == u'"') {
        const std::u16string_view rest = command.substr(1);
        return std::u16string(rest.substr(0, rest.find(u'"')));
    }
    return std::u16string(command.substr(0, command.find(u' ')));
}

AutostartOutcome RefreshAutostartEntry(IUserRegistry& registry, IPathProbe& files, std::u16string_view modulePath) {
    const RegistryRead value = registry.Read(kRunKey, kAutostartValueName, kAutostartValueBytes);
    switch (value.status) {
        case RegistryReadStatus::KeyUnavailable: return AutostartOutcome::NoRunKey;
        case RegistryReadStatus::Missing: return AutostartOutcome::NoEntry;  // autostart is off and stays off
        case RegistryReadStatus::Read:
        case RegistryReadStatus::TooLong:
        // These results all mean an entry may be present, so the work goes on. Only a readable
        // text can be kept below; the others lead to a rewrite.
        case RegistryReadStatus::Failed: break;
    }
    if (modulePath.empty()) return AutostartOutcome::NoModulePath;
    if (value.status == RegistryReadStatus::Read && value.isText) {
        const std::u16string program = ExtractProgramPath(value.text);
        // The entry need not name this module: any existing file is enough to leave it alone.
        if (!program.empty() && files.Probe(program) == PathKind::File) return AutostartOutcome::Kept;
    }
    // The quotes keep a path with spaces in one piece, and ExtractProgramPath relies on them when
    // it reads the entry at the next start.
    std::u16string wanted = u"\"";
    wanted += modulePath;
    wanted += u'"';
    return registry.WriteText(kRunKey, kAutostartValueName, wanted) ? AutostartOutcome::Rewritten
                                                                      : AutostartOutcome::RewriteFailed;
}

FirstRunChoice ReadFirstRunPresentationChoice(IUserRegistry& registry) {
    const RegistryRead value = registry.Read(kProgramKey, kFirstRunPresentationValueName, kFirstRunValueBytes);
    FirstRunChoice choice = FirstRunChoice::None;
    switch (value.status) {
        case RegistryReadStatus::Read:
            if (value.isText) {
                // Case is ignored. Any other text leaves the choice at None, yet the value is
                // still deleted.
                if (base::EqualsOrdinalIgnoreCase(value.text, u"styles")) choice = FirstRunChoice::Styles;
                else if (base::EqualsOrdinalIgnoreCase(value.text, u"classic")) choice = FirstRunChoice::Classic;
            }
            [[fallthrough]];
        case RegistryReadStatus::TooLong:
            // The choice is for one start only, whatever it held.
            (void)registry.Delete(kProgramKey, kFirstRunPresentationValueName);
            break;
        case RegistryReadStatus::KeyUnavailable:
        case RegistryReadStatus::Missing:
        case RegistryReadStatus::Failed: break;
    }
    return choice;
}

AutoHotkeyCheckOutcome AutoHotkeyCheck::Run(const config::Settings& settings, bool safeMode, IPathProbe& files,
                                            IAutoHotkeyCheckUi& ui) {
    if (safeMode || !settings.general.ahk_enabled) return AutoHotkeyCheckOutcome::NotChecked;
    // A second call made while the dialogs are up ends here instead of opening another.
    if (running_) return AutoHotkeyCheckOutcome::Busy;
    // Any entry will do: a folder is the user's to explain, and the actions report their own failures.
    const std::u16string configured = settings.general.ahk_executable_path;
    if (!configured.empty() && files.Probe(configured) != PathKind::Missing) return AutoHotkeyCheckOutcome::Found;
    running_ = true;
    // Clears the flag on every way out, exceptions included; left set, it would make each later
    // check return Busy.
    struct Done {
        bool& running;
        ~Done() { running = false; }
    } done{running_};
    if (ui.ShowNotFoundDialog(configured) == kAutoHotkeyBrowse) {
        // Cancelling the file picker falls through to the log line, just like not choosing to
        // browse.
        if (std::optional<std::u16string> picked = ui.BrowseForExecutable()) {
            ui.StoreExecutablePath(std::move(*picked));
            return AutoHotkeyCheckOutcome::PathStored;
        }
    }
    ui.PrintSystemLine(AutoHotkeyNotFoundLine(configured));
    return AutoHotkeyCheckOutcome::Reported;
}

std::u16string AutoHotkeyNotFoundLine(std::u16string_view configuredPath) {
    const std::array<base::PrintfArgument, 1> inserts{configuredPath};
    std::optional<std::u16string> line =
        base::FormatPrintfText(base::LoadLocalizedString(base::StringId::AutoHotkeyNotFoundLog), inserts);
    // A translated template that cannot be formatted is replaced by the English one, and if that
    // fails too the line is just the configured path.
    if (!line) line = base::FormatPrintfText(base::EnglishText(base::StringId::AutoHotkeyNotFoundLog), inserts);
    std::u16string text = line.value_or(std::u16string(configuredPath));
    if (text.size() > kLogLineMaxChars) text.resize(kLogLineMaxChars);
    return text;
}

}  // namespace vn::app
