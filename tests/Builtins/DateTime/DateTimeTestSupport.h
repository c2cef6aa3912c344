#pragma once
// Instants and calendar times for the DateTime tests, built with the routines under test only where
// those have tests of their own (DaysFromCivil against a count of every day).
#include <optional>
#include <string>

#include "Builtins/DateTime/Clock.h"
#include "Builtins/DateTime/IsoDateTime.h"

namespace vn::scripting::testing {

// The file time of a UTC calendar time.
inline std::uint64_t FileTimeOfUtc(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                                   std::int32_t minute, std::int32_t second) {
    const std::int64_t seconds = DaysFromCivil(year, month, day) * 86'400 + hour * 3'600 + minute * 60 + second;
    return static_cast<std::uint64_t>(seconds + kSecondsFrom1601To1970) * kFileTimeUnitsPerSecond;
}

// A calendar time with its platform weekday (0 Sunday).
inline CalendarTime At(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour, std::int32_t minute,
                       std::int32_t second) {
    const std::int64_t dayNumber = DaysFromCivil(year, month, day);
    return {year, month, day, hour, minute, second, static_cast<std::int32_t>((((dayNumber + 3) % 7 + 7) % 7 + 1) % 7)};
}

inline std::string Describe(const std::optional<CalendarTime>& time) {
    if (!time) return "fails";
    return std::to_string(time->year) + "-" + std::to_string(time->month) + "-" + std::to_string(time->day) + " " +
           std::to_string(time->hour) + ":" + std::to_string(time->minute) + ":" + std::to_string(time->second) + " w" +
           std::to_string(time->weekday);
}

}  // namespace vn::scripting::testing
