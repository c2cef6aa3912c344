/*
 * Builds date and time display text by passing calendar fields to the current clock and merging
 * two finished texts through a localized form.
 */
#include "Builtins/DateTime/CultureDateText.h"

#include "Base/Strings/LocalizedStrings.h"

namespace vn::scripting {

std::u16string FormatCultureDate(const CalendarTime& time, DateFormatFlags flags,
                                 std::optional<std::u16string_view> picture) {
    return CurrentClock().FormatDate(time, flags, picture).value_or(std::u16string());
}

std::u16string FormatCultureTime(const CalendarTime& time, TimeFormatFlags flags,
                                 std::optional<std::u16string_view> picture) {
    return CurrentClock().FormatTime(time, flags, picture).value_or(std::u16string());
}

std::u16string JoinDateAndTime(std::u16string_view dateText, std::u16string_view timeText) {
    const std::u16string form = base::LoadLocalizedString(base::StringId::DateTimeJoinFormat);
    std::u16string joined;
    for (std::size_t i = 0; i < form.size(); ++i) {
        // The length test precedes the look at the next character, so a "%" that ends the form is
        // copied as it stands.
        if (form[i] == u'%' && i + 1 < form.size() && (form[i + 1] == u'1' || form[i + 1] == u'2')) {
            // Inserted text is not scanned again: a date text containing "%2" keeps it.
            joined += form[i + 1] == u'1' ? dateText : timeText;
            ++i;
        } else {
            joined += form[i];
        }
    }
    return joined;
}

}  // namespace vn::scripting
