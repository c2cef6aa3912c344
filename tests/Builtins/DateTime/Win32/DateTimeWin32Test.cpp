// The system behind the clock seam, under Wine. In any zone, now's offset is local time minus system
// time. The NewYork tests run in their own ctest entry, which starts this program with TZ set (Wine reads
// the zone from TZ when a process starts; setting it inside a process reaches neither that process's
// zone nor its children), and skip themselves elsewhere: there the system's zone with daylight-saving
// time agrees with the stand-in's Eastern zone, and the styles and patterns come out as in English.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Builtins/DateTime/Clock.h"
#include "Builtins/DateTime/DateTimeTestSupport.h"
#include "Builtins/DateTime/IsoDateTime.h"
#include "Builtins/DateTime/StandInClock.h"
#include "Builtins/String/BuiltinCallSupport.h"

namespace vn::scripting {
namespace {

using namespace testing;

bool InNewYork() {
    const char* zone = std::getenv("TZ");
    return zone && std::string_view(zone) == "America/New_York";
}

bool UserLocaleIsEnglishUnitedStates() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    return ::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0 && std::wstring_view(name) == L"en-US";
}

std::int64_t FileTimeOf(const SYSTEMTIME& time) {
    FILETIME file{};
    EXPECT_TRUE(::SystemTimeToFileTime(&time, &file));
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime);
}

// The offset DateTimeGetNow prints against the system's own local time minus its UTC time, read at once
// and rounded to whole minutes (the two reads are microseconds apart).
void ExpectNowsOffsetIsLocalMinusSystemTime() {
    const CallOutcome now = CallBuiltin(&Bi_DateTimeGetNow, {});
    SYSTEMTIME system{}, local{};
    ::GetSystemTime(&system);
    ::GetLocalTime(&local);
    ASSERT_TRUE(now.value) << now.error;
    const std::u16string text = now.value->AsText();
    ASSERT_EQ(text.size(), 25u) << base::Utf16ToUtf8(text);
    const std::optional<IsoDateTime> parsed = ParseIsoDateTime(text);
    ASSERT_TRUE(parsed) << base::Utf16ToUtf8(text);
    ASSERT_EQ(parsed->zone, IsoZone::Offset);
    const double minutes = static_cast<double>(FileTimeOf(local) - FileTimeOf(system)) / 600'000'000.0;
    EXPECT_EQ(parsed->offsetMinutes, static_cast<std::int32_t>(std::lround(minutes))) << base::Utf16ToUtf8(text);
}

TEST(DateTimeWin32, NowsOffsetIsLocalTimeMinusSystemTime) { ExpectNowsOffsetIsLocalMinusSystemTime(); }

TEST(DateTimeWin32, TheSystemClockIsNow) {
    FILETIME before{};
    ::GetSystemTimeAsFileTime(&before);
    const std::uint64_t now = PlatformClock().SystemFileTime();
    EXPECT_GE(now, (static_cast<std::uint64_t>(before.dwHighDateTime) << 32) | before.dwLowDateTime);
}

TEST(DateTimeNewYork, NowsOffsetIsLocalTimeMinusSystemTime) {
    if (!InNewYork()) GTEST_SKIP() << "runs with TZ=America/New_York only";
    ExpectNowsOffsetIsLocalMinusSystemTime();
}

TEST(DateTimeNewYork, JanuaryAndJulyHaveTheirOwnOffsets) {
    if (!InNewYork()) GTEST_SKIP() << "runs with TZ=America/New_York only";
    EXPECT_EQ(base::Utf16ToUtf8(FormatLocalIsoDateTime(FileTimeOfUtc(2026, 1, 15, 12, 0, 0))), "2026-01-15T07:00:00-05:00");
    EXPECT_EQ(base::Utf16ToUtf8(FormatLocalIsoDateTime(FileTimeOfUtc(2026, 7, 15, 12, 0, 0))), "2026-07-15T08:00:00-04:00");
    EXPECT_EQ(base::Utf16ToUtf8(FormatLocalIsoDateTime(FileTimeOfUtc(2026, 10, 5, 18, 5, 9))), "2026-10-05T14:05:09-04:00");
    EXPECT_EQ(*CallBuiltin(&Bi_DateTimeGetPart, {T(u"2026-10-05T18:05:09Z"), I(3)}).value, I(14));
    EXPECT_EQ(*CallBuiltin(&Bi_DateTimeFormat, {T(u"2026-10-05T18:05:09Z"), I(6)}).value, T(u"20261005-140509"));
    EXPECT_EQ(*CallBuiltin(&Bi_DateTimeFormat, {T(u"2026-10-05T14:05:09-04:00"), I(6)}).value, T(u"20261005-140509"));
    // Local time before 1601 is refused by the system, as by the stand-in.
    EXPECT_EQ(base::Utf16ToUtf8(FormatLocalIsoDateTime(0)), "");
    EXPECT_EQ(CallBuiltin(&Bi_DateTimeGetPart, {T(u"1601-01-01T00:00:00Z"), I(0)}).error,
              ErrorText(base::StringId::DateTimeNotIso8601));
    EXPECT_EQ(*CallBuiltin(&Bi_DateTimeGetPart, {T(u"9999-12-31T23:59:59Z"), I(3)}).value, I(18));
}

// The changes of 2026 and of 2006 (when daylight time began in April and ended in October): each instant
// gets the rules of its own year.
TEST(DateTimeNewYork, TheStandInsEasternZoneIsTheSystems) {
    if (!InNewYork()) GTEST_SKIP() << "runs with TZ=America/New_York only";
    const StandInClock eastern(StandInZone::Eastern);
    const CalendarTime kInstants[] = {
        At(2026, 1, 15, 12, 0, 0),  At(2026, 3, 8, 6, 59, 59),   At(2026, 3, 8, 7, 0, 0),   At(2026, 7, 15, 12, 0, 0),
        At(2026, 11, 1, 5, 59, 59), At(2026, 11, 1, 6, 0, 0),    At(2026, 10, 4, 3, 0, 0),  At(2006, 4, 2, 6, 59, 59),
        At(2006, 4, 2, 7, 0, 0),    At(2006, 10, 29, 5, 59, 59), At(2006, 10, 29, 6, 0, 0), At(2006, 11, 1, 12, 0, 0),
        At(2006, 3, 20, 12, 0, 0),  At(9999, 12, 31, 23, 59, 59),
    };
    for (const CalendarTime& utc : kInstants) {
        SCOPED_TRACE(Describe(utc));
        EXPECT_EQ(Describe(PlatformClock().UtcToLocal(utc)), Describe(eastern.UtcToLocal(utc)));
    }
}

TEST(DateTimeNewYork, StylesAndPatternsInEnglish) {
    if (!InNewYork()) GTEST_SKIP() << "runs with TZ=America/New_York only";
    if (!UserLocaleIsEnglishUnitedStates()) GTEST_SKIP() << "the user locale is not en-US";
    const std::u16string_view afternoon = u"2026-10-01T14:05:09";
    const struct {
        std::int64_t style;
        std::u16string_view expected;
    } kStyles[] = {
        {0, u"10/1/2026"}, {1, u"Thursday, October 1, 2026"}, {2, u"2:05 PM"}, {3, u"2:05:09 PM"},
        {4, u"10/1/2026 2:05 PM"}, {5, u"Thursday, October 1, 2026 2:05:09 PM"}, {6, u"20261001-140509"},
    };
    for (const auto& row : kStyles) {
        SCOPED_TRACE(row.style);
        const CallOutcome outcome = CallBuiltin(&Bi_DateTimeFormat, {T(afternoon), I(row.style)});
        ASSERT_TRUE(outcome.value) << outcome.error;
        EXPECT_EQ(*outcome.value, T(row.expected)) << Describe(outcome);
    }
    const struct {
        std::u16string_view pattern;
        std::u16string_view expected;
    } kPatterns[] = {
        {u"dddd, MMMM d", u"Thursday, October 1"},
        {u"yyyy-MM-dd HH:mm", u"2026-10-01 14:05"},
        {u"'Week' d", u"Week 1"},
        {u"HH:mm 'on' dddd", u"14:05 on Thursday"},
        {u"at", u"aP"},
        {u"ffff zzz", u"ffff zzz"},
        {u"d 'of the month", u"1 of the month"},
        {u"''", u"'"},
        {u"'it''s' h tt", u"it's 2 PM"},
        {u"d ''x'' M", u"1 'x' 10"},
        {u"h:mm 'o''clock' tt, MMM d", u"2:05 o'clock PM, Oct 1"},
    };
    for (const auto& row : kPatterns) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.pattern));
        const CallOutcome outcome = CallBuiltin(&Bi_DateTimeFormatPattern, {T(afternoon), T(row.pattern)});
        ASSERT_TRUE(outcome.value) << outcome.error;
        EXPECT_EQ(*outcome.value, T(row.expected)) << Describe(outcome);
    }
}

// The stand-in's English formats are the system's, picture by picture.
TEST(DateTimeNewYork, TheStandInsPicturesAreTheSystems) {
    if (!InNewYork()) GTEST_SKIP() << "runs with TZ=America/New_York only";
    if (!UserLocaleIsEnglishUnitedStates()) GTEST_SKIP() << "the user locale is not en-US";
    const StandInClock standIn(StandInZone::Eastern);
    const IClock& system = PlatformClock();
    const CalendarTime kTimes[] = {At(2026, 10, 1, 14, 5, 9), At(2009, 3, 7, 0, 4, 0), At(1601, 1, 1, 12, 0, 0)};
    const std::u16string_view kDatePictures[] = {u"d dd ddd dddd ddddd", u"M MM MMM MMMM MMMMM", u"yy yyy yyyy yyyyy",
                                                 u"dddd', 'MMMM' 'd", u"'it''s' d", u"d ''''", u"''d''", u"'open d",
                                                 u"Hh:mm tx"};
    const std::u16string_view kTimePictures[] = {u"h hh hhh H HH HHH", u"m mm s ss", u"t tt ttt", u"HH':'mm' on '",
                                                 u"'it''s' h", u"dMy g"};
    for (const CalendarTime& time : kTimes) {
        SCOPED_TRACE(Describe(time));
        for (const DateFormatFlags flags : {DateFormatFlags::None, DateFormatFlags::ShortDate, DateFormatFlags::LongDate})
            EXPECT_EQ(system.FormatDate(time, flags, std::nullopt), standIn.FormatDate(time, flags, std::nullopt));
        for (const TimeFormatFlags flags : {TimeFormatFlags::None, TimeFormatFlags::NoSeconds})
            EXPECT_EQ(system.FormatTime(time, flags, std::nullopt), standIn.FormatTime(time, flags, std::nullopt));
        EXPECT_EQ(system.FormatTime(time, TimeFormatFlags::NoSeconds, u"h:mm:ss tt"),
                  standIn.FormatTime(time, TimeFormatFlags::NoSeconds, u"h:mm:ss tt"));
        for (const std::u16string_view picture : kDatePictures) {
            SCOPED_TRACE(base::Utf16ToUtf8(picture));
            EXPECT_EQ(system.FormatDate(time, DateFormatFlags::None, picture),
                      standIn.FormatDate(time, DateFormatFlags::None, picture));
        }
        for (const std::u16string_view picture : kTimePictures) {
            SCOPED_TRACE(base::Utf16ToUtf8(picture));
            EXPECT_EQ(system.FormatTime(time, TimeFormatFlags::None, picture),
                      standIn.FormatTime(time, TimeFormatFlags::None, picture));
        }
        // Both refuse a picture together with a style.
        EXPECT_FALSE(system.FormatDate(time, DateFormatFlags::ShortDate, u"d"));
        EXPECT_FALSE(standIn.FormatDate(time, DateFormatFlags::ShortDate, u"d"));
    }
}

}  // namespace
}  // namespace vn::scripting
