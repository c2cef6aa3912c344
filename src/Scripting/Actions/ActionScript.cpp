/*
 * Runs one action body to its end on the calling thread and returns whether it succeeded.
 * RunActionScript chooses the path by engine key: "steps" and "script" are compiled to a Program,
 * verified and executed, "ahk" goes to AutoHotkey, and any other key goes to the plugin provider.
 * Failure texts go through DeliverRunLine to the run's print sink or, without one, to the system
 * output. HasSingleOutputOutsideLoops inspects a verified program before it starts, so that a text
 * expansion's boundary can be set up for its output.
 */
#include "Scripting/Actions/ActionScript.h"

#include <array>
#include <vector>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/MessageFormat.h"
#include "Base/Text/PrintfFormat.h"
#include "Base/Text/Utf.h"
#include "Scripting/Actions/RunInputSupport.h"
#include "Scripting/AutoHotkey/AutoHotkeyRun.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/BytecodeVerifier.h"
#include "Scripting/Diagnostic.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/Locks/IScriptLockTable.h"
#include "Scripting/PluginBuiltinProvider.h"
#include "Scripting/ScriptSettings.h"
#include "Scripting/ScriptText/CompileScriptText.h"
#include "Scripting/Steps/StepsCompiler.h"
#include "Scripting/Toasts/ToastService.h"
#include "Scripting/VirtualMachine.h"
#include "Settings/Settings.h"

namespace vn::scripting {
namespace {

using base::StringId;

// Counted in UTF-16 units without the closing line feed, so a finished line has at most 1024.
constexpr std::size_t kFailedLineUnits = 1023;

constexpr std::string_view kKeyboardOutputBuiltins[] = {
    "KeyboardTypeText", "ClipboardPasteReplacementText", "KeyboardPressKeyCombo", "KeyboardPressKey",
    "KeyboardKeyDown",  "KeyboardKeyUp",                 "KeyboardSendKeys"};

// Releases the run's named locks however the body ends.
class RunLockRelease {
public:
    // The id is taken at construction, so the release uses the id the run began with. It must
    // therefore be created on the run's own thread.
    RunLockRelease() : runId_(CurrentRunId()) {}
    ~RunLockRelease() { ProcessScriptLockTable().ReleaseRunLocks(runId_); }
    RunLockRelease(const RunLockRelease&) = delete;
    RunLockRelease& operator=(const RunLockRelease&) = delete;

private:
    std::uint64_t runId_;
};

void FillContext(ExecutionContext& context, const config::TriggerContext& trigger, std::stop_token stopToken,
                 const PrintSink& printSink) {
    context.trigger = trigger;
    context.stopToken = std::move(stopToken);
    context.printSink = printSink;
}

// The heading, then each message after a line feed, then a final line feed.
std::u16string LineWithMessages(StringId heading, const std::vector<std::string>& messages) {
    std::u16string text = base::LoadLocalizedString(heading);
    for (const std::string& message : messages) {
        text += u'\n';
        text += base::Utf8ToUtf16(message);
    }
    text += u'\n';
    return text;
}

// With ahkWait the result is the script's own: exit code 0 and no stop request. Without it,
// success only means that the script was started, and its later outcome is not known here.
bool RunAutoHotkeyBody(std::string_view bodyText, bool ahkWait, ExecutionContext& context) {
    const std::u16string script = base::Utf8ToUtf16(bodyText);
    if (ahkWait) {
        const std::int32_t exitCode = RunAutoHotkeyText(script, context);
        return exitCode == 0 && !context.stopToken.stop_requested();
    }
    return StartAutoHotkeyText(script, context) > 0;
}

bool RunCompiledBody(std::string_view bodyText, std::string_view engineKey, const config::TriggerContext& trigger,
                     std::stop_token stopToken, const PrintSink& printSink) {
    Program program;
    std::vector<std::string> messages;
    std::vector<Diagnostic> diagnostics;
    const bool compiled = engineKey == "steps"
                              ? CompileSteps(bodyText, program, messages, &diagnostics)
                              : CompileScriptText(bodyText, program, messages, &diagnostics, kScriptTextNormalMode);
    if (!compiled) {
        DeliverRunLine(LineWithMessages(StringId::ActionScriptParseFailed, messages), printSink);
        // One missing plugin is enough for a notice: the loop ends at the first match, so a body
        // with ten calls to absent plugins shows one toast and not ten. The size check keeps the
        // read of the second argument in range.
        for (const Diagnostic& diagnostic : diagnostics) {
            // Its second argument names the plugin.
            if (diagnostic.code == static_cast<std::uint16_t>(DiagnosticCode::PluginNotRunning) && diagnostic.arguments.size() >= 2) {
                NotifyPluginUnavailable(diagnostic.arguments[1], trigger, printSink);
                break;
            }
        }
        return false;
    }
    std::vector<std::string> problems;
    // Compiled code is checked before anything executes it, and the jump scan below also relies on
    // running after this check.
    if (!VerifyProgram(program, problems)) {
        DeliverRunLine(LineWithMessages(StringId::ActionScriptValidationFailed, problems), printSink);
        return false;
    }
    // Has to be set before execution, because the output it refers to is produced while the
    // program runs.
    if (trigger.expansion_boundary)
        RunInputSupport().SetCompletesAfterOutput(*trigger.expansion_boundary, HasSingleOutputOutsideLoops(program));

    ExecutionContext context;
    FillContext(context, trigger, std::move(stopToken), printSink);
    ExecutionResult result;
    ExecuteProgram(result, program, context);
    // A run that fails or is stopped must not leave the user with a key or button held down.
    if ((!result.ok || context.stopToken.stop_requested()) && context.heldInputs.Any() && context.heldInputs.release)
        context.heldInputs.release(context.heldInputs);
    if (!result.ok) DeliverRunLine(ExecutionFailedLine(result.error), printSink);
    return result.ok;
}

}  // namespace

void DeliverRunLine(std::u16string_view text, const PrintSink& printSink) {
    if (printSink)
        printSink(text);
    else
        base::PrintSystemLine(text);
}

// If the localized pattern cannot be formatted, the English one is tried; if that fails too, the
// result is a lone line feed.
std::u16string ExecutionFailedLine(std::string_view utf8Error) {
    const std::u16string error = base::Utf8ToUtf16(utf8Error);
    const std::array<base::PrintfArgument, 1> inserts{std::u16string_view(error)};
    std::u16string line;
    if (auto text = base::FormatPrintfText(base::LoadLocalizedString(StringId::ActionScriptExecutionFailed), inserts))
        line = std::move(*text);
    else if (auto english = base::FormatPrintfText(base::EnglishText(StringId::ActionScriptExecutionFailed), inserts))
        line = std::move(*english);
    if (line.size() > kFailedLineUnits) {
        // When unit 1022, the last one kept, is a high surrogate, its partner at 1023 would be cut
        // off, so the line ends at 1022 units.
        std::size_t cut = kFailedLineUnits;
        // Never keep half of a surrogate pair.
        if (line[cut - 1] >= 0xD800 && line[cut - 1] <= 0xDBFF) --cut;
        line.resize(cut);
    }
    line += u'\n';
    return line;
}

// Matched by name, so the list above does not depend on the numbering of the builtins. An index
// past the table gives false and is never used to read it.
bool IsKeyboardOutputBuiltin(std::uint16_t builtinIndex) {
    if (builtinIndex >= kBuiltinCount) return false;
    const std::string_view name = kBuiltinNames[builtinIndex];
    for (const std::string_view output : kKeyboardOutputBuiltins)
        if (name == output) return true;
    return false;
}

// True when the code holds exactly one output call and no backward jump spans it. It is a scan of
// positions and not of execution, so two outputs in opposite branches of a condition already give
// false.
bool HasSingleOutputOutsideLoops(const Program& program) {
    const auto& code = program.instructions;
    // The size of the code stands for "none found yet", as no instruction has that index.
    std::size_t outputAt = code.size();
    for (std::size_t i = 0; i < code.size(); ++i) {
        // A plugin call counts as output whatever it does, since the program does not tell.
        const bool output = code[i].Op() == OpCode::CallPlugin ||
                            (code[i].Op() == OpCode::CallBuiltin && IsKeyboardOutputBuiltin(CallIndex(code[i].operand)));
        if (!output) continue;
        if (outputAt != code.size()) return false;
        outputAt = i;
    }
    if (outputAt == code.size()) return false;
    for (std::size_t j = 0; j < code.size(); ++j) {
        if (code[j].Op() != OpCode::Jump && code[j].Op() != OpCode::JumpIfFalse) continue;
        const std::size_t target = code[j].operand;
        // A jump back to or before the output from a place at or after it can repeat the output.
        // With the output at 5, a jump at 8 to 3 encloses it and gives false; a jump at 4 to 2
        // ends before it, and a jump at 3 to 7 goes forward, so both are ignored.
        if (target <= j && target <= outputAt && outputAt <= j) return false;
    }
    return true;
}

void NotifyPluginUnavailable(std::string_view pluginNameUtf8, const config::TriggerContext& trigger,
                             const PrintSink& printSink) {
    // Where a sink is set, the callers have already delivered their failure line to it, so no
    // toast is shown on top.
    if (printSink) return;
    const std::u16string action = trigger.action_name.empty()
                                      ? base::LoadLocalizedString(StringId::PluginUnavailableScriptName)
                                      : trigger.action_name;
    const std::u16string text = base::FormatMessageText(base::LoadLocalizedString(StringId::PluginUnavailableToastText),
                                                        {action, base::Utf8ToUtf16(pluginNameUtf8)});
    ShowToastIfEnabled(base::LoadLocalizedString(StringId::PluginUnavailableToastTitle), text);
}

// The provider reports through result and displayName. result is read only for Found, and
// displayName only for Unavailable. NotFound fails without a line.
bool RunPluginEngineScript(std::string_view bodyText, std::string_view engineKey,
                           std::optional<std::int32_t> pluginTimeoutMs, ExecutionContext& context) {
    IPluginBuiltinProvider* provider = GetPluginBuiltinProvider();
    if (provider == nullptr) return false;
    BuiltinResult result;
    std::string displayName;
    switch (provider->RunEngineScript(engineKey, bodyText, pluginTimeoutMs, context, result, displayName)) {
        case PluginBuiltinLookup::Found:
            if (!result.ok) DeliverRunLine(ExecutionFailedLine(result.error), context.printSink);
            return result.ok;
        case PluginBuiltinLookup::Unavailable: {
            std::u16string line = base::FormatMessageText(
                base::LoadLocalizedString(StringId::ActionScriptEngineUnavailable),
                {base::Utf8ToUtf16(displayName), base::Utf8ToUtf16(engineKey)});
            line += u'\n';
            DeliverRunLine(line, context.printSink);
            NotifyPluginUnavailable(displayName, context.trigger, context.printSink);
            return false;
        }
        case PluginBuiltinLookup::NotFound: return false;
    }
    // Reached only if the provider returns a value outside the three cases.
    return false;
}

bool RunActionScript(std::string_view bodyText, std::string_view engineKey, std::optional<std::int32_t> pluginTimeoutMs,
                     bool ahkWait, const config::TriggerContext& trigger, std::stop_token stopToken,
                     const PrintSink& printSink) {
    // Declared first and so destroyed last: the named locks are held until the execution context
    // is gone, on each way out, exceptions included.
    const RunLockRelease locks;
    if (engineKey == "steps" || engineKey == "script")
        return RunCompiledBody(bodyText, engineKey, trigger, std::move(stopToken), printSink);
    ExecutionContext context;
    FillContext(context, trigger, std::move(stopToken), printSink);
    if (engineKey == "ahk") return RunAutoHotkeyBody(bodyText, ahkWait, context);
    return RunPluginEngineScript(bodyText, engineKey, pluginTimeoutMs, context);
}

}  // namespace vn::scripting
