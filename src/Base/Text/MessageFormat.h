#pragma once
// Fills %1-style inserts in a localized template with the rules of the system message formatter, so a
// translated text behaves the same in both builds:
//   %1 .. %99   the first .. 99th insert text (two digits at most: "%123" is insert 12, then "3");
//               a "!format!" after the number is accepted and ignored (inserts are always texts)
//   %n          a line break (CR LF)          %r  a carriage return       %t  a tab
//   %0          ends the output here          %<other>  that character (%% gives one percent sign)
// A template that names an insert beyond the list is not formatted: the template comes back unchanged.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace vn::base {

// Owned texts. An empty list returns the template unchanged, escapes and all.
std::u16string FormatMessageText(std::u16string_view templateText, std::span<const std::u16string> inserts);
std::u16string FormatMessageText(std::u16string_view templateText, std::initializer_list<std::u16string> inserts);
// Borrowed texts, formatted even when the list is empty (a null pointer counts as an empty text).
std::u16string FormatMessageText(std::u16string_view templateText, std::span<const char16_t* const> inserts);

}  // namespace vn::base
