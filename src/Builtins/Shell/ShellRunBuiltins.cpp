// The Shell builtins that start programs: a Run-box command, a program with a verb and window style
// (waiting for it when asked), activate-or-run, Store apps, and the last exit code.
#include <cstdint>
#include <string>

#include "Builtins/Shell/ExecutableName.h"
#include "Builtins/Shell/ProgramPath.h"
#include "Builtins/Shell/ShellPlatform.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/ScriptConstants.h"

namespace vn::scripting {
namespace {

using base::StringId;

// Indexed by the ShellVerb constants, so the order must follow them. The assertion below pins only
// the first and the last.
constexpr std::u16string_view kVerbTexts[] = {u"open", u"edit", u"print", u"runas", u"properties", u"explore", u"find"};
// Indexed by the WindowStyle constants, whose numbers differ from the show commands: style 3,
// Hidden, selects kShowHidden, which is 0.
constexpr int kShowCommands[] = {kShowNormal, kShowMinimized, kShowMaximized, kShowHidden};

static_assert(ScriptConstantValue("ShellVerb.Open") == 0 && ScriptConstantValue("ShellVerb.Find") == 6);
static_assert(ScriptConstantValue("WindowStyle.Normal") == 0 && ScriptConstantValue("WindowStyle.Hidden") == 3);

// The stop token ends only the wait for the process start lock: nothing is waited for after the start.
bool OpenCommand(std::u16string_view command, const std::stop_token& stop) {
    std::u16string program, arguments;
    ResolveProgramPath(command, program, arguments, &PathExists);
    return ShellExecuteAndWait(program, arguments, u"open", kShowNormal, false, stop, nullptr);
}

}  // namespace

// Does not wait for the program, so true says only that the start succeeded, and the last exit
// code stays as it was.
BuiltinResult Bi_ShellRun(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ShellRun, args, result)) return result;
    result.value = Value::Bool(OpenCommand(args[0].AsText(), context.stopToken));
    return result;
}

BuiltinResult Bi_ShellRunProgram(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ShellRunProgram, args, result)) return result;
    const std::int64_t style = args[3].AsInteger();
    // Also guards the index into kShowCommands below.
    if (style < 0 || style > 3) {
        result.Fail(StringId::ShellWindowStyleInvalid);
        return result;
    }
    std::u16string verb;
    // The verb is a ShellVerb number or free text: 3 gives "runas", and text is passed on as
    // written, where empty means no verb. An integer outside 0 to 6 is not text either, so it
    // reaches the failure branch.
    if (args[2].IsInteger() && args[2].AsInteger() >= 0 && args[2].AsInteger() <= 6) {
        verb = kVerbTexts[args[2].AsInteger()];
    } else if (args[2].IsText()) {
        verb = args[2].AsText();
    } else {
        result.Fail(StringId::ShellVerbInvalid);
        return result;
    }
    const bool waitForExit = args[4].AsBool();
    std::int64_t exitCode = -1;
    const bool started = ShellExecuteAndWait(args[0].AsText(), args[1].AsText(), verb, kShowCommands[style],
                                             waitForExit, context.stopToken, waitForExit ? &exitCode : nullptr);
    // Only a waiting run touches the stored code. If it could not start or was stopped, -1
    // replaces the earlier code; a run that does not wait keeps it.
    if (waitForExit) context.lastExitCode = exitCode;
    result.value = Value::Bool(started);
    return result;
}

BuiltinResult Bi_ShellRunOrActivate(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ShellRunOrActivate, args, result)) return result;
    std::u16string program, arguments;
    ResolveProgramPath(args[0].AsText(), program, arguments, &PathExists);
    // Taken from the split program so that arguments stay out of the name: "notepad a.txt", when
    // no such path exists, gives "notepad" and then "notepad.exe".
    const std::u16string name = ExecutableNameFromArgument(program);
    if (!name.empty()) {
        // Tests whether a window was found, not whether it came to the front. A found window that
        // could not be activated answers false and no second instance is started; only an empty
        // optional leads to the start below.
        if (const std::optional<bool> activated = ActivateRunningProgram(name)) {
            result.value = Value::Bool(*activated);
            return result;
        }
    }
    result.value =
        Value::Bool(ShellExecuteAndWait(program, arguments, u"open", kShowNormal, false, context.stopToken, nullptr));
    return result;
}

BuiltinResult Bi_ShellRunStoreApp(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ShellRunStoreApp, args, result)) return result;
    // The answer for an empty name, which returns before the apps are listed, and for a name that
    // no app is chosen for.
    result.value = Value::Bool(false);
    const std::u16string& packageName = args[0].AsText();
    if (packageName.empty()) return result;
    const std::vector<StoreAppRow> apps = ListStoreApps();
    if (const auto chosen = ChooseStoreApp(apps, packageName, StoreAppSystemTextRules()))
        result.value = Value::Bool(ActivateStoreApp(*chosen));
    return result;
}

// Bi_ShellRunAndGetOutput and a waiting Bi_ShellRunProgram write this value; Bi_ShellRun,
// Bi_ShellRunOrActivate and Bi_ShellRunStoreApp leave it alone.
BuiltinResult Bi_ShellGetLastExitCode(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ShellGetLastExitCode, args, result)) return result;
    result.value = Value::Integer(context.lastExitCode);
    return result;
}

}  // namespace vn::scripting
