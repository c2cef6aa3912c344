/*
 * Computes the time, zone shifts and English date and time text by plain arithmetic, without
 * asking the system for a zone or a locale. UtcToLocal turns calendar fields into seconds since
 * 1970, adds the zone's offset and turns the sum back into fields. FormatDate and FormatTime
 * choose a picture and hand it to WritePicture, which cuts it into letter runs for AppendField to
 * fill in. All three check the calendar fields first, because the helpers index tables and count
 * days without checking again.
 */
#include "Builtins/DateTime/StandInClock.h"

#include <chrono>
#include <string>

#include "Builtins/DateTime/IsoDateTime.h"

namespace vn::scripting {
namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr std::int64_t kSecondsPerHour = 3'600;

// Sunday stands first so that an ISO weekday modulo 7 is the index: 7 becomes 0 and Monday stays
// 1.
constexpr std::u16string_view kDayNames[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                             u"Thursday", u"Friday", u"Saturday"};
constexpr std::u16string_view kMonthNames[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                               u"July",    u"August",   u"September", u"October", u"November", u"December"};
// English (United States), as the platform gives its styles.
constexpr std::u16string_view kShortDate = u"M/d/yyyy";
constexpr std::u16string_view kLongDate = u"dddd, MMMM d, yyyy";
constexpr std::u16string_view kLongTime = u"h:mm:ss tt";
constexpr std::u16string_view kShortTime = u"h:mm tt";
constexpr std::u16string_view kEra = u"A.D.";

// Negative before 1970. 2 January 1970, 01:00:05 gives 86400 + 3600 + 5 = 90005.
std::int64_t SecondsSince1970(const CalendarTime& time) {
    return DaysFromCivil(time.year, time.month, time.day) * kSecondsPerDay + std::int64_t{time.hour} * kSecondsPerHour +
           std::int64_t{time.minute} * 60 + time.second;
}

// 1 Monday to 7 Sunday.
std::int64_t IsoWeekday(std::int64_t dayNumber) { return ((dayNumber + 3) % 7 + 7) % 7 + 1; }

// The day of the month of the n-th Sunday (n from 1), or of the last one when n is 0.
std::int32_t SundayOf(std::int32_t year, std::int32_t month, int n) {
    const std::int64_t firstWeekday = IsoWeekday(DaysFromCivil(year, month, 1));
    // A month starting on a Wednesday (3) has its first Sunday on 1 + 4 = 5; one starting on a
    // Sunday (7) has it on 1.
    const auto firstSunday = static_cast<std::int32_t>(1 + (7 - firstWeekday) % 7);
    if (n > 0) return firstSunday + 7 * (n - 1);
    // A fifth Sunday exists when the first is on the 1st to the 3rd: 3 gives 31, but 4 would give
    // 32, so 25 is taken.
    return firstSunday + 28 <= 31 ? firstSunday + 28 : firstSunday + 21;  // months of 31 days only
}

// Whether a UTC instant falls in the Eastern zone's daylight-saving time of its UTC year.
bool EasternDaylightAt(std::int64_t utcSeconds, std::int32_t year) {
    const bool current = year >= 2007;
    const std::int32_t startMonth = current ? 3 : 4;
    const std::int32_t startDay = SundayOf(year, startMonth, current ? 2 : 1);
    const std::int32_t endMonth = current ? 11 : 10;
    // The 0 asks for the last Sunday; October has the 31 days that SundayOf counts on.
    const std::int32_t endDay = SundayOf(year, endMonth, current ? 1 : 0);
    // 02:00 standard time (UTC-5) and 02:00 daylight time (UTC-4).
    const std::int64_t start = DaysFromCivil(year, startMonth, startDay) * kSecondsPerDay + 7 * kSecondsPerHour;
    const std::int64_t end = DaysFromCivil(year, endMonth, endDay) * kSecondsPerDay + 6 * kSecondsPerHour;
    // The start second is already daylight time and the end second already standard time. For 2024
    // the bounds are 10 March 07:00 and 3 November 06:00 UTC.
    return utcSeconds >= start && utcSeconds < end;
}

// Fields that a platform calendar time may hold: from 1601 to the year of the largest file time.
bool IsValidCalendarTime(const CalendarTime& time) {
    if (time.year < 1601 || time.year > 30828 || time.month < 1 || time.month > 12 || time.day < 1) return false;
    // The month's length is the distance between two firsts, so leap years need no table: 1
    // February to 1 March 2024 is 29 days. December has to step into the next year.
    const std::int64_t nextMonth =
        time.month == 12 ? DaysFromCivil(time.year + 1, 1, 1) : DaysFromCivil(time.year, time.month + 1, 1);
    if (time.day > nextMonth - DaysFromCivil(time.year, time.month, 1)) return false;
    // A leap second (60) is refused, and the weekday field is not looked at.
    return time.hour >= 0 && time.hour <= 23 && time.minute >= 0 && time.minute <= 59 && time.second >= 0 &&
           time.second <= 59;
}

// Padding never shortens: with twoDigits 7 becomes 07, while longer numbers stay whole.
void AppendNumber(std::u16string& text, std::int64_t value, bool twoDigits) {
    const std::string digits = std::to_string(value);
    if (twoDigits && digits.size() < 2) text += u'0';
    text.append(digits.begin(), digits.end());
}

enum class PictureKind { Date, Time };

// One letter run of a picture: true when the letter is one of the kind's, with its text appended.
bool AppendField(std::u16string& text, const CalendarTime& time, PictureKind kind, char16_t letter, std::size_t count) {
    // Every case here returns, so a date picture never reaches the time letters below; an h in it
    // is copied as text.
    if (kind == PictureKind::Date) {
        switch (letter) {
            case u'd':
                // For 5 March 2024 the runs d, dd, ddd and dddd give 5, 05, Tue and Tuesday.
                if (count <= 2) AppendNumber(text, time.day, count == 2);
                else {
                    // As the platform does, the weekday comes from the date, not from the weekday field.
                    const std::int64_t weekday = IsoWeekday(DaysFromCivil(time.year, time.month, time.day));
                    const std::u16string_view name = kDayNames[weekday % 7];
                    text += count == 3 ? name.substr(0, 3) : name;
                }
                return true;
            case u'M':
                if (count <= 2) AppendNumber(text, time.month, count == 2);
                else {
                    const std::u16string_view name = kMonthNames[time.month - 1];
                    text += count == 3 ? name.substr(0, 3) : name;
                }
                return true;
            case u'y':
                // For 2005, y gives 5, yy gives 05 and longer runs give 2005.
                if (count <= 2) AppendNumber(text, time.year % 100, count == 2);
                else AppendNumber(text, time.year, false);
                return true;
            case u'g': text += kEra; return true;
            default: return false;
        }
    }
    switch (letter) {
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        case u'h': AppendNumber(text, time.hour % 12 == 0 ? 12 : time.hour % 12, count >= 2); return true;
        case u'H': AppendNumber(text, time.hour, count >= 2); return true;
        case u'm': AppendNumber(text, time.minute, count >= 2); return true;
        case u's': AppendNumber(text, time.second, count >= 2); return true;
        case u't': {
            const std::u16string_view designator = time.hour < 12 ? u"AM" : u"PM";
            text += count == 1 ? designator.substr(0, 1) : designator;
            return true;
        }
        default: return false;
    }
}

// A picture written out: letter runs of the kind become fields, text in apostrophes and every other
// character is copied, two apostrophes inside a quotation write one, and a quotation left open runs to
// the end. Without seconds, a seconds field goes with the literal text before it.
std::u16string WritePicture(const CalendarTime& time, std::u16string_view picture, PictureKind kind, bool noSeconds) {
    std::u16string text;
    // The length of the text just after the last field written; literals copied later lie beyond
    // it.
    std::size_t afterLastField = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < picture.size();) {
        const char16_t unit = picture[i];
        if (unit == u'\'') {
            // Outside a quotation, a lone pair of apostrophes opens and closes an empty one and
            // writes nothing.
            if (quoted && i + 1 < picture.size() && picture[i + 1] == u'\'') {
                text += u'\'';
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
            continue;
        }
        std::size_t count = 1;
        if (!quoted)
            while (i + count < picture.size() && picture[i + count] == unit) ++count;
        if (!quoted && kind == PictureKind::Time && unit == u's' && noSeconds) {
            // With h:mm:ss tt at 09:05 the text is "9:05:" when ss comes up. It is cut back to
            // "9:05", and the rest makes it "9:05 AM".
            text.resize(afterLastField);
        } else if (quoted || !AppendField(text, time, kind, unit, count)) {
            text.append(picture.substr(i, count));
        } else {
            afterLastField = text.size();
        }
        i += count;
    }
    return text;
}

}  // namespace

std::uint64_t StandInClock::SystemFileTime() const {
    // Loaded once, so a SetNow between the test and the return cannot slip the marker value out as
    // a time.
    const std::uint64_t pinned = now_.load(std::memory_order_relaxed);
    if (pinned != kFollowSystemTime) return pinned;
    using FileTimeUnits = std::chrono::duration<std::int64_t, std::ratio<1, kFileTimeUnitsPerSecond>>;
    const auto sinceEpoch = std::chrono::duration_cast<FileTimeUnits>(std::chrono::system_clock::now().time_since_epoch());
    // The system clock counts from 1970 and file times from 1601, so the distance is added in
    // file-time units.
    return static_cast<std::uint64_t>(sinceEpoch.count() + kSecondsFrom1601To1970 * kFileTimeUnitsPerSecond);
}

std::optional<CalendarTime> StandInClock::UtcToLocal(const CalendarTime& utc) const {
    if (!IsValidCalendarTime(utc)) return std::nullopt;
    const std::int64_t utcSeconds = SecondsSince1970(utc);
    std::int64_t offsetSeconds = 0;
    switch (zone_) {
        case StandInZone::Utc: break;
        case StandInZone::MinusFourThirty: offsetSeconds = -(4 * kSecondsPerHour + 30 * 60); break;
        case StandInZone::PlusFiveThirty: offsetSeconds = 5 * kSecondsPerHour + 30 * 60; break;
        case StandInZone::Eastern:
            offsetSeconds = (EasternDaylightAt(utcSeconds, utc.year) ? -4 : -5) * kSecondsPerHour;
            break;
        case StandInZone::Unreadable: return std::nullopt;
    }
    const std::int64_t localSince1601 = utcSeconds + offsetSeconds + kSecondsFrom1601To1970;
    // A negative offset can reach back before 1601: 1 January 1601, 03:00 UTC in the Eastern zone
    // comes to -7200. The upper bound keeps the multiplication below within 63 bits.
    if (localSince1601 < 0 || localSince1601 > INT64_MAX / kFileTimeUnitsPerSecond) return std::nullopt;
    return UtcCalendarTimeOfFileTime(static_cast<std::uint64_t>(localSince1601) * kFileTimeUnitsPerSecond);
}

std::optional<std::u16string> StandInClock::FormatDate(const CalendarTime& time, DateFormatFlags flags,
                                                       std::optional<std::u16string_view> picture) const {
    if (formats_ == StandInFormats::DateFails || !IsValidCalendarTime(time)) return std::nullopt;
    if (picture && flags != DateFormatFlags::None) return std::nullopt;
    // What counts is whether a picture was given, not whether it has text: an empty one yields
    // empty text, not the short date.
    const std::u16string_view chosen = picture ? *picture : flags == DateFormatFlags::LongDate ? kLongDate : kShortDate;
    return WritePicture(time, chosen, PictureKind::Date, false);
}

std::optional<std::u16string> StandInClock::FormatTime(const CalendarTime& time, TimeFormatFlags flags,
                                                       std::optional<std::u16string_view> picture) const {
    if (formats_ == StandInFormats::TimeFails || !IsValidCalendarTime(time)) return std::nullopt;
    // Unlike a date style, this flag may come with a picture. kShortTime has no seconds anyway, so
    // WritePicture acts on the flag just for a given picture.
    const bool noSeconds = flags == TimeFormatFlags::NoSeconds;
    const std::u16string_view chosen = picture ? *picture : noSeconds ? kShortTime : kLongTime;
    return WritePicture(time, chosen, PictureKind::Time, noSeconds);
}

}  // namespace vn::scripting
