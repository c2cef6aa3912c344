#include "ConfigWindow/ScriptCheckRequest.h"

#include <string>

#include "Base/Text/CompiledPattern.h"
#include "Base/Text/Utf.h"
#include "ConfigWindow/ControlWire.h"
#include "Scripting/BytecodeVerifier.h"
#include "Scripting/Program.h"
#include "Scripting/ScriptText/CompileScriptText.h"
#include "Scripting/Steps/StepsCompiler.h"

namespace vn::app::control {
namespace {

enum class CheckKind : std::uint8_t { ScriptText = 0, Steps = 1, RegularExpression = 2 };

constexpr std::size_t kMaxRequestUnits = 65535;
constexpr std::size_t kMaxCheckedUnits = 16000;
constexpr std::uint16_t kVerificationFailed = 40;
constexpr std::uint16_t kRegexError = 50;

}  // namespace

std::string_view RegexErrorKindName(int engineErrorCode) noexcept {
    // The regular-expression library's compile error numbers.
    switch (engineErrorCode) {
    case 113: return "collate";                      // collating elements are not supported
    case 112: case 130: return "ctype";              // a character class name out of place or unknown
    case 101: case 102: case 103: case 107: return "escape";
    case 115: return "backref";                      // a reference to a group that does not exist
    case 106: return "brack";                        // no closing ]
    case 114: case 122: return "paren";              // an unclosed or unmatched parenthesis
    case 104: case 105: return "badbrace";           // {n,m} out of order or too big
    case 108: return "range";                        // a class range out of order
    case 121: return "space";                        // no memory for the pattern
    case 109: return "badrepeat";                    // nothing to repeat
    case 120: return "complexity";                   // the pattern is too large
    case 119: return "stack";                        // parentheses nested too deep
    default: return "other";
    }
}

std::optional<std::vector<std::uint8_t>> CheckScriptReply(std::span<const std::uint8_t> payload) {
    ControlPayloadReader reader(payload);
    std::uint8_t kind = 0;
    std::u16string text;
    if (!reader.ReadU8(kind) || !reader.ReadString(kMaxRequestUnits, text) || !reader.AtEnd() ||
        kind > static_cast<std::uint8_t>(CheckKind::RegularExpression))
        return std::nullopt;
    std::vector<std::uint8_t> reply;
    ControlReplyWriter writer(reply);
    writer.Begin();
    if (text.size() > kMaxCheckedUnits) {
        writer.U8(2).U16(0);
        return reply;
    }
    std::vector<scripting::Diagnostic> problems;
    if (static_cast<CheckKind>(kind) == CheckKind::RegularExpression) {
        base::PatternError error;
        if (!base::CompiledPattern::Compile(text, base::PatternFlag::NoJit, &error)) {
            scripting::Diagnostic problem;
            problem.code = kRegexError;
            problem.arguments = {std::string(RegexErrorKindName(error.code))};
            problems.push_back(std::move(problem));
        }
    } else {
        scripting::Program program;
        std::vector<std::string> messages;
        const std::string source = ToUtf8OrReplacement(text);
        const bool compiled = static_cast<CheckKind>(kind) == CheckKind::ScriptText
                                  ? scripting::CompileScriptText(source, program, messages, &problems)
                                  : scripting::CompileSteps(source, program, messages, &problems);
        std::vector<std::string> unverified;
        if (compiled && !scripting::VerifyProgram(program, unverified)) {
            scripting::Diagnostic problem;
            problem.code = kVerificationFailed;
            problems.push_back(std::move(problem));
        }
    }
    writer.U8(problems.empty() ? 0 : 1);
    WriteDiagnosticList(writer, problems);
    return reply;
}

}  // namespace vn::app::control
