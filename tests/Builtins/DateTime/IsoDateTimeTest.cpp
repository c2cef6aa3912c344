// ISO 8601 texts: the one grammar read, the two forms written, the conversion to local time in each zone
// of the stand-in clock (the extremes of 1601 and 9999 among them), and the civil-day arithmetic
// against a count of every day from 1601 to 9999.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <optional>
#include <string>

#include "Base/Text/Utf.h"
#include "Builtins/DateTime/DateTimeTestSupport.h"
#include "Builtins/DateTime/IsoDateTime.h"
#include "Builtins/DateTime/StandInClock.h"

namespace vn::scripting {
namespace {

using namespace testing;
using testing::Describe;

// Checks the ISO 8601 routines from written text to local time and back to text. Tables of rows
// feed ParseIsoDateTime, IsoDateTimeToLocal and the two formatters, and Describe turns an optional
// result into text, so that an absent value compares like a present one and a failure prints
// readable fields. Where the zone matters, a test first builds a StandInClock and puts a
// ScopedClockOverride on it, then converts. The day-number checks need no clock: they hold
// DaysFromCivil and UtcCalendarTimeOfFileTime against fixed values and counts made here.
std::string Narrow(std::u16string_view text) { return base::Utf16ToUtf8(text); }

// The zone is printed as its enum number beside the offset, so a time ending in Z and one ending
// in -00:00 stay different although both carry offset 0.
std::string Describe(const std::optional<IsoDateTime>& parsed) {
    if (!parsed) return "rejected";
    const IsoDateTime& p = *parsed;
    return std::to_string(p.year) + "-" + std::to_string(p.month) + "-" + std::to_string(p.day) + " " +
           std::to_string(p.hour) + ":" + std::to_string(p.minute) + ":" + std::to_string(p.second) + " zone " +
           std::to_string(static_cast<int>(p.zone)) + " offset " + std::to_string(p.offsetMinutes);
}

// The using-declaration above puts the CalendarTime overload beside these two, and the type inside
// the optional picks one. With the using-directive alone, the overloads declared here would hide
// it.
std::string Describe(const std::optional<LocalDateTime>& local) {
    if (!local) return "fails";
    const LocalDateTime& l = *local;
    return std::to_string(l.year) + "-" + std::to_string(l.month) + "-" + std::to_string(l.day) + " " +
           std::to_string(l.hour) + ":" + std::to_string(l.minute) + ":" + std::to_string(l.second);
}

// The defaults spell out what a bare date means: midnight, local zone, offset 0. Rows with a time
// or a zone override only the trailing arguments they need.
IsoDateTime Written(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour = 0, std::int32_t minute = 0,
                    std::int32_t second = 0, IsoZone zone = IsoZone::Local, std::int32_t offsetMinutes = 0) {
    return {year, month, day, hour, minute, second, zone, offsetMinutes};
}

TEST(IsoDateTime, TheGrammarAcceptsItsShapesAndNothingElse) {
    const IsoZone L = IsoZone::Local, Z = IsoZone::Utc, O = IsoZone::Offset;
    // Offsets are expected in signed minutes, so +05:30 is 5 * 60 + 30 = 330 and -03:00 is -180,
    // with 18 hours, or 1080, accepted and 18:01 rejected. The row with an embedded NUL gives its
    // length, 11, explicitly; built from the pointer alone, the view would stop at the NUL and
    // hold the valid date before it.
    const struct {
        std::u16string_view text;
        std::optional<IsoDateTime> expected;
    } kRows[] = {
        {u"2026-10-01", Written(2026, 10, 1)},
        {u"2026-10-01T14:05", Written(2026, 10, 1, 14, 5, 0)},
        {u"2026-10-01T14:05:09", Written(2026, 10, 1, 14, 5, 9)},
        {u"2026-10-01 14:05:09", Written(2026, 10, 1, 14, 5, 9)},
        {u"2026-10-01t14:05:09z", Written(2026, 10, 1, 14, 5, 9, Z)},
        {u"2026-10-01T14:05Z", Written(2026, 10, 1, 14, 5, 0, Z)},
        {u"2026-10-01T14:05:09.123456789Z", Written(2026, 10, 1, 14, 5, 9, Z)},
        {u"2026-10-01T14:05:09,5", Written(2026, 10, 1, 14, 5, 9, L)},
        {u"2026-10-01T14:05:09.5-03:00", Written(2026, 10, 1, 14, 5, 9, O, -180)},
        {u"2026-10-01T14:05+02:00", Written(2026, 10, 1, 14, 5, 0, O, 120)},
        {u"2026-10-01T14:05:09+05", Written(2026, 10, 1, 14, 5, 9, O, 300)},
        {u"2026-10-01T14:05:09+0530", Written(2026, 10, 1, 14, 5, 9, O, 330)},
        {u"2026-10-01T14:05:09+05:30", Written(2026, 10, 1, 14, 5, 9, O, 330)},
        {u"2026-10-01T14:05:09-00:00", Written(2026, 10, 1, 14, 5, 9, O, 0)},
        {u"2026-10-01T14:05:09+18:00", Written(2026, 10, 1, 14, 5, 9, O, 1080)},
        {u"2026-10-01T14:05:09-1800", Written(2026, 10, 1, 14, 5, 9, O, -1080)},
        {u"2000-02-29", Written(2000, 2, 29)},
        {u"2024-02-29T23:59:59", Written(2024, 2, 29, 23, 59, 59)},
        {u"1601-01-01T00:00:00", Written(1601, 1, 1)},
        {u"9999-12-31T23:59:59Z", Written(9999, 12, 31, 23, 59, 59, Z)},
        // Rejected: short, spaced, zoned dates, stray characters.
        {u"2026-10-01T14", std::nullopt},
        {u"2026-10-01T14:5", std::nullopt},
        {u"2026-10-01T", std::nullopt},
        {u" 2026-10-01", std::nullopt},
        {u"2026-10-01 ", std::nullopt},
        {u"2026-10-01Z", std::nullopt},
        {u"2026-10-01+02:00", std::nullopt},
        {u"2026/10/01", std::nullopt},
        {u"26-10-01", std::nullopt},
        {u"2026-1-01", std::nullopt},
        {u"2026-10-01X14:05", std::nullopt},
        {u"2026-10-01T14.05", std::nullopt},
        {u"2026-10-01T14:05:9", std::nullopt},
        {u"2026-10-01T14:05:09Z ", std::nullopt},
        {u"2026-10-01T14:05:09ZZ", std::nullopt},
        {u"2026-10-01T14:05:09 Z", std::nullopt},
        {std::u16string_view(u"2026-10-01\0", 11), std::nullopt},
        {u"\u0662026-10-01", std::nullopt},
        {u"", std::nullopt},
        // Fractions: 1 to 9 digits, always after a digit.
        {u"2026-10-01T14:05:09.1234567890Z", std::nullopt},
        {u"2026-10-01T14:05:09.Z", std::nullopt},
        {u"2026-10-01T14:05:09.", std::nullopt},
        {u"2026-10-01T14:05.5", std::nullopt},
        // Offsets.
        {u"2026-10-01T14:05:09+18:01", std::nullopt},
        {u"2026-10-01T14:05:09+05:60", std::nullopt},
        {u"2026-10-01T14:05:09+5", std::nullopt},
        {u"2026-10-01T14:05:09+05:3", std::nullopt},
        {u"2026-10-01T14:05:09+053", std::nullopt},
        {u"2026-10-01T14:05:09+05:", std::nullopt},
        {u"2026-10-01T14:05:09+05:30:00", std::nullopt},
        {u"2026-10-01T14:05:09+19", std::nullopt},
        // Ranges.
        {u"2026-02-29", std::nullopt},
        {u"1900-02-29", std::nullopt},
        {u"2026-04-31", std::nullopt},
        {u"2026-00-10", std::nullopt},
        {u"2026-13-01", std::nullopt},
        {u"2026-10-00", std::nullopt},
        {u"1600-12-31", std::nullopt},
        {u"10000-01-01", std::nullopt},
        {u"2026-10-01T24:00:00", std::nullopt},
        {u"2026-10-01T23:60:00", std::nullopt},
        {u"2026-10-01T23:59:60", std::nullopt},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(Narrow(row.text));
        const std::optional<IsoDateTime> parsed = ParseIsoDateTime(row.text);
        EXPECT_EQ(Describe(parsed), Describe(row.expected));
    }
    // Compares the whole values, not their descriptions: nine fraction digits are accepted and
    // then dropped, leaving nothing in the parsed time to tell the two texts apart.
    EXPECT_EQ(ParseIsoDateTime(u"2026-10-01T14:05:09.123456789Z"), ParseIsoDateTime(u"2026-10-01T14:05:09Z"));
}

TEST(IsoDateTime, ConversionToLocalTimeFollowsTheZone) {
    // Some rows turn on one step of arithmetic. 18:35Z at +05:30 is 24:05, so the date moves to
    // October 6. 00:30+01:00 on the first day of 1601 is 23:30 UTC the day before, and fails
    // although the local time at +05:30 would fall in 1601. In November 2006 New York was already
    // on standard time, so 12:00Z gives 7:00; the rules in force since 2007 would give 8:00.
    const struct {
        const char* name;
        StandInZone zone;
        std::u16string_view text;
        std::optional<LocalDateTime> expected;
    } kRows[] = {
        {"local time is taken as written", StandInZone::MinusFourThirty, u"2026-10-01T14:05:09", LocalDateTime{2026, 10, 1, 14, 5, 9}},
        {"even where the zone is unreadable", StandInZone::Unreadable, u"2026-10-01", LocalDateTime{2026, 10, 1, 0, 0, 0}},
        {"local 1601 as written", StandInZone::PlusFiveThirty, u"1601-01-01T00:30:00", LocalDateTime{1601, 1, 1, 0, 30, 0}},
        {"an instant before 1601 UTC", StandInZone::PlusFiveThirty, u"1601-01-01T00:30:00+01:00", std::nullopt},
        {"UTC in UTC", StandInZone::Utc, u"2026-10-05T18:05:09Z", LocalDateTime{2026, 10, 5, 18, 5, 9}},
        {"UTC at -04:30", StandInZone::MinusFourThirty, u"2026-10-05T18:05:09Z", LocalDateTime{2026, 10, 5, 13, 35, 9}},
        {"UTC at +05:30 crosses midnight", StandInZone::PlusFiveThirty, u"2026-10-05T18:35:00Z", LocalDateTime{2026, 10, 6, 0, 5, 0}},
        {"an offset in daylight time", StandInZone::Eastern, u"2026-10-05T14:05:09-04:00", LocalDateTime{2026, 10, 5, 14, 5, 9}},
        {"UTC in daylight time", StandInZone::Eastern, u"2026-10-05T18:05:09Z", LocalDateTime{2026, 10, 5, 14, 5, 9}},
        {"UTC in standard time", StandInZone::Eastern, u"2026-01-15T18:05:09Z", LocalDateTime{2026, 1, 15, 13, 5, 9}},
        {"the year's own rules", StandInZone::Eastern, u"2006-11-01T12:00:00Z", LocalDateTime{2006, 11, 1, 7, 0, 0}},
        {"an offset of -18:00", StandInZone::Utc, u"2026-10-05T00:00:00-18:00", LocalDateTime{2026, 10, 5, 18, 0, 0}},
        {"year 10000 locally", StandInZone::PlusFiveThirty, u"9999-12-31T23:00:00Z", std::nullopt},
        {"an unreadable zone with Z", StandInZone::Unreadable, u"2026-10-05T18:05:09Z", std::nullopt},
        {"an unreadable zone with an offset", StandInZone::Unreadable, u"2026-10-05T18:05:09+00:00", std::nullopt},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // The clock is declared before the override so that it is destroyed after it: the override
        // ends while its clock still exists. A new pair is made for each row, so no zone carries
        // over to the next.
        const StandInClock clock(row.zone);
        const ScopedClockOverride use(clock);
        const std::optional<IsoDateTime> written = ParseIsoDateTime(row.text);
        // Ends the test if the text did not parse, because the next line dereferences the
        // optional. The rows here test conversion, so their texts must be valid, even those whose
        // conversion fails.
        ASSERT_TRUE(written);
        EXPECT_EQ(Describe(IsoDateTimeToLocal(*written)), Describe(row.expected));
    }
}

// 14:05:09 at -04:00 is 14:05:09 plus four hours, or 18:05:09Z, so both texts must lead to the
// same local time in each listed zone.
TEST(IsoDateTime, OneInstantWrittenTwoWaysIsOneLocalTime) {
    for (const StandInZone zone :
         {StandInZone::Utc, StandInZone::MinusFourThirty, StandInZone::PlusFiveThirty, StandInZone::Eastern}) {
        SCOPED_TRACE(static_cast<int>(zone));
        const StandInClock clock(zone);
        const ScopedClockOverride use(clock);
        const std::optional<LocalDateTime> utc = IsoDateTimeToLocal(*ParseIsoDateTime(u"2026-10-05T18:05:09Z"));
        const std::optional<LocalDateTime> offset = IsoDateTimeToLocal(*ParseIsoDateTime(u"2026-10-05T14:05:09-04:00"));
        // Without this check, two failed conversions would compare equal below and the test would
        // pass with no local time at all.
        ASSERT_TRUE(utc);
        EXPECT_EQ(utc, offset);
    }
}

// 1601-01-01T00:00:00Z and 9999-12-31T23:59:59Z in every zone: a conversion that leaves the valid range
// fails, and the local form prints whatever local time the zone gives.
TEST(IsoDateTime, TheExtremesInEveryZone) {
    // At +05:30 the last instant becomes 05:29:59 on January 1 of year 10000, so the conversion
    // fails while the printed form has a five-digit year. West of UTC the first instant falls in
    // 1600, where the conversion fails and the printed form is empty too.
    const struct {
        StandInZone zone;
        std::optional<LocalDateTime> first, last;
        std::u16string_view firstText, lastText;
    } kRows[] = {
        {StandInZone::Utc, LocalDateTime{1601, 1, 1, 0, 0, 0}, LocalDateTime{9999, 12, 31, 23, 59, 59},
         u"1601-01-01T00:00:00+00:00", u"9999-12-31T23:59:59+00:00"},
        {StandInZone::MinusFourThirty, std::nullopt, LocalDateTime{9999, 12, 31, 19, 29, 59}, u"",
         u"9999-12-31T19:29:59-04:30"},
        {StandInZone::PlusFiveThirty, LocalDateTime{1601, 1, 1, 5, 30, 0}, std::nullopt, u"1601-01-01T05:30:00+05:30",
         u"10000-01-01T05:29:59+05:30"},
        {StandInZone::Eastern, std::nullopt, LocalDateTime{9999, 12, 31, 18, 59, 59}, u"", u"9999-12-31T18:59:59-05:00"},
        {StandInZone::Unreadable, std::nullopt, std::nullopt, u"", u""},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(static_cast<int>(row.zone));
        const StandInClock clock(row.zone);
        const ScopedClockOverride use(clock);
        EXPECT_EQ(Describe(IsoDateTimeToLocal(*ParseIsoDateTime(u"1601-01-01T00:00:00Z"))), Describe(row.first));
        EXPECT_EQ(Describe(IsoDateTimeToLocal(*ParseIsoDateTime(u"9999-12-31T23:59:59Z"))), Describe(row.last));
        // File time 0 is 1601-01-01T00:00:00Z, the same instant as the first text parsed above.
        EXPECT_EQ(Narrow(FormatLocalIsoDateTime(0)), Narrow(row.firstText));
        EXPECT_EQ(Narrow(FormatLocalIsoDateTime(FileTimeOfUtc(9999, 12, 31, 23, 59, 59))), Narrow(row.lastText));
        // The same extremes written with the largest offsets.
        IsoDateTimeToLocal(*ParseIsoDateTime(u"1601-01-01T00:00:00-18:00"));
        // With -18:00 this is 17:59:59 UTC on January 1 of year 10000, beyond the last year the
        // grammar can write. The result is not compared, so the call only has to run to its end.
        IsoDateTimeToLocal(*ParseIsoDateTime(u"9999-12-31T23:59:59-18:00"));
        // The opposite sign moves the instant back to 05:59:59 UTC on the same December 31, so
        // both directions of the largest offset are exercised at this end.
        IsoDateTimeToLocal(*ParseIsoDateTime(u"9999-12-31T23:59:59+18:00"));
    }
}

TEST(IsoDateTime, TheTwoPrintedForms) {
    // Adding 9'999'999 units stops one short of a full second, so the printed second must stay 09:
    // fractions are cut off, not rounded. The last two rows sit on either side of the upper limit:
    // 2^63 gives an empty text, and one unit less still prints, in year 30828.
    const struct {
        StandInZone zone;
        std::uint64_t fileTime;
        std::u16string_view expected;
    } kLocal[] = {
        {StandInZone::Utc, FileTimeOfUtc(2026, 10, 5, 18, 5, 9), u"2026-10-05T18:05:09+00:00"},
        {StandInZone::MinusFourThirty, FileTimeOfUtc(2026, 10, 5, 18, 5, 9), u"2026-10-05T13:35:09-04:30"},
        {StandInZone::PlusFiveThirty, FileTimeOfUtc(2026, 10, 5, 18, 5, 9), u"2026-10-05T23:35:09+05:30"},
        {StandInZone::Eastern, FileTimeOfUtc(2026, 10, 5, 18, 5, 9), u"2026-10-05T14:05:09-04:00"},
        {StandInZone::Eastern, FileTimeOfUtc(2026, 1, 15, 18, 5, 9), u"2026-01-15T13:05:09-05:00"},
        {StandInZone::Eastern, FileTimeOfUtc(2026, 7, 15, 18, 5, 9), u"2026-07-15T14:05:09-04:00"},
        {StandInZone::Eastern, FileTimeOfUtc(2026, 7, 15, 18, 5, 9) + 9'999'999, u"2026-07-15T14:05:09-04:00"},
        {StandInZone::Unreadable, FileTimeOfUtc(2026, 10, 5, 18, 5, 9), u""},
        {StandInZone::Utc, std::uint64_t{1} << 63, u""},
        {StandInZone::Utc, (std::uint64_t{1} << 63) - 1, u"30828-09-14T02:48:05+00:00"},
    };
    for (const auto& row : kLocal) {
        SCOPED_TRACE(Narrow(row.expected));
        const StandInClock clock(row.zone);
        const ScopedClockOverride use(clock);
        EXPECT_EQ(Narrow(FormatLocalIsoDateTime(row.fileTime)), Narrow(row.expected));
    }
    // No override is in force here, since the last one ended with the loop. This form takes
    // calendar fields already in UTC and closes with Z, so it has no zone to look up.
    EXPECT_EQ(Narrow(FormatUtcIsoDateTime(2026, 10, 5, 18, 5, 9)), "2026-10-05T18:05:09Z");
    EXPECT_EQ(Narrow(FormatUtcIsoDateTime(1601, 1, 1, 0, 0, 0)), "1601-01-01T00:00:00Z");
    EXPECT_EQ(Narrow(FormatUtcIsoDateTime(30828, 9, 14, 2, 48, 5)), "30828-09-14T02:48:05Z");
}

TEST(IsoDateTime, TheOffsetIsLocalMinusUtc) {
    // Minutes, negative west of UTC: -04:30 is -(4 * 60 + 30) = -270. Eastern is -240 and not -300
    // because October 5 is still in daylight time.
    const struct {
        StandInZone zone;
        std::int32_t offset;
    } kRows[] = {{StandInZone::Utc, 0},
                 {StandInZone::MinusFourThirty, -270},
                 {StandInZone::PlusFiveThirty, 330},
                 {StandInZone::Eastern, -240}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(static_cast<int>(row.zone));
        const StandInClock clock(row.zone);
        const ScopedClockOverride use(clock);
        LocalDateTime local;
        // A value that no row expects, so a call that reports success without setting the offset
        // fails the comparison, the UTC row with its expected 0 included.
        std::int32_t offset = 12345;
        ASSERT_TRUE(FileTimeToLocalWithOffset(FileTimeOfUtc(2026, 10, 5, 18, 5, 9), local, offset));
        EXPECT_EQ(offset, row.offset);
    }
    const StandInClock unreadable(StandInZone::Unreadable);
    const ScopedClockOverride use(unreadable);
    LocalDateTime local;
    std::int32_t offset = 0;
    EXPECT_FALSE(FileTimeToLocalWithOffset(FileTimeOfUtc(2026, 10, 5, 18, 5, 9), local, offset));
}

TEST(DaysFromCivil, KnownDays) {
    // Day 0 is 1970-01-01, and earlier days are negative. March 1, 1970 is 31 + 28 = 59. The two
    // oldest rows are 61 days apart, one for December 31, 31 for January and 29 for February,
    // because year 0 counts as a leap year.
    const struct {
        std::int32_t year, month, day;
        std::int64_t expected;
    } kRows[] = {{1970, 1, 1, 0},        {1970, 1, 2, 1},          {1969, 12, 31, -1},     {1970, 3, 1, 59},
                 {1601, 1, 1, -134'774}, {2000, 2, 29, 11'016},    {2000, 3, 1, 11'017},   {2026, 10, 1, 20'727},
                 {9999, 12, 31, 2'932'896}, {0, 3, 1, -719'468}, {-1, 12, 31, -719'529}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(std::to_string(row.year) + "-" + std::to_string(row.month) + "-" + std::to_string(row.day));
        EXPECT_EQ(DaysFromCivil(row.year, row.month, row.day), row.expected);
    }
}

// Every day from 1601-01-01 to 9999-12-31, counted one by one from the first: its day number, its UTC
// calendar fields back from the file time of its midnight, and its weekday, one more each day.
TEST(DaysFromCivil, AgreesWithACountOfEveryDayFrom1601To9999) {
    constexpr std::int32_t kMonthLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 1601 to 1969 is 369 years: 369 * 365 = 134'685 days plus 89 leap days makes 134'774 days
    // before day 0.
    std::int64_t count = -134'774;
    std::int32_t weekday = 1;  // 1601-01-01 was a Monday
    for (std::int32_t year = 1601; year <= 9999; ++year) {
        // Written out here so that the expected calendar does not come from the routines under
        // test: 1900 is a common year, 2000 a leap year.
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        for (std::int32_t month = 1; month <= 12; ++month) {
            const std::int32_t length = kMonthLengths[month - 1] + (month == 2 && leap ? 1 : 0);
            // The count and the weekday advance with the day and are not reset at a month or year
            // end, so one wrong month length would shift every later day. Weekday 6, Saturday,
            // wraps to 0, Sunday.
            for (std::int32_t day = 1; day <= length; ++day, ++count, weekday = (weekday + 1) % 7) {
                // Adding 134'774 moves the start from 1970 to 1601, the origin of file times, so
                // the first day gives 0 and the value is not negative when it is cast to unsigned.
                const std::uint64_t midnight = static_cast<std::uint64_t>((count + 134'774) * 86'400) * kFileTimeUnitsPerSecond;
                const std::optional<CalendarTime> fields = UtcCalendarTimeOfFileTime(midnight);
                // Plain tests first: three million assertions would take seconds under the sanitizers.
                if (DaysFromCivil(year, month, day) != count || fields != CalendarTime{year, month, day, 0, 0, 0, weekday}) {
                    SCOPED_TRACE(std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day));
                    ASSERT_EQ(DaysFromCivil(year, month, day), count);
                    ASSERT_EQ(Describe(fields), Describe(CalendarTime{year, month, day, 0, 0, 0, weekday}));
                }
            }
        }
    }
    // The loop steps once more after its last day, so the count ends one above 2'932'896, the
    // number of 9999-12-31.
    EXPECT_EQ(count, 2'932'897);
}

// Jan 1 of a year by a count of its own: 365 days a year plus the leap days before it.
std::int64_t FirstOfJanuary(std::int64_t year) {
    // Rounds down where C++ division rounds toward zero: -1 / 4 is 0, but the floor is -1. Without
    // the correction, leap days in negative years would be miscounted. The divisor must be
    // positive.
    const auto floorDiv = [](std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && (a < 0)); };
    const auto leapDaysThrough = [&](std::int64_t y) { return floorDiv(y, 4) - floorDiv(y, 100) + floorDiv(y, 400); };
    // Only the difference of the two leap counts matters, so their own origin drops out. For 2000
    // that is 365 * 30 + (484 - 477) = 10'957, and for 1970 it is 0.
    return 365 * (year - 1970) + leapDaysThrough(year - 1) - leapDaysThrough(1969);
}

TEST(DaysFromCivil, RunsCleanAtThe32BitExtremes) {
    EXPECT_EQ(DaysFromCivil(INT32_MIN, 1, 1), FirstOfJanuary(INT32_MIN));
    // December 31 is the day before the next January 1. The year is widened before 1 is added,
    // since INT32_MAX + 1 would overflow in 32 bits.
    EXPECT_EQ(DaysFromCivil(INT32_MAX, 12, 31), FirstOfJanuary(std::int64_t{INT32_MAX} + 1) - 1);
    EXPECT_EQ(DaysFromCivil(INT32_MAX, 1, 1), FirstOfJanuary(INT32_MAX));
    EXPECT_EQ(DaysFromCivil(INT32_MIN, 12, 31), FirstOfJanuary(std::int64_t{INT32_MIN} + 1) - 1);
    // Days and months outside their ranges are arithmetic only, and clean.
    EXPECT_EQ(DaysFromCivil(1970, 1, INT32_MAX), std::int64_t{INT32_MAX} - 1);
    // Day 1 of January 1970 is number 0, so day n is n - 1 even far outside the month. For
    // INT32_MIN that result needs 64 bits.
    EXPECT_EQ(DaysFromCivil(1970, 1, INT32_MIN), std::int64_t{INT32_MIN} - 1);
    // An absurd month has no exact expected day. The checks only bound the result to a year that
    // runs from March 1 to the next March 1: the one starting in 2026 for the highest month, the
    // one starting in 2025 for the lowest.
    const std::int64_t highMonth = DaysFromCivil(2026, INT32_MAX, 1);
    EXPECT_GE(highMonth, DaysFromCivil(2026, 3, 1));
    EXPECT_LT(highMonth, DaysFromCivil(2027, 3, 1));
    const std::int64_t lowMonth = DaysFromCivil(2026, INT32_MIN, 1);
    EXPECT_GE(lowMonth, DaysFromCivil(2025, 3, 1));
    EXPECT_LT(lowMonth, DaysFromCivil(2026, 3, 1));
    // No value is expected from these two calls; they push year, month and day to the same extreme
    // at once, where a signed overflow would show in a sanitizer run.
    DaysFromCivil(INT32_MIN, INT32_MIN, INT32_MIN);
    DaysFromCivil(INT32_MAX, INT32_MAX, INT32_MAX);
    // A written time with every field at an extreme converts without overflow, and fails.
    const StandInClock clock(StandInZone::Utc);
    const ScopedClockOverride use(clock);
    const std::int32_t high = INT32_MAX, low = INT32_MIN;
    // UTC is local time minus the offset, so the lowest offset pushes the highest fields further
    // up, and the next line does the reverse. These are the farthest instants the fields can
    // express.
    EXPECT_FALSE(IsoDateTimeToLocal(Written(high, high, high, high, high, high, IsoZone::Offset, low)));
    EXPECT_FALSE(IsoDateTimeToLocal(Written(low, low, low, low, low, low, IsoZone::Offset, high)));
}

TEST(UtcCalendarTimeOfFileTime, TheFileTimeRange) {
    EXPECT_EQ(UtcCalendarTimeOfFileTime(0), (CalendarTime{1601, 1, 1, 0, 0, 0, 1}));
    // 134'774 days of 86'400 seconds at ten million units a second: the file time of the 1970
    // epoch, a Thursday, weekday 4.
    EXPECT_EQ(UtcCalendarTimeOfFileTime(116'444'736'000'000'000), (CalendarTime{1970, 1, 1, 0, 0, 0, 4}));
    EXPECT_EQ(UtcCalendarTimeOfFileTime(FileTimeOfUtc(2026, 10, 4, 23, 59, 59) + 9'999'999),
              (CalendarTime{2026, 10, 4, 23, 59, 59, 0}));
    const std::optional<CalendarTime> last = UtcCalendarTimeOfFileTime((std::uint64_t{1} << 63) - 1);
    ASSERT_TRUE(last);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments. The weekday is left out of this comparison.
    EXPECT_EQ((std::array{last->year, last->month, last->day, last->hour, last->minute, last->second}),
              (std::array{30828, 9, 14, 2, 48, 5}));
    // The first value past the limit, with the top bit set, has no calendar time, and neither has
    // the largest 64-bit value.
    EXPECT_FALSE(UtcCalendarTimeOfFileTime(std::uint64_t{1} << 63));
    EXPECT_FALSE(UtcCalendarTimeOfFileTime(UINT64_MAX));
}

}  // namespace
}  // namespace vn::scripting
