#pragma once
// One problem that a compiler found in a script's source, and its localized one-line message.
// Both compilers make them; the configuration window's script check and the sandbox dry run show
// them beside the source; the action runner's log and the call-back runs take the formatted line.
// Plain data and pure functions (apart from reading the string tables): safe on any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Base/Strings/StringId.h"

namespace vn::scripting {

enum class DiagnosticCode : std::uint16_t {
#define VN_DIAGNOSTIC(name, code, stringId, placeholders) name = code,
#include "Scripting/DiagnosticCodes.def"
#undef VN_DIAGNOSTIC
};

struct Diagnostic {
    std::uint16_t code = 0;            // a DiagnosticCode; other numbers format as a safety-check failure
    std::uint32_t line = 0;            // 1-based; 0 when there is none
    std::uint32_t column = 0;          // 1-based, in UTF-16 units; 0 when there is none
    std::vector<std::string> arguments;  // UTF-8 texts for %1, %2, ... in order

    Diagnostic() = default;
    Diagnostic(DiagnosticCode codeValue, std::uint32_t lineValue, std::uint32_t columnValue,
               std::vector<std::string> argumentTexts = {})
        : code(static_cast<std::uint16_t>(codeValue)),
          line(lineValue),
          column(columnValue),
          arguments(std::move(argumentTexts)) {}

    bool operator==(const Diagnostic&) const = default;
};

struct DiagnosticMessage {
    base::StringId stringId;
    std::u16string_view englishText;
    unsigned placeholders;
};

// The message of the diagnostic's code. ArgumentCount takes its three-placeholder form only when it
// has at least four arguments and the third and fourth are the same bytes.
DiagnosticMessage DiagnosticText(const Diagnostic& diagnostic);

// The message in the user-interface language with %1..%n filled from the arguments (converted from
// UTF-8; a missing argument is empty, extra ones are ignored). Never fails.
std::u16string FormatDiagnostic(const Diagnostic& diagnostic);

// The message prefixed "Line %1: %2" when the diagnostic has a line, in UTF-8: the form compilers
// append to their message lists. The column is not part of it.
std::string FormatDiagnosticWithLine(const Diagnostic& diagnostic);

}  // namespace vn::scripting
