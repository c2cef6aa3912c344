/*
 * Converts between ISO 8601 text, calendar fields and file times. ParseIsoDateTime checks shape
 * and ranges through a Reader that only moves forward; IsoDateTimeToLocal then turns a zoned time
 * into seconds since 1601 and passes it to FileTimeToLocalWithOffset, the one function here that
 * asks the current clock. FormatLocalIsoDateTime goes through that same function, so times read
 * and times written follow the same zone. DaysFromCivil and UtcCalendarTimeOfFileTime are inverse
 * calculations on the same eras, so a change to one needs a matching change to the other.
 */
#include "Builtins/DateTime/IsoDateTime.h"

#include <cstdio>
#include <cstdlib>

namespace vn::scripting {
namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;
// 1601-01-01 is day -134774 (11644473600 seconds before 1970-01-01).
constexpr std::int64_t kDayOf1601 = -kSecondsFrom1601To1970 / kSecondsPerDay;
// Unsigned because 2^63 is one more than a signed 64-bit integer can hold.
constexpr std::uint64_t kFirstRefusedFileTime = std::uint64_t{1} << 63;
constexpr std::int32_t kLargestOffsetMinutes = 18 * 60;

// Integer division and remainder rounding toward minus infinity, for day numbers before 1970.
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
// Differs from % for negative numbers: FloorMod(-1, 7) is 6, while -1 % 7 is -1.
constexpr std::int64_t FloorMod(std::int64_t a, std::int64_t b) { return a - FloorDiv(a, b) * b; }

// Century years are leap years only when 400 divides them: 2000 is one, 1900 is not.
bool IsLeapYear(std::int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be 1 to 12, since it indexes the table without a check.
std::int32_t DaysInMonth(std::int32_t year, std::int32_t month) {
    constexpr std::int32_t kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && IsLeapYear(year)) return 29;
    return kLengths[month - 1];
}

// The valid ranges, used by the parser and again after every conversion to local time.
bool FieldsInRange(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour, std::int32_t minute,
                   std::int32_t second) {
    // The month is tested before DaysInMonth is called on the next line; the other order would
    // index outside its table.
    if (year < 1601 || year > 9999 || month < 1 || month > 12) return false;
    if (day < 1 || day > DaysInMonth(year, month)) return false;
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

// Reads the text left to right; every accessor answers "no" past the end instead of reading there.
class Reader {
public:
    explicit Reader(std::u16string_view text) : text_(text) {}

    bool AtEnd() const { return position_ == text_.size(); }
    std::size_t Position() const { return position_; }
    std::size_t Size() const { return text_.size(); }

    // Moves on only when the character matches, so after a "no" the caller can try another
    // character at the same place.
    bool Take(char16_t expected) {
        if (AtEnd() || text_[position_] != expected) return false;
        ++position_;
        return true;
    }
    bool TakeEither(char16_t a, char16_t b) { return Take(a) || Take(b); }
    bool NextIsDigit() const { return !AtEnd() && text_[position_] >= u'0' && text_[position_] <= u'9'; }
    // Reads exactly count digits, or answers nothing. Digits before the failing character stay
    // consumed, so a caller has to give up on the text rather than try another shape. The callers
    // ask for at most four, which cannot overflow the value.
    std::optional<std::int32_t> Digits(int count) {
        std::int32_t value = 0;
        for (int i = 0; i < count; ++i) {
            if (!NextIsDigit()) return std::nullopt;
            value = value * 10 + (text_[position_++] - u'0');
        }
        return value;
    }

private:
    std::u16string_view text_;
    std::size_t position_ = 0;
};

// The zone designator at the reader's position, through the end of the text: Z, ±hh, ±hh:mm or ±hhmm.
bool ReadZone(Reader& reader, IsoDateTime& parsed) {
    // Nothing may follow the letter: "Z" at the end passes, "Z1" does not.
    if (reader.TakeEither(u'Z', u'z')) {
        parsed.zone = IsoZone::Utc;
        return reader.AtEnd();
    }
    std::int32_t sign = 1;
    if (reader.Take(u'-')) sign = -1;
    else if (!reader.Take(u'+')) return false;
    const std::optional<std::int32_t> hours = reader.Digits(2);
    if (!hours) return false;
    std::int32_t minutes = 0;
    if (!reader.AtEnd()) {
        // The result is ignored because the colon is optional. Two digits must follow either way,
        // so "+0530" and "+05:30" both pass and "+05:" fails.
        reader.Take(u':');
        const std::optional<std::int32_t> written = reader.Digits(2);
        if (!written || !reader.AtEnd()) return false;
        minutes = *written;
    }
    // The limit applies to hours and minutes together: +18:00 is 1080 minutes and passes, +18:01
    // is 1081 and fails.
    if (minutes > 59 || *hours * 60 + minutes > kLargestOffsetMinutes) return false;
    parsed.zone = IsoZone::Offset;
    // The sign covers the whole sum, so -03:30 gives -210, and -00:30 gives -30 although its hours
    // are zero.
    parsed.offsetMinutes = sign * (*hours * 60 + minutes);
    return true;
}

// The time and zone after the date's ten characters.
bool ReadTimeAndZone(Reader& reader, IsoDateTime& parsed) {
    if (!reader.Take(u'T') && !reader.Take(u't') && !reader.Take(u' ')) return false;
    const std::optional<std::int32_t> hour = reader.Digits(2);
    if (!hour || !reader.Take(u':')) return false;
    const std::optional<std::int32_t> minute = reader.Digits(2);
    if (!minute) return false;
    parsed.hour = *hour;
    parsed.minute = *minute;
    if (reader.AtEnd()) return true;
    // Without a colon after the minutes, the rest has to be a zone, as in "10:15+02:00"; seconds
    // may be left out, minutes may not.
    if (!reader.Take(u':')) return ReadZone(reader, parsed);
    const std::optional<std::int32_t> second = reader.Digits(2);
    if (!second) return false;
    parsed.second = *second;
    if (reader.AtEnd()) return true;
    if (reader.TakeEither(u'.', u',')) {
        // A tenth digit is not read here; being no zone designator, it rejects the text below.
        int fractionDigits = 0;
        while (fractionDigits < 9 && reader.NextIsDigit()) {
            // The digit is read only to move past it; its value is dropped, so the time is cut to
            // the whole second, not rounded.
            reader.Digits(1);
            ++fractionDigits;
        }
        if (fractionDigits == 0) return false;
        if (reader.AtEnd()) return true;
    }
    return ReadZone(reader, parsed);
}

// The weekday is left behind, as LocalDateTime has no field for it.
LocalDateTime LocalOf(const CalendarTime& time) {
    return {time.year, time.month, time.day, time.hour, time.minute, time.second};
}

}  // namespace

// Digits are collected first and judged last: 2025-02-29 and 24:00 have the right shape and fail
// only at the range test.
std::optional<IsoDateTime> ParseIsoDateTime(std::u16string_view text) {
    Reader reader(text);
    IsoDateTime parsed;
    const std::optional<std::int32_t> year = reader.Digits(4);
    if (!year || !reader.Take(u'-')) return std::nullopt;
    const std::optional<std::int32_t> month = reader.Digits(2);
    if (!month || !reader.Take(u'-')) return std::nullopt;
    const std::optional<std::int32_t> day = reader.Digits(2);
    if (!day) return std::nullopt;
    parsed.year = *year;
    parsed.month = *month;
    parsed.day = *day;
    // A date alone skips this call and keeps the defaults of IsoDateTime: midnight, local time.
    if (!reader.AtEnd() && !ReadTimeAndZone(reader, parsed)) return std::nullopt;
    if (!reader.AtEnd()) return std::nullopt;
    if (!FieldsInRange(parsed.year, parsed.month, parsed.day, parsed.hour, parsed.minute, parsed.second))
        return std::nullopt;
    return parsed;
}

std::optional<LocalDateTime> IsoDateTimeToLocal(const IsoDateTime& written) {
    if (written.zone == IsoZone::Local)
        return LocalDateTime{written.year, written.month, written.day, written.hour, written.minute, written.second};
    // Seconds since 1970 as if the written time were UTC; the year is at most 9999 (or any 32-bit value
    // from a caller), so these 64-bit sums stay far from overflow.
    const std::int64_t seconds = DaysFromCivil(written.year, written.month, written.day) * kSecondsPerDay +
                                 std::int64_t{written.hour} * 3600 + std::int64_t{written.minute} * 60 + written.second;
    // The offset is subtracted to reach UTC: 12:00 at +02:00 is 10:00 UTC.
    const std::int64_t since1601 = seconds + kSecondsFrom1601To1970 - std::int64_t{written.offsetMinutes} * 60;
    // Must come before the cast to unsigned below, where a negative count would become a huge one.
    // 1601-01-01T00:00+01:00 gives -3600 and stops here.
    if (since1601 < 0) return std::nullopt;
    // Keeps the multiplication below from wrapping. The largest count let through, 922337203685
    // seconds, still gives a file time under 2^63.
    if (since1601 > static_cast<std::int64_t>(kFirstRefusedFileTime / kFileTimeUnitsPerSecond)) return std::nullopt;
    LocalDateTime local;
    std::int32_t offset = 0;
    if (!FileTimeToLocalWithOffset(static_cast<std::uint64_t>(since1601) * kFileTimeUnitsPerSecond, local, offset))
        return std::nullopt;
    // The zone can move a valid instant out of range: 9999-12-31T23:00Z at two hours east is in
    // year 10000.
    if (!FieldsInRange(local.year, local.month, local.day, local.hour, local.minute, local.second)) return std::nullopt;
    return local;
}

// The offset is not asked of the clock but measured: the local fields minus the UTC fields of the
// same instant.
bool FileTimeToLocalWithOffset(std::uint64_t fileTime, LocalDateTime& local, std::int32_t& offsetMinutes) {
    const std::optional<CalendarTime> utc = UtcCalendarTimeOfFileTime(fileTime);
    if (!utc) return false;
    const std::optional<CalendarTime> converted = CurrentClock().UtcToLocal(*utc);
    if (!converted) return false;
    local = LocalOf(*converted);
    // The day difference handles a change of date between the two. For 02:00 UTC and 22:00 local
    // on the day before, it is -1, giving -24 + 22 - 2 = -4 hours; the hours alone would give +20.
    const std::int64_t dayDifference =
        DaysFromCivil(local.year, local.month, local.day) - DaysFromCivil(utc->year, utc->month, utc->day);
    const std::int64_t seconds = (dayDifference * 24 + std::int64_t{local.hour} - utc->hour) * 3600 +
                                 (std::int64_t{local.minute} - utc->minute) * 60 +
                                 (std::int64_t{local.second} - utc->second);
    // A platform's answer is a few hours from UTC; anything beyond 32 bits of minutes is no local time.
    const std::int64_t minutes = seconds / 60;
    if (minutes < INT32_MIN || minutes > INT32_MAX) return false;
    offsetMinutes = static_cast<std::int32_t>(minutes);
    return true;
}

std::u16string FormatLocalIsoDateTime(std::uint64_t fileTime) {
    LocalDateTime local;
    std::int32_t offset = 0;
    if (!FileTimeToLocalWithOffset(fileTime, local, offset)) return {};
    // The sign is printed apart from the digits, so both parts must be positive: -210 gives 210,
    // then 3 and 30, written "-03:30". Widening first matters because the smallest 32-bit value
    // has no 32-bit positive counterpart.
    const std::int64_t magnitude = std::llabs(std::int64_t{offset});
    char buffer[96];
    const int length = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d%c%02lld:%02lld", local.year,
                                     local.month, local.day, local.hour, local.minute, local.second,
                                     offset >= 0 ? '+' : '-', static_cast<long long>(magnitude / 60),
                                     static_cast<long long>(magnitude % 60));
    // snprintf returns the full length even when it cuts the text, so this range is valid only
    // while the buffer holds the longest result. Recheck its size when changing the format.
    return std::u16string(buffer, buffer + length);
}

std::u16string FormatUtcIsoDateTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                                    std::int32_t minute, std::int32_t second) {
    char buffer[96];
    const int length = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day, hour,
                                     minute, second);
    return std::u16string(buffer, buffer + length);
}

// Traced for 1970-01-01: y is 1969, era 4, yearOfEra 369, dayOfYear 307 and dayOfEra 135081;
// 584388 + 135081 - 719469 is 0.
std::int64_t DaysFromCivil(std::int32_t year, std::int32_t month, std::int32_t day) {
    // The year starts on 1 March, so a leap day ends it; eras of 400 years repeat exactly.
    const std::int64_t y = std::int64_t{year} - (month <= 2 ? 1 : 0);
    // Rounding down keeps yearOfEra within 0 to 399 for negative years too: -1 falls in era -1 as
    // year 399.
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yearOfEra = y - era * 400;
    // March counts as month 0, and the fraction gives the days before each month: 0 for March, 31
    // for April. Adding day makes the count start at 1, hence 719469 below where the inverse uses
    // 719468.
    const std::int64_t dayOfYear = (153 * FloorMod(std::int64_t{month} + 9, 12) + 2) / 5 + day;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + dayOfEra - 719'469;
}

std::optional<CalendarTime> UtcCalendarTimeOfFileTime(std::uint64_t fileTime) {
    if (fileTime >= kFirstRefusedFileTime) return std::nullopt;
    // Dividing drops the part below one second.
    const auto seconds = static_cast<std::int64_t>(fileTime / kFileTimeUnitsPerSecond);
    const std::int64_t dayNumber = kDayOf1601 + seconds / kSecondsPerDay;
    const std::int64_t secondOfDay = seconds % kSecondsPerDay;
    // The inverse of DaysFromCivil, on the same March-based eras.
    const std::int64_t shifted = dayNumber + 719'468;
    const std::int64_t era = FloorDiv(shifted, 146'097);
    const std::int64_t dayOfEra = shifted - era * 146'097;
    // Takes the leap days out before dividing by 365. On the era's last day, 146096, this is
    // 146096 - 100 + 4 - 1 = 145999, giving year 399; without the last term it would give 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;  // 0 is March
    const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    CalendarTime time;
    // January and February belong to the March-based year before, so they get one year back.
    time.year = static_cast<std::int32_t>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    time.month = static_cast<std::int32_t>(month);
    // dayOfYear starts at 0 here: 31 gives monthIndex 1, and 31 - 31 + 1 is 1 April.
    time.day = static_cast<std::int32_t>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    time.hour = static_cast<std::int32_t>(secondOfDay / 3600);
    time.minute = static_cast<std::int32_t>(secondOfDay / 60 % 60);
    time.second = static_cast<std::int32_t>(secondOfDay % 60);
    // The platform's weekday is the ISO weekday (1 Monday to 7 Sunday) mod 7: 0 is Sunday.
    time.weekday = static_cast<std::int32_t>((FloorMod(dayNumber + 3, 7) + 1) % 7);
    return time;
}

}  // namespace vn::scripting
