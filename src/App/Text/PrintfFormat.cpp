/*
 * Expands a printf-style template in one pass from left to right. FormatPrintfText copies literal
 * text, parses each conversion into a Spec, lets Convert render the next argument and lets Pad
 * bring the result to its width. The one piece of state between conversions is the index of the
 * next argument, which advances only after a successful conversion. An empty result from Convert
 * is the common signal for a misfit, and the conversion's source text then goes to the output.
 */
#include "App/Text/PrintfFormat.h"

#include <cmath>
#include <cstdio>
#include <optional>

namespace vn::app {
namespace {

struct Spec {
    bool leftAlign = false, zeroPad = false, plus = false, space = false;
    std::size_t width = 0;
    // Absent and zero differ: %s copies the whole text, %.0s copies nothing.
    std::optional<std::size_t> precision;
    char16_t conversion = 0;
};

// Width and precision are capped so a hostile template cannot ask for a gigabyte of padding.
constexpr std::size_t kMaxWidth = 1024;

// Width is a minimum, so a longer body is not cut. Left alignment wins over zero padding, as
// trailing zeros would change a number's value.
void Pad(std::u16string& out, std::u16string_view body, const Spec& spec, bool numeric) {
    if (body.size() >= spec.width) {
        out.append(body);
        return;
    }
    const std::size_t fill = spec.width - body.size();
    if (spec.leftAlign) {
        out.append(body);
        out.append(fill, u' ');
    } else if (spec.zeroPad && numeric) {
        // Zeros go between sign and digits: "-42" at width 6 has a fill of 3 and becomes "-00042",
        // not "000-42".
        std::size_t sign = (!body.empty() && (body[0] == u'-' || body[0] == u'+' || body[0] == u' ')) ? 1 : 0;
        out.append(body.substr(0, sign));
        out.append(fill, u'0');
        out.append(body.substr(sign));
    } else {
        out.append(fill, u' ');
        out.append(body);
    }
}

// Digits come out lowest first and are inserted at the front: 26 in base 16 gives "a", then "1a".
// The do-while makes zero yield "0" instead of an empty text. The base must lie between 2 and 16,
// the length of the digit table.
std::u16string Digits(std::uint64_t value, unsigned base, bool upper) {
    const char16_t* digits = upper ? u"0123456789ABCDEF" : u"0123456789abcdef";
    std::u16string text;
    do {
        text.insert(text.begin(), digits[value % base]);
        value /= base;
    } while (value != 0);
    return text;
}

// Renders sign, digits and precision but leaves the width to Pad. An argument of the wrong kind
// gives nullopt.
std::optional<std::u16string> Convert(const Spec& spec, const PrintfArgument& argument) {
    const auto& v = argument.Value();
    switch (spec.conversion) {
        case u's': case u'S': {
            const auto* text = std::get_if<std::u16string_view>(&v);
            if (!text) return std::nullopt;
            // Precision counts UTF-16 units, and substr stops at the end of a shorter text: %.2s
            // turns "abc" into "ab".
            return std::u16string(spec.precision ? text->substr(0, *spec.precision) : *text);
        }
        case u'c': {
            std::uint64_t unit;
            if (const auto* i = std::get_if<std::int64_t>(&v)) unit = static_cast<std::uint64_t>(*i);
            else if (const auto* u = std::get_if<std::uint64_t>(&v)) unit = *u;
            else return std::nullopt;
            // The cast keeps the low 16 bits, so 65601 (0x10041) comes out as "A".
            return std::u16string(1, static_cast<char16_t>(unit));
        }
        case u'd': case u'i': case u'u': case u'x': case u'X': {
            bool negative = false;
            std::uint64_t magnitude;
            if (const auto* i = std::get_if<std::int64_t>(&v)) {
                if (spec.conversion == u'd' || spec.conversion == u'i') {
                    negative = *i < 0;
                    // Subtracting in unsigned arithmetic also works for the lowest int64 value,
                    // whose positive counterpart does not fit a signed 64-bit integer. For -5 the
                    // magnitude is 5.
                    magnitude = negative ? 0 - static_cast<std::uint64_t>(*i) : static_cast<std::uint64_t>(*i);
                } else {
                    // Arguments were widened to 64 bits, so %x of an int -1 shows sixteen f
                    // digits, not eight.
                    magnitude = static_cast<std::uint64_t>(*i);
                }
            } else if (const auto* u = std::get_if<std::uint64_t>(&v)) {
                magnitude = *u;
            } else {
                return std::nullopt;
            }
            const unsigned base = (spec.conversion == u'x' || spec.conversion == u'X') ? 16 : 10;
            std::u16string digits = Digits(magnitude, base, spec.conversion == u'X');
            // Precision zeros go in before the sign, so they do not count it: -7 with %.3d becomes
            // "-007".
            if (spec.precision && digits.size() < *spec.precision) digits.insert(0, *spec.precision - digits.size(), u'0');
            if (negative) digits.insert(digits.begin(), u'-');
            else if (spec.plus && base == 10) digits.insert(digits.begin(), u'+');
            else if (spec.space && base == 10) digits.insert(digits.begin(), u' ');
            return digits;
        }
        case u'f': case u'e': case u'g': case u'F': case u'E': case u'G': {
            double value;
            if (const auto* d = std::get_if<double>(&v)) value = *d;
            else if (const auto* i = std::get_if<std::int64_t>(&v)) value = static_cast<double>(*i);
            else if (const auto* u = std::get_if<std::uint64_t>(&v)) value = static_cast<double>(*u);
            else return std::nullopt;
            // The conversion itself is plain ASCII, built from a format this function writes.
            char format[16];
            // Width and the "-" and "0" flags stay with Pad. The longest format, such as "%+
            // .60f", has 7 characters and fits the array with its terminator.
            std::snprintf(format, sizeof format, "%%%s%s.%zu%c", spec.plus ? "+" : "", spec.space ? " " : "",
                          std::min<std::size_t>(spec.precision.value_or(6), 60), static_cast<char>(spec.conversion));
            // The precision cap of 60 keeps this large enough: the biggest double has 309 digits
            // before the point, so sign, point and 60 decimals make 371 characters.
            char buffer[512];
            const int n = std::snprintf(buffer, sizeof buffer, format, value);
            if (n < 0) return std::nullopt;
            return std::u16string(buffer, buffer + std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

// A misfit leaves its argument for the next conversion: "%d %s" with the single text "a" gives "%d
// a".
std::u16string FormatPrintfText(std::u16string_view templ, std::span<const PrintfArgument> arguments) {
    std::u16string out;
    out.reserve(templ.size() + 32);
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < templ.size()) {
        const char16_t c = templ[i];
        if (c != u'%') {
            out.push_back(c);
            ++i;
            continue;
        }
        // Only two adjacent percent signs count as an escape; "%5%" is parsed as a conversion,
        // finds no known form and is copied as written.
        if (i + 1 < templ.size() && templ[i + 1] == u'%') {
            out.push_back(u'%');
            i += 2;
            continue;
        }
        // Remembers the percent sign so that a misfit can be copied whole, flags and modifiers
        // included.
        const std::size_t begin = i++;
        Spec spec;
        for (; i < templ.size(); ++i) {
            const char16_t f = templ[i];
            if (f == u'-') spec.leftAlign = true;
            else if (f == u'0') spec.zeroPad = true;
            else if (f == u'+') spec.plus = true;
            else if (f == u' ') spec.space = true;
            else break;
        }
        // Leading zeros were already taken as flags, so %08d arrives here with width 8. Capping
        // after each digit rules out overflow: 99999 runs through 9, 99, 999, 1024, 1024.
        while (i < templ.size() && templ[i] >= u'0' && templ[i] <= u'9')
            spec.width = std::min(kMaxWidth, spec.width * 10 + (templ[i++] - u'0'));
        if (i < templ.size() && templ[i] == u'.') {
            // A point without digits means precision 0, as in C.
            std::size_t precision = 0;
            ++i;
            while (i < templ.size() && templ[i] >= u'0' && templ[i] <= u'9')
                precision = std::min(kMaxWidth, precision * 10 + (templ[i++] - u'0'));
            spec.precision = precision;
        }
        // Length modifiers carry no meaning here: every argument knows its own type.
        if (templ.substr(i, 3) == u"I64") i += 3;
        while (i < templ.size() && (templ[i] == u'h' || templ[i] == u'l' || templ[i] == u'z' || templ[i] == u'j' ||
                                    templ[i] == u'w'))
            ++i;
        std::optional<std::u16string> converted;
        // A template may end inside a conversion, as "50%" does; nothing is converted then and the
        // lone percent sign is copied.
        if (i < templ.size()) {
            spec.conversion = templ[i++];
            if (next < arguments.size()) converted = Convert(spec, arguments[next]);
        }
        if (!converted) {
            out.append(templ.substr(begin, i - begin));  // shown as written: a visible, harmless mistake
            continue;
        }
        ++next;
        // Text and characters are filled with blanks even under the "0" flag: %05s of "ab" gives
        // three blanks and "ab".
        const bool numeric = spec.conversion != u's' && spec.conversion != u'S' && spec.conversion != u'c';
        Pad(out, *converted, spec, numeric);
    }
    return out;
}

// The list's array lives until the call ends, and the result owns its characters, so temporaries
// may be passed as arguments.
std::u16string FormatPrintfText(std::u16string_view templateText, std::initializer_list<PrintfArgument> arguments) {
    return FormatPrintfText(templateText, std::span<const PrintfArgument>(arguments.begin(), arguments.size()));
}

}  // namespace vn::app
