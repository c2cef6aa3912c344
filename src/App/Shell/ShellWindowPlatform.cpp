/*
 * Fills a localized template with two numbers, trying the user's language first and English
 * second; if neither can be formatted the line is empty, and the result is cut last.
 */
#include "App/Shell/ShellWindowPlatform.h"

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/PrintfFormat.h"

namespace vn::app {

std::u16string FormatCountLine(base::StringId id, std::int64_t count, std::int64_t of, std::size_t maxUnits) {
    std::optional<std::u16string> line = base::FormatPrintfText(base::LoadLocalizedString(id), {count, of});
    if (!line) line = base::FormatPrintfText(base::EnglishText(id), {count, of});
    std::u16string text = line.value_or(std::u16string{});
    if (text.size() > maxUnits) text.resize(maxUnits);
    return text;
}

}  // namespace vn::app
