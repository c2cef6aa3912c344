// Arbitrary bytes (read as UTF-8) as a date and time text and as a pattern.
//  - ParseIsoDateTime: an accepted text has every field in range, and printed in its zone's form
//    (local, "Z" or "+hh:mm") it parses back equal; its conversion to local time in every zone of the
//    stand-in clock either fails or gives fields in range.
//  - FormatDateTimePattern: only the first segment may be literal text, no two neighbouring pictures are
//    of one kind, and in every picture the apostrophes are balanced and only the letters of its kind
//    stand outside them; the builtin writes the pattern through the stand-in's pictures.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Base/Text/Utf.h"
#include "Builtins/DateTime/DateTimePattern.h"
#include "Builtins/DateTime/IsoDateTime.h"
#include "Builtins/DateTime/StandInClock.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/ExecutionContext.h"

namespace {

using namespace vn::scripting;

[[noreturn]] void Fail(const char* what, std::u16string_view text) {
    const std::string utf8 = vn::base::Utf16ToUtf8(text);
    std::fprintf(stderr, "iso_datetime: %s: [%s]\n", what, utf8.c_str());
    std::abort();
}

bool IsLeapYear(std::int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool InRange(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour, std::int32_t minute,
             std::int32_t second) {
    constexpr std::int32_t kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1601 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    if (day > kLengths[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0)) return false;
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

std::u16string Printed(const IsoDateTime& time) {
    char buffer[64];
    int length = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", time.year, time.month, time.day,
                               time.hour, time.minute, time.second);
    if (time.zone == IsoZone::Utc) {
        length += std::snprintf(buffer + length, sizeof buffer - length, "Z");
    } else if (time.zone == IsoZone::Offset) {
        const std::int32_t magnitude = std::abs(time.offsetMinutes);
        length += std::snprintf(buffer + length, sizeof buffer - length, "%c%02d:%02d", time.offsetMinutes < 0 ? '-' : '+',
                                magnitude / 60, magnitude % 60);
    }
    return std::u16string(buffer, buffer + length);
}

void CheckParse(std::u16string_view text) {
    const std::optional<IsoDateTime> parsed = ParseIsoDateTime(text);
    if (!parsed) return;
    if (!InRange(parsed->year, parsed->month, parsed->day, parsed->hour, parsed->minute, parsed->second))
        Fail("accepted fields out of range", text);
    const bool offset = parsed->zone == IsoZone::Offset;
    if (parsed->zone != IsoZone::Local && parsed->zone != IsoZone::Utc && !offset) Fail("no such zone", text);
    if ((!offset && parsed->offsetMinutes != 0) || parsed->offsetMinutes < -1080 || parsed->offsetMinutes > 1080)
        Fail("offset out of range", text);
    const std::u16string printed = Printed(*parsed);
    if (ParseIsoDateTime(printed) != parsed) Fail("printed form parses differently", printed);
    for (const StandInZone zone : {StandInZone::Utc, StandInZone::MinusFourThirty, StandInZone::PlusFiveThirty,
                                   StandInZone::Eastern, StandInZone::Unreadable}) {
        const StandInClock clock(zone);
        const ScopedClockOverride use(clock);
        const std::optional<LocalDateTime> local = IsoDateTimeToLocal(*parsed);
        if (local && !InRange(local->year, local->month, local->day, local->hour, local->minute, local->second))
            Fail("local time out of range", text);
    }
}

// Walks a picture: apostrophes open and close quotations (two inside one stand for one), and outside them
// only letters of the picture's kind may stand.
void CheckPicture(const PatternSegment& segment, std::u16string_view pattern) {
    const std::u16string_view own = segment.kind == PatternSegmentKind::DatePicture ? u"Mdgy" : u"Hhmst";
    const std::u16string_view text = segment.text;
    if (text.empty() || own.find(text.front()) == std::u16string_view::npos)
        Fail("a picture starts with no letter of its kind", pattern);
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\'') {
            if (quoted && i + 1 < text.size() && text[i + 1] == u'\'') ++i;
            else quoted = !quoted;
        } else if (!quoted && own.find(text[i]) == std::u16string_view::npos) {
            Fail("an unquoted character that is no letter of the picture's kind", pattern);
        }
    }
    if (quoted) Fail("a quotation left open in a picture", pattern);
}

void CheckPattern(std::u16string_view pattern) {
    const std::vector<PatternSegment> segments = FormatDateTimePattern(pattern);
    // Something may give nothing (a lone apostrophe), but nothing gives nothing.
    if (pattern.empty() && !segments.empty()) Fail("segments of an empty pattern", pattern);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const PatternSegment& segment = segments[i];
        if (segment.kind == PatternSegmentKind::Literal) {
            if (i != 0) Fail("literal text after a picture", pattern);
            if (segment.text.empty()) Fail("an empty literal segment", pattern);
            continue;
        }
        if (i > 0 && segments[i - 1].kind == segment.kind) Fail("two neighbouring pictures of one kind", pattern);
        CheckPicture(segment, pattern);
    }
    const StandInClock clock(StandInZone::Utc);
    const ScopedClockOverride use(clock);
    ExecutionContext context;
    const std::vector<Value> args = {Value::Text(u"2026-10-01T14:05:09"), Value::Text(pattern)};
    const BuiltinResult result = Bi_DateTimeFormatPattern(args, context);
    if (!result.ok) Fail("the pattern builtin failed", pattern);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string text = vn::base::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    CheckParse(text);
    CheckPattern(text);
    return 0;
}
