/*
 * Finds a snippet by comparing UTF-8 names and returns a copy of its body. The overload without
 * settings takes the current snapshot and passes it to the other one, which prints a warning when
 * the name is not unique.
 */
#include "Builtins/Snippet/SnippetLookup.h"

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/PrintfFormat.h"
#include "Base/Text/Utf.h"
#include "Scripting/ScriptSettings.h"

namespace vn::scripting {
namespace {

constexpr std::size_t kWarningUnits = 2047;

void WarnDuplicate(std::u16string_view callerName, std::u16string_view name) {
    using base::StringId;
    const std::u16string localized = base::LoadLocalizedString(StringId::SnippetDuplicateName);
    auto line = base::FormatPrintfText(localized, {callerName, name}, kWarningUnits);
    // A translation that names other conversions falls back to the English text.
    if (!line) line = base::FormatPrintfText(base::EnglishText(StringId::SnippetDuplicateName), {callerName, name}, kWarningUnits);
    // If neither text can be formatted, the warning is dropped and the lookup goes on.
    if (line) base::PrintSystemLine(*line);
}

}  // namespace

std::optional<config::ActionBody> FindSnippetByName(std::u16string_view callerName, std::u16string_view name,
                                                    const config::Settings& settings) {
    const std::string wanted = base::Utf16ToUtf8(name);
    const config::Snippet* first = nullptr;
    std::size_t matches = 0;
    // Runs to the end even after a match, because the count decides whether to warn.
    for (const config::Snippet& snippet : settings.snippets) {
        if (snippet.name != wanted) continue;
        if (first == nullptr) first = &snippet;
        ++matches;
    }
    if (matches > 1) WarnDuplicate(callerName, name);
    if (first == nullptr) return std::nullopt;
    return first->body;
}

std::optional<config::ActionBody> FindSnippetByName(std::u16string_view callerName, std::u16string_view name) {
    // This shared pointer keeps the snapshot alive during the search; the returned body is a copy
    // and does not depend on it.
    const std::shared_ptr<const config::Settings> settings = CurrentScriptSettings();
    if (!settings) return std::nullopt;
    return FindSnippetByName(callerName, name, *settings);
}

}  // namespace vn::scripting
