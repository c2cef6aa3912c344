#pragma once
// A script's date and time pattern cut into what the platform's formatting takes: date pictures, time
// pictures and literal text. The pattern letters are M, d, g and y (date) and H, h, m, s and t (time),
// case-sensitive; text in apostrophes is literal, two apostrophes write one, and a quotation left open
// runs to the end. Literal text between two pictures of one kind joins that picture, quoted; literal
// text between a date and a time picture ends the earlier one, quoted; only leading literal text forms
// a Literal segment. So every picture holds letters of its own kind and quoted text only.
//
// Thread: any. A pure function.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vn::scripting {

enum class PatternSegmentKind : std::uint8_t { Literal = 0, DatePicture = 1, TimePicture = 2 };

struct PatternSegment {
    PatternSegmentKind kind = PatternSegmentKind::Literal;
    std::u16string text;  // a Literal's text as written out; a picture's as the platform reads it

    friend bool operator==(const PatternSegment&, const PatternSegment&) = default;
};

// "yyyy-MM-dd HH:mm" gives the date picture yyyy'-'MM'-'dd' ' and the time picture HH':'mm. An empty
// pattern gives no segment.
std::vector<PatternSegment> FormatDateTimePattern(std::u16string_view pattern);

}  // namespace vn::scripting
