/*
 * Turns a message id and one name into a length-limited text, which is then either printed as a
 * System line or set as the failure of a builtin.
 */
#include "Builtins/Serial/SerialMessages.h"

#include <optional>
#include <string>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Text/PrintfFormat.h"
#include "Base/Text/Utf.h"

namespace vn::scripting {
namespace {

constexpr std::size_t kLongestLogLine = 1023;
constexpr std::size_t kLongestFailure = 511;

// A translation that does not format falls back to the English text.
std::u16string FormatWithName(base::StringId id, std::u16string_view name, std::size_t longest) {
    std::optional<std::u16string> text = base::FormatPrintfText(base::LoadLocalizedString(id, 1024), {name});
    if (!text) text = base::FormatPrintfText(base::EnglishText(id), {name});
    if (!text) text = std::u16string(name);
    // The limit counts UTF-16 units of the finished text, name included. For a failure it applies
    // before the conversion to UTF-8, so the result can be longer in bytes.
    if (text->size() > longest) text->resize(longest);
    return *text;
}

}  // namespace

void LogSerialOpenFailure(base::StringId id, std::u16string_view port) {
    base::PrintSystemLine(FormatWithName(id, port, kLongestLogLine));
}

bool FailWithTextMessage(BuiltinResult& result, base::StringId id, std::u16string_view text) {
    return result.FailWithText(base::Utf16ToUtf8(FormatWithName(id, text, kLongestFailure)));
}

}  // namespace vn::scripting
