#pragma once
// Dates and times as scripts carry them: ISO 8601 text, local with an offset or UTC with "Z". One
// grammar is read (ParseIsoDateTime), two forms are written, and a written time is brought to the
// machine's local time through the current clock (Clock.h). Precision is one second: fractions are
// read and dropped. Day numbers count days since 1970-01-01 in the proleptic Gregorian calendar; file
// times count 100-nanosecond intervals since 1601-01-01T00:00:00Z.
//
// Thread: any. Nothing is kept between calls; the zone is read anew at each conversion.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Builtins/DateTime/Clock.h"

namespace vn::scripting {

enum class IsoZone : std::uint8_t {
    Local = 0,   // no designator: the time is local time
    Utc = 1,     // "Z" or "z"
    Offset = 2,  // a numeric offset
};

// What a text said, as written. offsetMinutes is positive east of UTC (UTC = written time minus the
// offset) and 0 unless zone is Offset.
struct IsoDateTime {
    std::int32_t year = 1970;
    std::int32_t month = 1;
    std::int32_t day = 1;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    IsoZone zone = IsoZone::Local;
    std::int32_t offsetMinutes = 0;

    friend bool operator==(const IsoDateTime&, const IsoDateTime&) = default;
};

// A time in the machine's local zone.
struct LocalDateTime {
    std::int32_t year = 1970;
    std::int32_t month = 1;
    std::int32_t day = 1;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;

    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

inline constexpr std::int64_t kFileTimeUnitsPerSecond = 10'000'000;
// 1970-01-01 is this many seconds after 1601-01-01 (116444736000000000 file-time units).
inline constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;

// The whole text in one of the shapes YYYY-MM-DD, YYYY-MM-DDThh:mm, YYYY-MM-DDThh:mm:ss and
// YYYY-MM-DDThh:mm:ss.f (1 to 9 fraction digits after "." or ","), each with a time optionally followed
// by Z, ±hh, ±hh:mm or ±hhmm (at most 18:00); "T" may be "t" or a space; ASCII digits only; fields in
// range (years 1601 to 9999). Nothing when the text is anything else.
std::optional<IsoDateTime> ParseIsoDateTime(std::u16string_view text);

// The local time a written time stands for: a Local one as written; a UTC or offset one converted under
// the current clock's zone. Nothing when the instant precedes 1601-01-01 UTC, the zone cannot be read,
// the platform refuses, or the local time falls outside the valid ranges (such as year 10000).
std::optional<LocalDateTime> IsoDateTimeToLocal(const IsoDateTime& written);

// The local time of a file time and its offset from UTC in minutes (positive east), under the current
// clock's zone with that instant's daylight-saving rules. false when either step fails; the outputs are
// then unspecified.
[[nodiscard]] bool FileTimeToLocalWithOffset(std::uint64_t fileTime, LocalDateTime& local, std::int32_t& offsetMinutes);

// "2026-10-05T14:05:09-04:00": a file time in local time with its offset (UTC prints +00:00, never
// "Z"); empty text when FileTimeToLocalWithOffset fails.
std::u16string FormatLocalIsoDateTime(std::uint64_t fileTime);

// "2026-10-05T18:05:09Z": the fields as given, the year with at least four digits.
std::u16string FormatUtcIsoDateTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                                    std::int32_t minute, std::int32_t second);

// The day number of a date (1970-01-01 is 0, 1969-12-31 is -1). Computed in 64 bits: any 32-bit
// arguments give a result without overflow; outside the calendar's ranges the result is arithmetic only.
std::int64_t DaysFromCivil(std::int32_t year, std::int32_t month, std::int32_t day);

// The UTC calendar fields of a file time, as the platform's FileTimeToSystemTime gives them; nothing
// from 2^63 on, which that call refuses too.
std::optional<CalendarTime> UtcCalendarTimeOfFileTime(std::uint64_t fileTime);

}  // namespace vn::scripting
