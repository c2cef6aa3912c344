// The stand-in clock that tests and the native build use in place of the platform: its zones around
// their daylight-saving changes, its English formats and picture letters, its refusals and its clock.
#include <gtest/gtest.h>

#include <string>

#include "Base/Text/Utf.h"
#include "Builtins/DateTime/DateTimeTestSupport.h"
#include "Builtins/DateTime/IsoDateTime.h"
#include "Builtins/DateTime/StandInClock.h"

namespace vn::scripting {
namespace {

using namespace testing;

// A missing value becomes the word "refused", so a refusal can't be mistaken for an empty text,
// which the row with an empty picture expects as a proper answer.
std::string Narrow(const std::optional<std::u16string>& text) { return text ? base::Utf16ToUtf8(*text) : "refused"; }

// Each change is pinned by the second before it and the second at it. In spring 06:59:59 UTC less
// five hours is 01:59:59, and one second later the offset is four hours, so local time jumps to
// 03:00:00. The 2006 rows need that year's own rules: by the 2026 ones, 20 March would already be
// in daylight time and 12:00 UTC would give 08:00, not 07:00.
TEST(StandInClock, TheEasternZoneChangesAtTheYearsOwnTimes) {
    const struct {
        const char* name;
        CalendarTime utc;
        // Empty where the conversion must refuse: for a date that doesn't exist, and for a local
        // time before 1601, as 04:59:59 UTC on 1 January 1601 is still 1600 five hours to the
        // west.
        std::optional<CalendarTime> local;
    } kRows[] = {
        {"the last standard second in spring", At(2026, 3, 8, 6, 59, 59), At(2026, 3, 8, 1, 59, 59)},
        {"the first daylight second", At(2026, 3, 8, 7, 0, 0), At(2026, 3, 8, 3, 0, 0)},
        {"the last daylight second in autumn", At(2026, 11, 1, 5, 59, 59), At(2026, 11, 1, 1, 59, 59)},
        {"the first standard second, an hour repeated", At(2026, 11, 1, 6, 0, 0), At(2026, 11, 1, 1, 0, 0)},
        {"2006 starts in April", At(2006, 3, 20, 12, 0, 0), At(2006, 3, 20, 7, 0, 0)},
        {"2006 on the first Sunday of April", At(2006, 4, 2, 7, 0, 0), At(2006, 4, 2, 3, 0, 0)},
        {"2006 ends on the last Sunday of October", At(2006, 10, 29, 5, 59, 59), At(2006, 10, 29, 1, 59, 59)},
        {"2006 in standard time again", At(2006, 10, 29, 6, 0, 0), At(2006, 10, 29, 1, 0, 0)},
        {"the day before, a Saturday", At(2026, 10, 4, 3, 0, 0), At(2026, 10, 3, 23, 0, 0)},
        {"local time before 1601", At(1601, 1, 1, 4, 59, 59), std::nullopt},
        {"the first local second", At(1601, 1, 1, 5, 0, 0), At(1601, 1, 1, 0, 0, 0)},
        {"no month 13", CalendarTime{2026, 13, 1, 0, 0, 0, 0}, std::nullopt},
        {"no 30 February", CalendarTime{2024, 2, 30, 0, 0, 0, 0}, std::nullopt},
    };
    const StandInClock clock(StandInZone::Eastern);
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Describe(clock.UtcToLocal(row.utc)), Describe(row.local));
    }
}

TEST(StandInClock, EnglishFormatsWithThePictureLetters) {
    const StandInClock clock(StandInZone::Utc);
    const CalendarTime afternoon = At(2026, 10, 1, 14, 5, 9);
    // Midnight separates the two hour styles, 12 against 0, and the year 2009 separates y from yy,
    // 9 against 09.
    const CalendarTime morning = At(2009, 3, 7, 0, 4, 0);
    const struct {
        const char* name;
        CalendarTime time;
        // Chooses FormatDate or FormatTime for the row, and with it the meaning of the flags: 2 is
        // the long date for one and no seconds for the other.
        bool date;
        std::uint32_t flags;
        // No picture asks for the format the flags name, while an empty picture is still a picture
        // and gives an empty text.
        std::optional<std::u16string_view> picture;
        std::optional<std::u16string_view> expected;
    } kRows[] = {
        {"short date", afternoon, true, 1, std::nullopt, u"10/1/2026"},
        {"no flags: the short date", afternoon, true, 0, std::nullopt, u"10/1/2026"},
        {"long date", afternoon, true, 2, std::nullopt, u"Thursday, October 1, 2026"},
        {"time", afternoon, false, 0, std::nullopt, u"2:05:09 PM"},
        {"time without seconds", afternoon, false, 2, std::nullopt, u"2:05 PM"},
        {"midnight", morning, false, 0, std::nullopt, u"12:04:00 AM"},
        {"days", afternoon, true, 0, u"d dd ddd dddd ddddd", u"1 01 Thu Thursday Thursday"},
        {"months", morning, true, 0, u"M MM MMM MMMM MMMMM", u"3 03 Mar March March"},
        {"years", morning, true, 0, u"y yy yyy yyyy yyyyy", u"9 09 2009 2009 2009"},
        {"era", afternoon, true, 0, u"g gg", u"A.D. A.D."},
        {"the weekday comes from the date", CalendarTime{2026, 10, 1, 0, 0, 0, 0}, true, 0, u"dddd", u"Thursday"},
        {"hours", afternoon, false, 0, u"h hh hhh H HH", u"2 02 02 14 14"},
        {"midnight hours", morning, false, 0, u"h hh H HH t tt", u"12 12 0 00 A AM"},
        {"minutes and seconds", morning, false, 0, u"m mm s ss", u"4 04 0 00"},
        {"designators", afternoon, false, 0, u"t tt ttt", u"P PM PM"},
        {"the other kind's letters are copied", afternoon, true, 0, u"Hh:mm tx", u"Hh:mm tx"},
        {"and the other way", afternoon, false, 0, u"dMy g", u"dMy g"},
        {"quoted text", afternoon, true, 0, u"dddd', 'MMMM' 'd", u"Thursday, October 1"},
        {"quoted letters", afternoon, true, 0, u"'d' d", u"d 1"},
        {"two apostrophes in a quotation", afternoon, true, 0, u"'it''s' d", u"it's 1"},
        {"a quoted apostrophe", afternoon, true, 0, u"d ''''", u"1 '"},
        {"an empty quotation", afternoon, true, 0, u"''d''", u"1"},
        {"an open quotation runs to the end", afternoon, false, 0, u"h 'o''clock", u"2 o'clock"},
        {"an empty picture", afternoon, true, 0, u"", u""},
        {"seconds dropped with their separator", afternoon, false, 2, u"h:mm:ss tt", u"2:05 PM"},
        {"a picture with a style is refused", afternoon, true, 1, u"d", std::nullopt},
        {"no month 0", CalendarTime{2026, 0, 1, 0, 0, 0, 0}, true, 0, std::nullopt, std::nullopt},
        {"no hour 24", CalendarTime{2026, 1, 1, 24, 0, 0, 4}, false, 0, std::nullopt, std::nullopt},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::optional<std::u16string> text =
            row.date ? clock.FormatDate(row.time, static_cast<DateFormatFlags>(row.flags), row.picture)
                     : clock.FormatTime(row.time, static_cast<TimeFormatFlags>(row.flags), row.picture);
        // The expected view is copied into an optional string, since Narrow takes the type that
        // the formatters return.
        EXPECT_EQ(Narrow(text), Narrow(row.expected ? std::optional<std::u16string>(*row.expected) : std::nullopt));
    }
}

// A clock told to fail one kind must still format the other, so a test can make half of a combined
// date and time fail.
TEST(StandInClock, RefusesTheKindItIsToldTo) {
    const CalendarTime time = At(2026, 10, 1, 14, 5, 9);
    const StandInClock dates(StandInZone::Utc, StandInFormats::DateFails);
    EXPECT_FALSE(dates.FormatDate(time, DateFormatFlags::ShortDate, std::nullopt));
    EXPECT_EQ(Narrow(dates.FormatTime(time, TimeFormatFlags::None, std::nullopt)), "2:05:09 PM");
    const StandInClock times(StandInZone::Utc, StandInFormats::TimeFails);
    EXPECT_EQ(Narrow(times.FormatDate(time, DateFormatFlags::ShortDate, std::nullopt)), "10/1/2026");
    EXPECT_FALSE(times.FormatTime(time, TimeFormatFlags::None, std::nullopt));
}

TEST(StandInClock, NowIsSettable) {
    StandInClock clock(StandInZone::Utc);
    // Zero is a settable time of its own, the start of 1601 in file time, and must not be read as
    // "no time set".
    clock.SetNow(0);
    EXPECT_EQ(clock.SystemFileTime(), 0u);
    // The start of 1970: 11,644,473,600 seconds after 1601, in units of 100 nanoseconds.
    clock.SetNow(116'444'736'000'000'000);
    EXPECT_EQ(clock.SystemFileTime(), 116'444'736'000'000'000u);
    // Drops the time set above. If it stayed, the clock would still read 1970 and the comparison
    // below would fail.
    clock.FollowSystemTime();
    // The real time: some day after this code was written.
    EXPECT_GT(clock.SystemFileTime(), static_cast<std::uint64_t>(DaysFromCivil(2026, 1, 1) * 86'400 + kSecondsFrom1601To1970) *
                                          kFileTimeUnitsPerSecond);
}

TEST(CurrentClock, AnOverrideLastsItsScope) {
    // Clocks are compared by address throughout this test, because two of them could well tell the
    // same time.
    const IClock& platform = CurrentClock();
    {
        const StandInClock outer(StandInZone::Eastern);
        // Declared after the clock it installs, so it is destroyed first and CurrentClock goes
        // back before that clock is gone. The inner pair keeps the same order.
        const ScopedClockOverride useOuter(outer);
        EXPECT_EQ(&CurrentClock(), &outer);
        {
            const StandInClock inner(StandInZone::Unreadable);
            const ScopedClockOverride useInner(inner);
            EXPECT_EQ(&CurrentClock(), &inner);
        }
        // The end of the inner scope brings back the clock that was current before it, not the
        // platform's, so overrides nest.
        EXPECT_EQ(&CurrentClock(), &outer);
    }
    EXPECT_EQ(&CurrentClock(), &platform);
    // Also shows that no override was in force when the test began.
    EXPECT_EQ(&CurrentClock(), &PlatformClock());
}

}  // namespace
}  // namespace vn::scripting
