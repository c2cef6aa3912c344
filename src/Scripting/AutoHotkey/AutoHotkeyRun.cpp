/*
 * Puts the trigger's prelude before the user's script and hands both to the bridge, which starts
 * the process. Both run functions resolve the executable first; an empty path means that the
 * reason is already printed, so they return -1 at once. One waits for the process and passes its
 * output lines on as they arrive, the other returns the id of a process left running. A failed
 * start is printed as a launch error and also gives -1.
 */
#include "Scripting/AutoHotkey/AutoHotkeyRun.h"

#include <array>
#include <string>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/MessageFormat.h"
#include "Base/Text/PrintfFormat.h"
#include "Scripting/AutoHotkey/AutoHotkeyBridge.h"
#include "Scripting/AutoHotkey/AutoHotkeyPrelude.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/ScriptSettings.h"
#include "Settings/GlobalEvent.h"
#include "Settings/Settings.h"

namespace vn::scripting {
namespace {

using base::StringId;

constexpr std::uint32_t kErrorElevationRequired = 740;
constexpr std::size_t kMessageUnits = 1024;

// The "%s" text filled by the checked formatter (a translation that asks for more falls back to English).
std::u16string FillPrintfText(StringId id, std::u16string_view insert) {
    const std::array<base::PrintfArgument, 1> inserts{insert};
    if (auto text = base::FormatPrintfText(base::LoadLocalizedString(id), inserts, kMessageUnits)) return *text;
    if (auto text = base::FormatPrintfText(base::EnglishText(id), inserts, kMessageUnits)) return *text;
    // When not even the English text can be formatted, it goes out as it is, field unfilled, so
    // that the caller still has a message to print.
    return std::u16string(base::EnglishText(id));
}

// Nothing is inserted between the two parts, so the prelude has to end its own last line, or the
// script's first line would join it.
std::u16string PrependPrelude(std::u16string_view script, const ExecutionContext& context) {
    std::u16string text = BuildAutoHotkeyPrelude(context.trigger);
    text += script;
    return text;
}

}  // namespace

std::u16string ResolveAutoHotkeyExecutable() {
    const auto settings = CurrentScriptSettings();
    // Without current settings a default-constructed set decides, so the checks below need no null
    // case.
    const config::GeneralSettings general = settings ? settings->general : config::GeneralSettings();
    if (!general.ahk_enabled || general.ahk_executable_path.empty()) {
        base::PrintSystemLine(base::LoadLocalizedString(StringId::AutoHotkeyNotConfigured));
        return {};
    }
    if (!AutoHotkeyExecutableExists(general.ahk_executable_path)) {
        base::PrintSystemLine(FillPrintfText(StringId::AutoHotkeyExecutableMissing, general.ahk_executable_path));
        return {};
    }
    return general.ahk_executable_path;
}

// Only 740 picks the text that takes the path alone. Every other code, also the 0 of a start that
// failed without a system error, gives path, number and system text.
std::u16string AutoHotkeyLaunchErrorText(std::u16string_view executablePath, std::uint32_t win32Error) {
    const std::u16string path(executablePath);
    std::u16string text;
    if (win32Error == kErrorElevationRequired) {
        text = base::FormatMessageText(base::LoadLocalizedString(StringId::AutoHotkeyStartNeedsUiAccess), {path});
    } else {
        // Decimal digits are ASCII, so widening them one by one gives valid UTF-16: 2 becomes
        // u"2".
        const std::string code = std::to_string(win32Error);
        text = base::FormatMessageText(base::LoadLocalizedString(StringId::AutoHotkeyStartFailed),
                                       {path, std::u16string(code.begin(), code.end()),
                                        base::GetSystemErrorText(win32Error)});
    }
    base::PrintSystemLine(text);
    return text;
}

std::int32_t RunAutoHotkeyText(std::u16string_view script, ExecutionContext& context) {
    const std::u16string executable = ResolveAutoHotkeyExecutable();
    if (executable.empty()) return -1;
    // Called on the reader thread; the sink is the run's and outlives the call.
    auto onLine = [&sink = context.printSink](std::u16string_view line) {
        std::u16string text = u"AHK: ";
        text += line;
        if (sink)
            sink(text);
        else
            base::PrintUserLine(text);
    };
    // The callback holds a reference to the context's sink, which is sound because this call
    // returns only after the output has ended.
    const AutoHotkeyStartResult started =
        RunAutoHotkeyAndWait(executable, PrependPrelude(script, context), context.stopToken, onLine);
    // The unsigned exit code is reinterpreted as signed: 4294967295 comes back as -1, the same
    // value as a failed start.
    if (started.started) return static_cast<std::int32_t>(started.number);
    AutoHotkeyLaunchErrorText(executable, started.win32Error);
    return -1;
}

std::int32_t StartAutoHotkeyText(std::u16string_view script, ExecutionContext& context) {
    const std::u16string executable = ResolveAutoHotkeyExecutable();
    if (executable.empty()) return -1;
    // The tracker ends processes by this flag when the Load event runs again, so it must be
    // settled before the start.
    const bool byLoadEvent = context.trigger.action_name == config::GlobalEventActionName(config::GlobalEventKind::Load);
    const AutoHotkeyStartResult started =
        StartAutoHotkeyDetached(executable, PrependPrelude(script, context), byLoadEvent, context.stopToken);
    if (started.started) return static_cast<std::int32_t>(started.number);
    AutoHotkeyLaunchErrorText(executable, started.win32Error);
    return -1;
}

}  // namespace vn::scripting
