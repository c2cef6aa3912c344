/*
 * Turns a Diagnostic into one line of text in steps that build on each other. DiagnosticText picks
 * the string id, English text and placeholder count; FormatDiagnostic loads the localized template
 * and fills it; FormatDiagnosticWithLine adds the line number and converts to UTF-8. The
 * placeholder count from the first step limits how many arguments the second uses.
 */
#include "Scripting/Diagnostic.h"

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/MessageFormat.h"
#include "Base/Text/Utf.h"

namespace vn::scripting {
namespace {

constexpr DiagnosticMessage Message(base::StringId id, unsigned placeholders) {
    return {id, {}, placeholders};
}

}  // namespace

DiagnosticMessage DiagnosticText(const Diagnostic& diagnostic) {
    // Stays in force when no case matches the code.
    DiagnosticMessage message = Message(base::StringId::ScriptFailedSafetyCheck, 0);
    switch (diagnostic.code) {
#define VN_DIAGNOSTIC(name, code, stringId, placeholders) \
    case code: message = Message(base::StringId::stringId, placeholders); break;
#include "Scripting/DiagnosticCodes.def"
#undef VN_DIAGNOSTIC
        default: break;
    }
    // The size test guards the two reads after it. If both are "2", the message takes three
    // inserts and the repeated fourth is dropped.
    if (diagnostic.code == static_cast<std::uint16_t>(DiagnosticCode::ArgumentCount) &&
        diagnostic.arguments.size() >= 4 && diagnostic.arguments[2] == diagnostic.arguments[3])
        message = Message(base::StringId::DiagnosticArgumentCountExact, 3);
    message.englishText = base::EnglishText(message.stringId);
    return message;
}

std::u16string FormatDiagnostic(const Diagnostic& diagnostic) {
    const DiagnosticMessage message = DiagnosticText(diagnostic);
    std::vector<std::u16string> inserts(message.placeholders);
    for (unsigned i = 0; i < message.placeholders && i < diagnostic.arguments.size(); ++i)
        inserts[i] = base::Utf8ToUtf16(diagnostic.arguments[i]);
    const std::u16string templateText =
        base::LoadLocalizedString(static_cast<unsigned>(message.stringId), message.englishText, 1024);
    return base::FormatMessageText(templateText, inserts);
}

std::string FormatDiagnosticWithLine(const Diagnostic& diagnostic) {
    std::u16string text = FormatDiagnostic(diagnostic);
    if (diagnostic.line != 0) {
        // Decimal digits are ASCII, so copying char by char gives valid UTF-16.
        const std::string line = std::to_string(diagnostic.line);
        text = base::FormatMessageText(base::LoadLocalizedString(base::StringId::DiagnosticWithLine, 1024),
                                      {std::u16string(line.begin(), line.end()), std::move(text)});
    }
    return base::Utf16ToUtf8(text);
}

}  // namespace vn::scripting
