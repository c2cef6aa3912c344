// The system's clock, zone and date and time formats, read anew at every call.
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "Base/Win32/WideText.h"
#include "Builtins/DateTime/Clock.h"

namespace vn::scripting {
namespace {

bool FitsWord(std::int32_t value) { return value >= 0 && value <= 0xFFFF; }

std::optional<SYSTEMTIME> ToSystemTime(const CalendarTime& time) {
    for (const std::int32_t field : {time.year, time.month, time.day, time.hour, time.minute, time.second, time.weekday})
        if (!FitsWord(field)) return std::nullopt;
    SYSTEMTIME system{};
    system.wYear = static_cast<WORD>(time.year);
    system.wMonth = static_cast<WORD>(time.month);
    system.wDayOfWeek = static_cast<WORD>(time.weekday);
    system.wDay = static_cast<WORD>(time.day);
    system.wHour = static_cast<WORD>(time.hour);
    system.wMinute = static_cast<WORD>(time.minute);
    system.wSecond = static_cast<WORD>(time.second);
    return system;
}

CalendarTime FromSystemTime(const SYSTEMTIME& system) {
    return {system.wYear, system.wMonth, system.wDay, system.wHour, system.wMinute, system.wSecond, system.wDayOfWeek};
}

// The zone's rules for one year. SystemTimeToTzSpecificLocalTimeEx would pick them itself, but under
// Wine 8 it is an unimplemented export and calling it ends the process; so the year's rules are asked
// for and handed to SystemTimeToTzSpecificLocalTime. When the system has no rules for the year (a zone
// without dynamic data, or without a registry key), or the user turned dynamic rules off, the zone's
// current rules stand in: a conversion with them beats none.
TIME_ZONE_INFORMATION RulesForYear(DYNAMIC_TIME_ZONE_INFORMATION& zone, std::int32_t year) {
    TIME_ZONE_INFORMATION rules{};
    if (!zone.DynamicDaylightTimeDisabled && FitsWord(year) &&
        ::GetTimeZoneInformationForYear(static_cast<USHORT>(year), &zone, &rules))
        return rules;
    rules.Bias = zone.Bias;
    static_assert(sizeof rules.StandardName == sizeof zone.StandardName);
    std::copy(std::begin(zone.StandardName), std::end(zone.StandardName), std::begin(rules.StandardName));
    rules.StandardDate = zone.StandardDate;
    rules.StandardBias = zone.StandardBias;
    std::copy(std::begin(zone.DaylightName), std::end(zone.DaylightName), std::begin(rules.DaylightName));
    rules.DaylightDate = zone.DaylightDate;
    rules.DaylightBias = zone.DaylightBias;
    return rules;
}

// The platform's two-call pattern: the length (with the terminator), then the text. Nothing when either
// call fails.
template <typename Call>
std::optional<std::u16string> FormattedText(Call call) {
    const int needed = call(nullptr, 0);
    if (needed <= 0) return std::nullopt;
    std::wstring buffer(static_cast<std::size_t>(needed), L'\0');
    const int written = call(buffer.data(), needed);
    if (written <= 0) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(written - 1));
    return base::ToUtf16(buffer);
}

class Win32Clock final : public IClock {
public:
    std::uint64_t SystemFileTime() const override {
        FILETIME now{};
        ::GetSystemTimeAsFileTime(&now);
        return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    }

    std::optional<CalendarTime> UtcToLocal(const CalendarTime& utc) const override {
        const std::optional<SYSTEMTIME> universal = ToSystemTime(utc);
        if (!universal) return std::nullopt;
        DYNAMIC_TIME_ZONE_INFORMATION zone{};
        if (::GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return std::nullopt;
        const TIME_ZONE_INFORMATION rules = RulesForYear(zone, utc.year);
        SYSTEMTIME local{};
        if (!::SystemTimeToTzSpecificLocalTime(&rules, &*universal, &local)) return std::nullopt;
        return FromSystemTime(local);
    }

    std::optional<std::u16string> FormatDate(const CalendarTime& time, DateFormatFlags flags,
                                             std::optional<std::u16string_view> picture) const override {
        const std::optional<SYSTEMTIME> system = ToSystemTime(time);
        if (!system) return std::nullopt;
        const std::wstring format = picture ? base::ToWide(*picture) : std::wstring();
        return FormattedText([&](wchar_t* buffer, int size) {
            return ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, static_cast<DWORD>(flags), &*system,
                                     picture ? format.c_str() : nullptr, buffer, size, nullptr);
        });
    }

    std::optional<std::u16string> FormatTime(const CalendarTime& time, TimeFormatFlags flags,
                                             std::optional<std::u16string_view> picture) const override {
        const std::optional<SYSTEMTIME> system = ToSystemTime(time);
        if (!system) return std::nullopt;
        const std::wstring format = picture ? base::ToWide(*picture) : std::wstring();
        return FormattedText([&](wchar_t* buffer, int size) {
            return ::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, static_cast<DWORD>(flags), &*system,
                                     picture ? format.c_str() : nullptr, buffer, size);
        });
    }
};

}  // namespace

const IClock& PlatformClock() {
    static const Win32Clock clock;
    return clock;
}

}  // namespace vn::scripting
