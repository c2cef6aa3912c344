/*
 * Reduces a program path to the executable name used for matching.
 */
#include "ExecutableName.h"

namespace vn::scripting {

std::u16string ExecutableNameFromArgument(std::u16string_view text) {
    const std::size_t slash = text.find_last_of(u"\\/");
    std::u16string name(slash == std::u16string_view::npos ? text : text.substr(slash + 1));
    // Without this return "C:\Tools\" would become a bare ".exe".
    if (name.empty()) return name;
    if (name.find(u'.') == std::u16string::npos) name += u".exe";
    return name;
}

}  // namespace vn::scripting
