/*
 * Tells whether a window class name is one of four fixed shell names, by comparing whole names and
 * not prefixes.
 */
#include "Builtins/Window/WindowBuiltinFrame.h"

namespace vn::scripting {
namespace {

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only A to Z change, by adding 32: 'P' (80) becomes 'p' (112).
        const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

bool IsShellClass(std::u16string_view className) {
    for (const std::u16string_view shell : {u"Shell_TrayWnd", u"Shell_SecondaryTrayWnd", u"Progman", u"WorkerW"}) {
        if (EqualsIgnoringAsciiCase(className, shell)) return true;
    }
    return false;
}

}  // namespace vn::scripting
