/*
 * Turns text typed in the console into an action body for the given engine, or into nothing when
 * it is blank.
 */
#include "Console/ConsoleActionBody.h"

#include <string>

#include "Base/Text/Utf.h"

namespace vn::app {

std::optional<config::ActionBody> MakeConsoleActionBody(std::u16string_view text, std::string_view engine) {
    constexpr std::u16string_view kBlanks = u" \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::u16string_view::npos) return std::nullopt;
    const std::size_t last = text.find_last_not_of(kBlanks);
    std::u16string trimmed(text.substr(first, last - first + 1));
    // The text has at least one character here, so back() is valid. "Run()" becomes "Run();", and
    // "{ Run() }" stays as it is.
    if (engine == "script" && trimmed.back() != u';' && trimmed.back() != u'}') trimmed += u';';
    return config::MakeActionBody(engine, base::Utf16ToUtf8(trimmed));
}

}  // namespace vn::app
