#include "Builtins/String/NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace vn::scripting {
namespace {

// The characters a space-grouping culture's users type between groups, whichever of them the culture
// itself names: an ordinary space, a no-break space or a narrow no-break space.
bool IsSpaceGroupUnit(char16_t unit) { return unit == u' ' || unit == u'\u00A0' || unit == u'\u202F'; }

bool IsAsciiDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

}  // namespace

std::u16string GetUserLocaleInfoText(LocaleItem item) { return CurrentCulture().LocaleText(item); }

CultureNumberFormat MakeInvariantNumberFormat() { return CultureNumberFormat{}; }

CultureNumberFormat MakeUserNumberFormat() {
    CultureNumberFormat format;
    if (std::u16string decimal = GetUserLocaleInfoText(LocaleItem::DecimalSeparator); !decimal.empty())
        format.decimalSeparator = std::move(decimal);
    format.groupSeparator = GetUserLocaleInfoText(LocaleItem::GroupSeparator);
    // A separator that means both would make every decimal point a group break.
    if (format.groupSeparator == format.decimalSeparator) format.groupSeparator.clear();
    ReadGroupSizes(GetUserLocaleInfoText(LocaleItem::Grouping), format);
    if (std::u16string sign = GetUserLocaleInfoText(LocaleItem::NegativeSign); !sign.empty())
        format.negativeSign = std::move(sign);
    if (std::u16string digits = GetUserLocaleInfoText(LocaleItem::NativeDigits);
        digits.size() == 10 && digits != u"0123456789")
        format.nativeDigits = std::move(digits);
    return format;
}

int CultureDigitValue(char16_t unit, const CultureNumberFormat& format) {
    if (IsAsciiDigit(unit)) return unit - u'0';
    if (format.nativeDigits.size() != 10) return -1;
    const std::size_t position = format.nativeDigits.find(unit);
    return position == std::u16string::npos ? -1 : static_cast<int>(position);
}

void ReadGroupSizes(std::u16string_view grouping, CultureNumberFormat& format) {
    std::vector<unsigned> sizes;
    for (const char16_t unit : grouping)
        if (IsAsciiDigit(unit)) sizes.push_back(static_cast<unsigned>(unit - u'0'));
    bool repeat = false;
    if (!sizes.empty() && sizes.back() == 0) {
        sizes.pop_back();
        repeat = true;
    }
    if (sizes.empty()) return;
    format.groupSizes = std::move(sizes);
    format.repeatLastGroup = repeat;
}

std::uint32_t GroupingToNumberFormat(std::u16string_view grouping) {
    // The system's item is at most 9 units; a longer one (a test's record) wraps around in unsigned
    // arithmetic instead of overflowing, giving a meaningless but harmless grouping.
    std::uint32_t value = 0;
    int lastDigit = -1;
    for (const char16_t unit : grouping) {
        if (!IsAsciiDigit(unit)) continue;
        lastDigit = unit - u'0';
        value = value * 10 + static_cast<std::uint32_t>(lastDigit);
    }
    if (lastDigit < 0) return 0;
    return lastDigit == 0 ? value / 10 : value * 10;
}

std::optional<Value> ParseLenientNumber(std::u16string_view text, const CultureNumberFormat& format) {
    const std::u16string_view body = TrimScriptWhiteSpace(text, CurrentCulture());
    if (body.empty() || body.size() > kMaxNumberTextLength) return std::nullopt;

    // The normalized ASCII form: at most one unit per unit read, plus a "0" put before a bare fraction.
    std::array<char, kMaxNumberTextLength + 8> normalized;
    std::size_t length = 0;
    // Integer group lengths, left to right. Every group but the last closed one ends at a separator,
    // which takes at least one unit, so the list cannot outgrow the text.
    std::array<std::uint16_t, kMaxNumberTextLength + 1> groups;
    std::size_t groupCount = 0;
    std::size_t digitCount = 0;
    std::uint16_t groupDigits = 0;
    bool groupsClosed = false;
    bool inFraction = false;
    bool pointPending = false;  // written before the first fraction digit, so "5." reads as "5"
    bool lastWasDigit = false;
    bool hasExponent = false;
    const auto closeGroups = [&] {
        if (groupsClosed) return;
        groups[groupCount++] = groupDigits;
        groupsClosed = true;
    };

    std::size_t at = 0;
    if (!format.negativeSign.empty() && body.starts_with(format.negativeSign)) {
        normalized[length++] = '-';
        at = format.negativeSign.size();
    } else if (body.front() == u'+') {
        at = 1;
    } else if (body.front() == u'-' || body.front() == u'\u2212') {
        normalized[length++] = '-';
        at = 1;
    }

    const bool spaceGroups = format.groupSeparator.size() == 1 && IsSpaceGroupUnit(format.groupSeparator.front());
    while (at < body.size()) {
        const char16_t unit = body[at];
        if (const int digit = CultureDigitValue(unit, format); digit >= 0) {
            if (pointPending) {
                if (digitCount == 0) normalized[length++] = '0';
                normalized[length++] = '.';
                pointPending = false;
            }
            normalized[length++] = static_cast<char>('0' + digit);
            ++digitCount;
            if (!inFraction) ++groupDigits;
            lastWasDigit = true;
            ++at;
            continue;
        }
        const std::u16string_view rest = body.substr(at);
        if (!inFraction && lastWasDigit && !format.groupSeparator.empty()) {
            std::size_t separatorLength = 0;
            if (spaceGroups && IsSpaceGroupUnit(unit)) separatorLength = 1;
            else if (rest.starts_with(format.groupSeparator)) separatorLength = format.groupSeparator.size();
            const std::size_t next = at + separatorLength;
            if (separatorLength > 0 && next < body.size() && CultureDigitValue(body[next], format) >= 0) {
                groups[groupCount++] = groupDigits;
                groupDigits = 0;
                lastWasDigit = false;
                at = next;
                continue;
            }
        }
        if (!inFraction && !format.decimalSeparator.empty() && rest.starts_with(format.decimalSeparator)) {
            closeGroups();
            inFraction = true;
            pointPending = true;
            at += format.decimalSeparator.size();
            continue;
        }
        if ((unit == u'e' || unit == u'E') && digitCount > 0) {
            closeGroups();
            pointPending = false;
            normalized[length++] = 'e';
            if (++at == body.size()) return std::nullopt;
            if (body[at] == u'+' || body[at] == u'-') {
                normalized[length++] = static_cast<char>(body[at]);
                if (++at == body.size()) return std::nullopt;
            }
            // Native digits are for people; an exponent is machine text and takes ASCII digits only.
            for (; at < body.size(); ++at) {
                if (!IsAsciiDigit(body[at])) return std::nullopt;
                normalized[length++] = static_cast<char>(body[at]);
            }
            hasExponent = true;
            break;
        }
        return std::nullopt;
    }
    if (!hasExponent) {
        if (digitCount == 0) return std::nullopt;
        closeGroups();
    }

    // Groups are checked only when a separator was read: "1234567" is a number in every culture.
    if (groupCount >= 2) {
        const std::vector<unsigned>& sizes = format.groupSizes;
        if (sizes.empty()) return std::nullopt;
        for (std::size_t j = 0; j < groupCount; ++j) {  // j = 0 is the group next to the decimal separator
            const unsigned size = groups[groupCount - 1 - j];
            std::optional<unsigned> expected;
            if (j < sizes.size()) expected = sizes[j];
            else if (format.repeatLastGroup) expected = sizes.back();
            const bool leftmost = j + 1 == groupCount;
            if (!leftmost && (!expected || size != *expected)) return std::nullopt;
            if (leftmost && (size == 0 || (expected && size > *expected))) return std::nullopt;
        }
    }

    const char* const first = normalized.data();
    const char* const last = first + length;
    if (!inFraction && !hasExponent) {
        std::int64_t integer = 0;
        const auto [end, error] = std::from_chars(first, last, integer);
        if (error == std::errc{} && end == last) return Value::Integer(integer);
        // Out of the 64-bit range: read on as a Real.
    }
    double real = 0.0;
    const auto [end, error] = std::from_chars(first, last, real);
    // from_chars reports both overflow and a non-zero value that rounds to zero as out of range.
    if (error != std::errc{} || end != last || !std::isfinite(real)) return std::nullopt;
    return Value::Real(real);
}

std::string FormatInvariantNumber(const Value& value, int decimals) {
    if (decimals < -1 || decimals > 15) return {};
    // The longest finite double in fixed form: 309 integer digits and 15 decimals, or "0." and 324
    // fraction digits for the smallest subnormal with -1 decimals; a sign besides.
    std::array<char, 512> buffer;
    char* const first = buffer.data();
    char* const limit = first + buffer.size();
    if (value.IsInteger()) {
        char* last = std::to_chars(first, limit, value.AsInteger()).ptr;
        if (decimals > 0) {
            *last++ = '.';
            last = std::fill_n(last, decimals, '0');
        }
        return std::string(first, last);
    }
    if (!value.IsReal() || !std::isfinite(value.AsReal())) return {};
    // Without a precision to_chars writes the fewest digits that read back to the same double; with one,
    // the exact value rounded half to even. Neither follows the C runtime's locale.
    const std::to_chars_result written =
        decimals < 0 ? std::to_chars(first, limit, value.AsReal(), std::chars_format::fixed)
                     : std::to_chars(first, limit, value.AsReal(), std::chars_format::fixed, decimals);
    if (written.ec != std::errc{}) return {};
    std::string_view text(first, static_cast<std::size_t>(written.ptr - first));
    if (text.starts_with('-') && text.find_first_not_of("0.", 1) == std::string_view::npos) text.remove_prefix(1);
    return std::string(text);
}

std::u16string FormatNumberForCulture(std::string_view invariantText) {
    const ICulture& culture = CurrentCulture();
    const std::u16string invariant(invariantText.begin(), invariantText.end());  // ASCII widens unit by unit
    const std::size_t point = invariant.find(u'.');

    NumberFormatRequest request;
    request.fractionDigits =
        point == std::u16string::npos ? 0 : static_cast<std::uint32_t>(invariant.size() - point - 1);
    request.leadingZero = culture.LocaleNumber(LocaleItem::LeadingZero).value_or(1);
    request.grouping = GroupingToNumberFormat(culture.LocaleText(LocaleItem::Grouping));
    request.decimalSeparator = culture.LocaleText(LocaleItem::DecimalSeparator);
    if (request.decimalSeparator.empty()) request.decimalSeparator = u".";
    request.groupSeparator = culture.LocaleText(LocaleItem::GroupSeparator);
    request.negativeOrder = culture.LocaleNumber(LocaleItem::NegativeNumberOrder).value_or(1);
    if (std::optional<std::u16string> formatted = culture.FormatNumber(invariant, request)) return std::move(*formatted);

    if (point == std::u16string::npos) return invariant;
    return invariant.substr(0, point) + request.decimalSeparator + invariant.substr(point + 1);
}

std::u16string FormatNumberText(const Value& value, int decimals, bool invariant) {
    const std::string text = FormatInvariantNumber(value, decimals);
    if (text.empty()) return {};
    if (invariant) return std::u16string(text.begin(), text.end());
    return FormatNumberForCulture(text);
}

}  // namespace vn::scripting
