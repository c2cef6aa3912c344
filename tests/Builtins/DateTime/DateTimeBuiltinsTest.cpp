// The DateTime builtins through their handlers, on the stand-in clock: argument checks and their order,
// the seven styles, the parts, patterns, the current time, and what a refusing platform leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins/DateTime/DateTimeTestSupport.h"
#include "Builtins/DateTime/IsoDateTime.h"
#include "Builtins/DateTime/StandInClock.h"
#include "Builtins/String/BuiltinCallSupport.h"

namespace vn::scripting {
namespace {

using namespace testing;
using base::StringId;

using Row = BuiltinRow<StringId::DateTimeNotIso8601>;
void RunRows(const std::vector<Row>& rows) { RunBuiltinRows(rows); }

// It has no zone, so it counts as local time and reads the same in whichever zone a test picks.
// The afternoon hour and the one-digit day, minute and second show 12-hour conversion and zero
// padding.
constexpr std::u16string_view kAfternoon = u"2026-10-01T14:05:09";

TEST(DateTimeBuiltins, ArgumentsAreCheckedFirst) {
    const struct {
        const char* name;
        BuiltinHandler handler;
        std::vector<Value> args;
        const char* error;
    } kRows[] = {
        {"now takes nothing", &Bi_DateTimeGetNow, {T(u"x")}, "argument count: expected 0, got 1"},
        {"format takes two", &Bi_DateTimeFormat, {T(kAfternoon)}, "argument count: expected 2, got 1"},
        {"pattern takes two", &Bi_DateTimeFormatPattern, {T(kAfternoon), T(u"d"), T(u"d")}, "argument count: expected 2, got 3"},
        {"part takes two", &Bi_DateTimeGetPart, {}, "argument count: expected 2, got 0"},
        {"format's style is an Integer", &Bi_DateTimeFormat, {T(kAfternoon), T(u"0")}, "argument 2 has the wrong type"},
        {"pattern's iso is a Text", &Bi_DateTimeFormatPattern, {I(0), T(u"d")}, "argument 1 has the wrong type"},
        {"part's part is an Integer", &Bi_DateTimeGetPart, {T(kAfternoon), R(0.0)}, "argument 2 has the wrong type"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CallBuiltin(row.handler, row.args).error, row.error);
    }
}

// Style and part are tested before the empty text, which is tested before parsing.
TEST(DateTimeBuiltins, RangesThenEmptyTextThenParsing) {
    const StandInClock clock(StandInZone::Utc);
    const ScopedClockOverride use(clock);
    // An empty text is a valid "no date": it gives empty text, or -1 for a part, but only if the
    // style or part is in range. INT64_MIN must be tested in full width, since its low 32 bits are
    // 0, a valid style. Half past midnight on 1601-01-01 at +01:00 is 23:30 UTC the day before,
    // which lies before the earliest date. A trailing space or 29 February in 2026 makes a text
    // invalid.
    RunRows({
        {"style 7", &Bi_DateTimeFormat, {T(u""), I(7)}, std::nullopt, StringId::DateTimeStyleInvalid},
        {"style -1", &Bi_DateTimeFormat, {T(u""), I(-1)}, std::nullopt, StringId::DateTimeStyleInvalid},
        {"style 7 before a bad text", &Bi_DateTimeFormat, {T(u"tomorrow"), I(7)}, std::nullopt, StringId::DateTimeStyleInvalid},
        {"a huge style", &Bi_DateTimeFormat, {T(kAfternoon), I(INT64_MIN)}, std::nullopt, StringId::DateTimeStyleInvalid},
        {"style 0 of nothing", &Bi_DateTimeFormat, {T(u""), I(0)}, T(u"")},
        {"a bad text", &Bi_DateTimeFormat, {T(u"tomorrow"), I(0)}, std::nullopt},
        {"part 7", &Bi_DateTimeGetPart, {T(u""), I(7)}, std::nullopt, StringId::DateTimePartInvalid},
        {"part -1", &Bi_DateTimeGetPart, {T(u""), I(-1)}, std::nullopt, StringId::DateTimePartInvalid},
        {"part 0 of nothing", &Bi_DateTimeGetPart, {T(u""), I(0)}, I(-1)},
        {"a part of a bad text", &Bi_DateTimeGetPart, {T(u"2026-02-29"), I(0)}, std::nullopt},
        {"a pattern of nothing", &Bi_DateTimeFormatPattern, {T(u""), T(u"dddd")}, T(u"")},
        {"a pattern of a bad text", &Bi_DateTimeFormatPattern, {T(u"2026-10-01 "), T(u"dddd")}, std::nullopt},
        {"before 1601 UTC", &Bi_DateTimeGetPart, {T(u"1601-01-01T00:30:00+01:00"), I(0)}, std::nullopt},
    });
}

TEST(DateTimeBuiltins, TheSevenStylesInEnglish) {
    const StandInClock clock(StandInZone::Eastern);
    const ScopedClockOverride use(clock);
    // Styles 4 and 5 join a date and a time with one space, short with short and long with long.
    // Texts with a zone are converted first: 18:05:09Z is 14:05:09 at -04:00. A date alone counts
    // as midnight, so its file stamp ends in 000000.
    RunRows({
        {"short date", &Bi_DateTimeFormat, {T(kAfternoon), I(0)}, T(u"10/1/2026")},
        {"long date", &Bi_DateTimeFormat, {T(kAfternoon), I(1)}, T(u"Thursday, October 1, 2026")},
        {"short time", &Bi_DateTimeFormat, {T(kAfternoon), I(2)}, T(u"2:05 PM")},
        {"long time", &Bi_DateTimeFormat, {T(kAfternoon), I(3)}, T(u"2:05:09 PM")},
        {"short date and time", &Bi_DateTimeFormat, {T(kAfternoon), I(4)}, T(u"10/1/2026 2:05 PM")},
        {"long date and time", &Bi_DateTimeFormat, {T(kAfternoon), I(5)}, T(u"Thursday, October 1, 2026 2:05:09 PM")},
        {"file stamp", &Bi_DateTimeFormat, {T(kAfternoon), I(6)}, T(u"20261001-140509")},
        {"file stamp of UTC in local time", &Bi_DateTimeFormat, {T(u"2026-10-05T18:05:09Z"), I(6)}, T(u"20261005-140509")},
        {"file stamp of an offset", &Bi_DateTimeFormat, {T(u"2026-10-05T14:05:09-04:00"), I(6)}, T(u"20261005-140509")},
        {"file stamp of a date", &Bi_DateTimeFormat, {T(u"2026-10-01"), I(6)}, T(u"20261001-000000")},
    });
}

TEST(DateTimeBuiltins, PartsOfTheLocalTime) {
    const StandInClock clock(StandInZone::Eastern);
    const ScopedClockOverride use(clock);
    // Weekdays run from 1 for Monday to 7 for Sunday. Parts are taken after conversion to local
    // time, so 02:00Z on Monday 5 October is 22:00 on Sunday at -04:00 and gives 7.
    RunRows({
        {"year", &Bi_DateTimeGetPart, {T(kAfternoon), I(0)}, I(2026)},
        {"month", &Bi_DateTimeGetPart, {T(kAfternoon), I(1)}, I(10)},
        {"day", &Bi_DateTimeGetPart, {T(kAfternoon), I(2)}, I(1)},
        {"hour", &Bi_DateTimeGetPart, {T(kAfternoon), I(3)}, I(14)},
        {"minute", &Bi_DateTimeGetPart, {T(kAfternoon), I(4)}, I(5)},
        {"second", &Bi_DateTimeGetPart, {T(kAfternoon), I(5)}, I(9)},
        {"a Thursday", &Bi_DateTimeGetPart, {T(u"2026-10-01"), I(6)}, I(4)},
        {"a Sunday", &Bi_DateTimeGetPart, {T(u"2026-10-04"), I(6)}, I(7)},
        {"a Monday", &Bi_DateTimeGetPart, {T(u"1601-01-01"), I(6)}, I(1)},
        {"the hour of UTC at -04:00", &Bi_DateTimeGetPart, {T(u"2026-10-05T18:05:09Z"), I(3)}, I(14)},
        {"the day and weekday change with the zone", &Bi_DateTimeGetPart, {T(u"2026-10-05T02:00:00Z"), I(6)}, I(7)},
        {"the last second", &Bi_DateTimeGetPart, {T(u"9999-12-31T23:59:59"), I(6)}, I(5)},
    });
}

TEST(DateTimeBuiltins, PatternsWriteEachSegment) {
    const StandInClock clock(StandInZone::Utc);
    const ScopedClockOverride use(clock);
    // Fixes the handler and the moment, so the rows below differ only in pattern and expected
    // text.
    const auto row = [](const char* name, std::u16string_view pattern, std::u16string_view expected) {
        return Row{name, &Bi_DateTimeFormatPattern, {T(kAfternoon), T(pattern)}, T(expected)};
    };
    // Letters that mean nothing in a pattern are copied as they stand, and the others are replaced
    // even inside a word: in "at" the a stays and the t becomes the P of PM. A quotation left open
    // runs to the end of the pattern. Two apostrophes give one, inside a quotation or outside.
    RunRows({
        row("a date picture", u"dddd, MMMM d", u"Thursday, October 1"),
        row("a date and a time picture", u"yyyy-MM-dd HH:mm", u"2026-10-01 14:05"),
        row("leading literal text", u"'Week' d", u"Week 1"),
        row("literal text into the time picture", u"HH:mm 'on' dddd", u"14:05 on Thursday"),
        row("a word with a pattern letter", u"at", u"aP"),
        row("only literal text", u"Week", u"Week"),
        row("an open quotation", u"d 'of the month", u"1 of the month"),
        row("two apostrophes", u"''", u"'"),
        row("two apostrophes inside a quotation", u"'it''s' h tt", u"it's 2 PM"),
        row("letters without a meaning", u"ffff zzz", u"ffff zzz"),
        row("a fraction after seconds", u"ss.fff", u"09.fff"),
        row("an empty pattern", u"", u""),
    });
}

TEST(DateTimeBuiltins, ARefusedFormatLeavesTheOtherPart) {
    // This clock refuses time formats only, so each row shows what is left when half of the output
    // is missing.
    const StandInClock noTime(StandInZone::Utc, StandInFormats::TimeFails);
    {
        const ScopedClockOverride use(noTime);
        // A refused half turns into empty text and the call still succeeds, which leaves the
        // joining space of styles 4 and 5 behind. In the pattern row 'on' belongs to the time
        // picture before it and disappears with it, whereas the leading 'at' stands apart and
        // stays. The file stamp comes out whole because it is written without the clock's formats.
        RunRows({
            {"short date and time", &Bi_DateTimeFormat, {T(kAfternoon), I(4)}, T(u"10/1/2026 ")},
            {"long date and time", &Bi_DateTimeFormat, {T(kAfternoon), I(5)}, T(u"Thursday, October 1, 2026 ")},
            {"long time", &Bi_DateTimeFormat, {T(kAfternoon), I(3)}, T(u"")},
            {"the file stamp needs no format", &Bi_DateTimeFormat, {T(kAfternoon), I(6)}, T(u"20261001-140509")},
            {"a pattern", &Bi_DateTimeFormatPattern, {T(kAfternoon), T(u"HH:mm 'on' dddd")}, T(u"Thursday")},
            {"leading literal text stays", &Bi_DateTimeFormatPattern, {T(kAfternoon), T(u"'at' HH")}, T(u"at ")},
        });
    }
    const StandInClock noDate(StandInZone::Utc, StandInFormats::DateFails);
    const ScopedClockOverride use(noDate);
    // The reverse case: the date is lost, and the literal after HH:mm stays because it is part of
    // the time picture.
    RunRows({
        {"short date and time", &Bi_DateTimeFormat, {T(kAfternoon), I(4)}, T(u" 2:05 PM")},
        {"a pattern", &Bi_DateTimeFormatPattern, {T(kAfternoon), T(u"HH:mm 'on' dddd")}, T(u"14:05 on ")},
    });
}

TEST(DateTimeBuiltins, NowIsLocalTimeWithItsOffset) {
    // UTC is written as +00:00, not Z. The extra 4'999'999 ticks of 100 ns are just under half a
    // second and leave the seconds at 09. Eastern gives -04:00 in October and -05:00 in January,
    // so the offset follows the date. An unreadable zone gives empty text and not a failure.
    const struct {
        StandInZone zone;
        std::uint64_t now;
        std::u16string_view expected;
    } kRows[] = {
        {StandInZone::Utc, FileTimeOfUtc(2026, 10, 5, 18, 5, 9), u"2026-10-05T18:05:09+00:00"},
        {StandInZone::MinusFourThirty, FileTimeOfUtc(2026, 10, 5, 18, 5, 9), u"2026-10-05T13:35:09-04:30"},
        {StandInZone::PlusFiveThirty, FileTimeOfUtc(2026, 10, 5, 18, 5, 9) + 4'999'999, u"2026-10-05T23:35:09+05:30"},
        {StandInZone::Eastern, FileTimeOfUtc(2026, 10, 5, 18, 5, 9), u"2026-10-05T14:05:09-04:00"},
        {StandInZone::Eastern, FileTimeOfUtc(2026, 1, 5, 18, 5, 9), u"2026-01-05T13:05:09-05:00"},
        {StandInZone::Unreadable, FileTimeOfUtc(2026, 10, 5, 18, 5, 9), u""},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.expected));
        StandInClock clock(row.zone);
        // The time is set before the override takes effect, so the builtin sees only the fixed
        // moment.
        clock.SetNow(row.now);
        const ScopedClockOverride use(clock);
        const CallOutcome outcome = CallBuiltin(&Bi_DateTimeGetNow, {});
        ASSERT_TRUE(outcome.value) << outcome.error;
        EXPECT_EQ(*outcome.value, T(row.expected)) << Describe(outcome);
    }
    // Following the real time: 25 characters ending in the offset.
    const StandInClock real(StandInZone::MinusFourThirty);
    const ScopedClockOverride use(real);
    const std::u16string now = CallBuiltin(&Bi_DateTimeGetNow, {}).value->AsText();
    // 19 characters of date and time plus 6 of offset make 25. The check must come before substr,
    // which throws when the text is shorter than its start.
    ASSERT_EQ(now.size(), 25u) << base::Utf16ToUtf8(now);
    EXPECT_EQ(now.substr(19), u"-04:30");
    // The result has to be readable by the same parser that the other builtins accept their dates
    // from.
    EXPECT_TRUE(ParseIsoDateTime(now));
}

TEST(DateTimeBuiltins, AnUnreadableZoneRefusesOnlyZonedTexts) {
    const StandInClock clock(StandInZone::Unreadable);
    const ScopedClockOverride use(clock);
    // Only a text with Z or an offset needs the zone, to be turned into local time. Texts without
    // one are local already and still work, while the current time comes back empty.
    RunRows({
        {"now", &Bi_DateTimeGetNow, {}, T(u"")},
        {"a UTC text", &Bi_DateTimeGetPart, {T(u"2026-10-05T18:05:09Z"), I(3)}, std::nullopt},
        {"an offset text", &Bi_DateTimeFormat, {T(u"2026-10-05T18:05:09+02:00"), I(6)}, std::nullopt},
        {"a local text", &Bi_DateTimeGetPart, {T(u"2026-10-05T18:05:09"), I(3)}, I(18)},
        {"a local date", &Bi_DateTimeFormat, {T(u"2026-10-05"), I(0)}, T(u"10/5/2026")},
    });
}

// 1601-01-01T00:00:00Z and 9999-12-31T23:59:59Z through the builtins in every zone.
TEST(DateTimeBuiltins, TheExtremesInEveryZone) {
    // A missing value means that the local time leaves the years 1601 to 9999. At -04:30 the first
    // moment falls on 31 December 1600, and at +05:30 the last one falls in the year 10000.
    // Eastern is at -05:00 in December, so its last stamp is 18:59:59. With an unreadable zone
    // neither text can be converted.
    const struct {
        StandInZone zone;
        std::optional<Value> first, last;
    } kRows[] = {
        {StandInZone::Utc, T(u"16010101-000000"), T(u"99991231-235959")},
        {StandInZone::MinusFourThirty, std::nullopt, T(u"99991231-192959")},
        {StandInZone::PlusFiveThirty, T(u"16010101-053000"), std::nullopt},
        {StandInZone::Eastern, std::nullopt, T(u"99991231-185959")},
        {StandInZone::Unreadable, std::nullopt, std::nullopt},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(static_cast<int>(row.zone));
        const StandInClock clock(row.zone);
        const ScopedClockOverride use(clock);
        RunRows({
            {"1601", &Bi_DateTimeFormat, {T(u"1601-01-01T00:00:00Z"), I(6)}, row.first},
            {"9999", &Bi_DateTimeFormat, {T(u"9999-12-31T23:59:59Z"), I(6)}, row.last},
        });
        // The results are not compared here. These calls only have to return at both limits for
        // the remaining styles, including in zones where the conversion is refused.
        for (std::int64_t style = 0; style <= 5; ++style) {
            CallBuiltin(&Bi_DateTimeFormat, {T(u"1601-01-01T00:00:00Z"), I(style)});
            CallBuiltin(&Bi_DateTimeFormat, {T(u"9999-12-31T23:59:59Z"), I(style)});
        }
    }
}

}  // namespace
}  // namespace vn::scripting
