// The DateTime builtins: the current time as ISO 8601 text, and an ISO 8601 text in local time as the
// region's text, as text of the script's pattern, or as one numeric part. A text with "Z" or an offset
// is converted to local time first; one without a zone is local time already.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "Builtins/DateTime/Clock.h"
#include "Builtins/DateTime/CultureDateText.h"
#include "Builtins/DateTime/DateTimePattern.h"
#include "Builtins/DateTime/IsoDateTime.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/ScriptConstants.h"

namespace vn::scripting {
namespace {

using base::StringId;

enum class Style : std::int64_t {
    ShortDate = ScriptConstantValue("DateTimeStyle.ShortDate"),
    LongDate = ScriptConstantValue("DateTimeStyle.LongDate"),
    ShortTime = ScriptConstantValue("DateTimeStyle.ShortTime"),
    LongTime = ScriptConstantValue("DateTimeStyle.LongTime"),
    ShortDateTime = ScriptConstantValue("DateTimeStyle.ShortDateTime"),
    LongDateTime = ScriptConstantValue("DateTimeStyle.LongDateTime"),
    FileStamp = ScriptConstantValue("DateTimeStyle.FileStamp"),
};

enum class Part : std::int64_t {
    Year = ScriptConstantValue("DateTimePart.Year"),
    Month = ScriptConstantValue("DateTimePart.Month"),
    Day = ScriptConstantValue("DateTimePart.Day"),
    Hour = ScriptConstantValue("DateTimePart.Hour"),
    Minute = ScriptConstantValue("DateTimePart.Minute"),
    Second = ScriptConstantValue("DateTimePart.Second"),
    Weekday = ScriptConstantValue("DateTimePart.Weekday"),
};

// Both groups run from 0 without a gap, so a range test accepts exactly their members.
static_assert(static_cast<std::int64_t>(Style::ShortDate) == 0 && static_cast<std::int64_t>(Style::FileStamp) == 6);
static_assert(static_cast<std::int64_t>(Part::Year) == 0 && static_cast<std::int64_t>(Part::Weekday) == 6);

std::optional<Style> StyleOf(std::int64_t value) {
    if (value < 0 || value > static_cast<std::int64_t>(Style::FileStamp)) return std::nullopt;
    return static_cast<Style>(value);
}

std::optional<Part> PartOf(std::int64_t value) {
    if (value < 0 || value > static_cast<std::int64_t>(Part::Weekday)) return std::nullopt;
    return static_cast<Part>(value);
}

// 1 Monday to 7 Sunday (1970-01-01, day 0, was a Thursday).
std::int64_t IsoWeekdayOf(const LocalDateTime& local) {
    return ((DaysFromCivil(local.year, local.month, local.day) + 3) % 7 + 7) % 7 + 1;
}

CalendarTime CalendarTimeOf(const LocalDateTime& local) {
    // The platform counts weekdays from Sunday, 0.
    const auto weekday = static_cast<std::int32_t>(IsoWeekdayOf(local) % 7);
    return {local.year, local.month, local.day, local.hour, local.minute, local.second, weekday};
}

// iso read and brought to local time; a text that is no ISO 8601 date and time, or cannot be converted,
// fails the builtin.
std::optional<LocalDateTime> ReadIso(std::u16string_view iso, BuiltinResult& result) {
    const std::optional<IsoDateTime> written = ParseIsoDateTime(iso);
    std::optional<LocalDateTime> local = written ? IsoDateTimeToLocal(*written) : std::nullopt;
    if (!local) result.Fail(StringId::DateTimeNotIso8601);
    return local;
}

std::u16string FileStamp(const LocalDateTime& local) {
    char buffer[80];
    const int length = std::snprintf(buffer, sizeof buffer, "%04d%02d%02d-%02d%02d%02d", local.year, local.month,
                                     local.day, local.hour, local.minute, local.second);
    return std::u16string(buffer, buffer + length);
}

std::u16string TextInStyle(const LocalDateTime& local, Style style) {
    const CalendarTime time = CalendarTimeOf(local);
    switch (style) {
        case Style::ShortDate: return FormatCultureDate(time, DateFormatFlags::ShortDate, std::nullopt);
        case Style::LongDate: return FormatCultureDate(time, DateFormatFlags::LongDate, std::nullopt);
        case Style::ShortTime: return FormatCultureTime(time, TimeFormatFlags::NoSeconds, std::nullopt);
        case Style::LongTime: return FormatCultureTime(time, TimeFormatFlags::None, std::nullopt);
        case Style::ShortDateTime:
            return JoinDateAndTime(FormatCultureDate(time, DateFormatFlags::ShortDate, std::nullopt),
                                   FormatCultureTime(time, TimeFormatFlags::NoSeconds, std::nullopt));
        case Style::LongDateTime:
            return JoinDateAndTime(FormatCultureDate(time, DateFormatFlags::LongDate, std::nullopt),
                                   FormatCultureTime(time, TimeFormatFlags::None, std::nullopt));
        case Style::FileStamp: return FileStamp(local);
    }
    return {};
}

std::int64_t PartValue(const LocalDateTime& local, Part part) {
    switch (part) {
        case Part::Year: return local.year;
        case Part::Month: return local.month;
        case Part::Day: return local.day;
        case Part::Hour: return local.hour;
        case Part::Minute: return local.minute;
        case Part::Second: return local.second;
        case Part::Weekday: return IsoWeekdayOf(local);
    }
    return -1;
}

// The pattern's segments written in order; a picture the platform cannot format adds nothing.
std::u16string TextOfPattern(const LocalDateTime& local, std::u16string_view pattern) {
    const CalendarTime time = CalendarTimeOf(local);
    std::u16string text;
    for (const PatternSegment& segment : FormatDateTimePattern(pattern)) {
        switch (segment.kind) {
            case PatternSegmentKind::Literal: text += segment.text; break;
            case PatternSegmentKind::DatePicture:
                text += FormatCultureDate(time, DateFormatFlags::None, segment.text);
                break;
            case PatternSegmentKind::TimePicture:
                text += FormatCultureTime(time, TimeFormatFlags::None, segment.text);
                break;
        }
    }
    return text;
}

// The shared tail of the three builtins that read a date: an empty text answers `whenEmpty`; otherwise
// the text is read (a failure is stored in result) and `answer` turns the local time into the value.
template <typename Answer>
void AnswerFromIsoText(std::u16string_view iso, Value whenEmpty, BuiltinResult& result, Answer answer) {
    if (iso.empty()) {
        result.value = std::move(whenEmpty);
        return;
    }
    if (const std::optional<LocalDateTime> local = ReadIso(iso, result)) result.value = answer(*local);
}

}  // namespace

BuiltinResult Bi_DateTimeGetNow(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::DateTimeGetNow, args, result)) return result;
    result.value = Value::Text(FormatLocalIsoDateTime(CurrentClock().SystemFileTime()));
    return result;
}

BuiltinResult Bi_DateTimeFormat(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::DateTimeFormat, args, result)) return result;
    const std::optional<Style> style = StyleOf(args[1].AsInteger());
    if (!style) {
        result.Fail(StringId::DateTimeStyleInvalid);
        return result;
    }
    AnswerFromIsoText(args[0].AsText(), Value::Text(std::u16string()), result,
                      [&](const LocalDateTime& local) { return Value::Text(TextInStyle(local, *style)); });
    return result;
}

BuiltinResult Bi_DateTimeFormatPattern(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::DateTimeFormatPattern, args, result)) return result;
    AnswerFromIsoText(args[0].AsText(), Value::Text(std::u16string()), result,
                      [&](const LocalDateTime& local) { return Value::Text(TextOfPattern(local, args[1].AsText())); });
    return result;
}

BuiltinResult Bi_DateTimeGetPart(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::DateTimeGetPart, args, result)) return result;
    const std::optional<Part> part = PartOf(args[1].AsInteger());
    if (!part) {
        result.Fail(StringId::DateTimePartInvalid);
        return result;
    }
    AnswerFromIsoText(args[0].AsText(), Value::Integer(-1), result,
                      [&](const LocalDateTime& local) { return Value::Integer(PartValue(local, *part)); });
    return result;
}

}  // namespace vn::scripting
