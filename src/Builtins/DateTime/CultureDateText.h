#pragma once
// Dates and times as text in the user's regional format, through the current clock (Clock.h): the
// user's default locale, read anew at every call.
//
// Thread: any.
#include <optional>
#include <string>
#include <string_view>

#include "Builtins/DateTime/Clock.h"

namespace vn::scripting {

// The date or time text of a calendar time in the flags' style, or written to the picture when there is
// one; empty text when the platform refuses.
std::u16string FormatCultureDate(const CalendarTime& time, DateFormatFlags flags,
                                 std::optional<std::u16string_view> picture);
std::u16string FormatCultureTime(const CalendarTime& time, TimeFormatFlags flags,
                                 std::optional<std::u16string_view> picture);

// A date and a time joined as the user-interface language joins them (string 545, "%1 %2"): each "%1"
// becomes the date, each "%2" the time, and every other character, a "%" before anything else
// included, is copied.
std::u16string JoinDateAndTime(std::u16string_view dateText, std::u16string_view timeText);

}  // namespace vn::scripting
