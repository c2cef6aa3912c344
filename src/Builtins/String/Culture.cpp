/*
 * Picks the culture in force and answers locale questions from fixed records, with the white-space
 * and case-mapping helpers that work on any culture. CurrentCulture reads a process-wide atomic
 * pointer and falls back to PlatformCulture when it is null; ScopedCultureOverride swaps that
 * pointer and puts the old one back. In PresetCulture, number formatting parses an invariant text,
 * rounds it on its decimal digits, then groups and signs it. Comparison folds both texts through
 * MapTextCase first and looks at capitals only to settle a tie.
 */
#include "Builtins/String/Culture.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <vector>

namespace vn::scripting {
namespace {

// Null means no override. The pointer does not own its culture, so an overriding culture must
// outlive its ScopedCultureOverride and every reference CurrentCulture handed out meanwhile.
std::atomic<const ICulture*> g_override{nullptr};

// Digits of a grouping number (NUMBERFMTW's Grouping) as group sizes from the decimal separator
// leftwards, and whether the last one repeats: 3 is {3} repeating, 32 {3, 2} repeating, 30 {3} once.
struct GroupRule {
    std::vector<unsigned> sizes;
    bool repeat = true;
};

GroupRule GroupRuleOf(std::uint32_t grouping) {
    GroupRule rule;
    // Each digit goes in at the front, so the text reads from the most significant digit: 32 gives
    // "32", hence sizes {3, 2}. A grouping of 0 gives no digits and so no sizes, which GroupDigits
    // treats as no grouping.
    const std::u16string digits = [grouping] {
        std::u16string text;
        for (std::uint32_t rest = grouping; rest > 0; rest /= 10) text.insert(text.begin(), static_cast<char16_t>(u'0' + rest % 10));
        return text;
    }();
    for (const char16_t digit : digits) rule.sizes.push_back(static_cast<unsigned>(digit - u'0'));
    // A closing 0 is a marker, not a size: 30 becomes {3} without repeat, so 1234567 is written
    // "1234,567".
    if (!rule.sizes.empty() && rule.sizes.back() == 0) {
        rule.sizes.pop_back();
        rule.repeat = false;
    }
    return rule;
}

// Cuts views off the right end, then joins them in reverse. With sizes {3, 2} repeating, "1234567"
// yields "567", "34", "12" and so "12,34,567".
std::u16string GroupDigits(std::u16string_view digits, const GroupRule& rule, std::u16string_view separator) {
    std::vector<std::u16string_view> groups;  // from the right
    std::size_t end = digits.size();
    for (std::size_t index = 0; end > 0; ++index) {
        unsigned size = 0;
        if (index < rule.sizes.size()) size = rule.sizes[index];
        else if (rule.repeat && !rule.sizes.empty()) size = rule.sizes.back();
        // Size 0 means that no rule is left, so the remaining digits form one group; without this
        // test the end would never move and the loop would not finish. Taking the rest when size
        // equals end also avoids a separator before the first digit.
        if (size == 0 || size >= end) {
            groups.push_back(digits.substr(0, end));
            break;
        }
        groups.push_back(digits.substr(end - size, size));
        end -= size;
    }
    std::u16string text;
    for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
        if (!text.empty()) text += separator;
        text += *group;
    }
    return text;
}

// The character at `index`: a surrogate pair as one, any other unit (a lone surrogate too) alone.
std::u16string_view CharacterAt(std::u16string_view text, std::size_t index) {
    const bool pair = text[index] >= 0xD800 && text[index] <= 0xDBFF && index + 1 < text.size() &&
                      text[index + 1] >= 0xDC00 && text[index + 1] <= 0xDFFF;
    return text.substr(index, pair ? 2 : 1);
}

// A character that upper-casing changes. Half a pair has no case, so the pair is mapped whole.
bool IsLowerCase(std::u16string_view character, config::LocaleName locale) {
    char16_t upper[2] = {};
    const std::span<char16_t> destination(upper, character.size());
    if (config::PlatformCaseMapper().Map(config::CaseMapping::Upper, locale, character, destination) != character.size())
        return false;
    return std::u16string_view(upper, character.size()) != character;
}

int Sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

const ICulture& CurrentCulture() {
    const ICulture* chosen = g_override.load(std::memory_order_acquire);
    return chosen ? *chosen : PlatformCulture();
}

// The exchange stores the new culture and remembers the old in one step. Nested overrides must end
// in reverse order, since each destructor restores whatever was set when it began.
ScopedCultureOverride::ScopedCultureOverride(const ICulture& culture)
    : previous_(g_override.exchange(&culture, std::memory_order_acq_rel)) {}

ScopedCultureOverride::~ScopedCultureOverride() { g_override.store(previous_, std::memory_order_release); }

// Each preset is a local static, built once on first use even when threads race, so the reference
// stays good afterwards. The leading zero and negative order keep their defaults of 1.
const PresetCulture& PresetCulture::Invariant() {
    static const PresetCulture culture({u"", u".", u",", u"3;0", u"-", u"0123456789"});
    return culture;
}
const PresetCulture& PresetCulture::EnglishUnitedStates() {
    static const PresetCulture culture({u"en-US", u".", u",", u"3;0", u"-", u"0123456789"});
    return culture;
}
const PresetCulture& PresetCulture::German() {
    static const PresetCulture culture({u"de-DE", u",", u".", u"3;0", u"-", u"0123456789"});
    return culture;
}
const PresetCulture& PresetCulture::French() {
    static const PresetCulture culture({u"fr-FR", u",", u"\u00A0", u"3;0", u"-", u"0123456789"});
    return culture;
}
const PresetCulture& PresetCulture::Hindi() {
    // The native digits here are reported through LocaleText alone; FormatNumber keeps the ASCII
    // digits of its input.
    static const PresetCulture culture(
        {u"hi-IN", u".", u",", u"3;2;0", u"-", u"\u0966\u0967\u0968\u0969\u096A\u096B\u096C\u096D\u096E\u096F"});
    return culture;
}
const PresetCulture& PresetCulture::Turkish() {
    static const PresetCulture culture({u"tr-TR", u",", u".", u"3;0", u"-", u"0123456789"});
    return culture;
}

std::u16string PresetCulture::LocaleText(LocaleItem item) const {
    switch (item) {
        case LocaleItem::DecimalSeparator: return data_.decimalSeparator;
        case LocaleItem::GroupSeparator: return data_.groupSeparator;
        case LocaleItem::Grouping: return data_.grouping;
        case LocaleItem::NativeDigits: return data_.nativeDigits;
        case LocaleItem::NegativeSign: return data_.negativeSign;
        // The remainder keeps the item to a single digit character, while LocaleNumber returns the
        // stored number unreduced.
        case LocaleItem::LeadingZero: return std::u16string(1, static_cast<char16_t>(u'0' + data_.leadingZero % 10));
        case LocaleItem::NegativeNumberOrder:
            return std::u16string(1, static_cast<char16_t>(u'0' + data_.negativeOrder % 10));
    }
    return {};
}

std::optional<std::uint32_t> PresetCulture::LocaleNumber(LocaleItem item) const {
    switch (item) {
        case LocaleItem::LeadingZero: return data_.leadingZero;
        case LocaleItem::NegativeNumberOrder: return data_.negativeOrder;
        default: return std::nullopt;
    }
}

// Separators, grouping, digit count and negative order come from the request; the record supplies
// just the negative sign, for which the request has no field.
std::optional<std::u16string> PresetCulture::FormatNumber(std::u16string_view invariantText,
                                                          const NumberFormatRequest& request) const {
    std::u16string_view text = invariantText;
    const bool negative = !text.empty() && text.front() == u'-';
    if (negative) text.remove_prefix(1);
    const std::size_t point = text.find(u'.');
    const std::u16string_view integerText = text.substr(0, point);
    std::u16string fraction(point == std::u16string_view::npos ? std::u16string_view{} : text.substr(point + 1));
    // Either side of the point may be missing, so ".5" and "5." pass, but "", "-" and "." are
    // refused.
    if (integerText.empty() && fraction.empty()) return std::nullopt;
    const auto notDigit = [](char16_t c) { return c < u'0' || c > u'9'; };
    // This also refuses a plus sign, an exponent, a second point and spaces inside the text.
    if (std::any_of(integerText.begin(), integerText.end(), notDigit) ||
        std::any_of(fraction.begin(), fraction.end(), notDigit))
        return std::nullopt;
    // As the system does: the fraction is padded to the requested digits, or cut and rounded half away
    // from zero on its decimal digits, a carry running into the integer part (9.995 to 2 digits: 10.00).
    std::u16string integer(integerText.empty() ? u"0" : integerText);
    // The first dropped digit has to be read before the resize cuts it off. For 1.25 to one digit
    // that is '5', so the digits "12" become "13" and the result is 1.3.
    const bool roundUp = fraction.size() > request.fractionDigits && fraction[request.fractionDigits] >= u'5';
    fraction.resize(request.fractionDigits, u'0');
    if (roundUp) {
        std::u16string digits = integer + fraction;
        std::size_t at = digits.size();
        while (at > 0 && digits[at - 1] == u'9') digits[--at] = u'0';
        // Every digit was a 9 and is now 0, so the carry needs a new leading digit: "999" becomes
        // "1000".
        if (at == 0) digits.insert(digits.begin(), u'1');
        else ++digits[at - 1];
        // The fraction still has its requested length, so splitting from the right leaves any
        // extra carry digit in the integer: "1000" with two fraction digits gives "10" and "00".
        integer = digits.substr(0, digits.size() - fraction.size());
        fraction = digits.substr(integer.size());
    }
    std::u16string body;
    // Tested after rounding, so 0.996 to two digits is "1.00" even without a leading zero, while
    // 0.5 to one digit becomes ".5". With no fraction digits the zero stays, or the body would be
    // empty.
    if (integer == u"0" && request.leadingZero == 0 && request.fractionDigits > 0) {
        body.clear();
    } else {
        body = GroupDigits(integer, GroupRuleOf(request.grouping), request.groupSeparator);
    }
    if (request.fractionDigits > 0) body += request.decimalSeparator + fraction;
    if (!negative) return body;
    const std::u16string& sign = data_.negativeSign;
    switch (request.negativeOrder) {
        case 0: return u"(" + body + u")";
        case 2: return sign + u" " + body;
        case 3: return body + sign;
        case 4: return body + u" " + sign;
        default: return sign + body;
    }
}

bool PresetCulture::IsSpaceFrom0100(char16_t unit) const {
    return unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 ||
           unit == 0x202F || unit == 0x205F || unit == 0x3000;
}

std::optional<int> PresetCulture::Compare(std::u16string_view a, std::u16string_view b, bool ignoreCase) const {
    const config::LocaleName locale = CaseLocale();
    const std::u16string foldedA = MapTextCase(a, config::CaseMapping::Lower, *this);
    const std::u16string foldedB = MapTextCase(b, config::CaseMapping::Lower, *this);
    // Folded texts are ordered by code unit, which puts "a" before "B" although the capital has
    // the smaller code.
    const int folded = Sign(foldedA.compare(foldedB));
    if (folded != 0 || ignoreCase) return folded;
    // A tie on the folded text: at the first character where the texts differ, the small letter goes
    // first. The texts are equal up to there, so both walks meet the same character boundaries.
    for (std::size_t i = 0; i < a.size() && i < b.size();) {
        const std::u16string_view characterA = CharacterAt(a, i);
        const std::u16string_view characterB = CharacterAt(b, i);
        if (characterA == characterB) {
            i += characterA.size();
            continue;
        }
        const bool lowerA = IsLowerCase(characterA, locale);
        const bool lowerB = IsLowerCase(characterB, locale);
        // "ab" against "aB" ties when folded, then differs at 'b', which is the small letter, so
        // the result is -1. When both or neither are small, code units decide below.
        if (lowerA != lowerB) return lowerA ? -1 : 1;
        return Sign(characterA.compare(characterB));
    }
    // Reached when the texts agree over their shared length: the shorter goes first, and equal
    // texts give 0.
    return Sign(static_cast<int>(a.size() > b.size()) - static_cast<int>(a.size() < b.size()));
}

config::LocaleName PresetCulture::CaseLocale() const { return std::u16string_view(data_.name); }

bool IsScriptWhiteSpace(char16_t unit, const ICulture& culture) {
    // Units below U+0100 have a fixed answer in every culture, so the culture is asked only about
    // the rest.
    if (unit < 0x100) return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0x85 || unit == 0xA0;
    return culture.IsSpaceFrom0100(unit);
}

std::u16string_view TrimScriptWhiteSpace(std::u16string_view text, const ICulture& culture) {
    std::size_t begin = 0;
    while (begin < text.size() && IsScriptWhiteSpace(text[begin], culture)) ++begin;
    // Stopping at begin leaves an empty view when the text is all white space. The result points
    // into the caller's text.
    std::size_t end = text.size();
    while (end > begin && IsScriptWhiteSpace(text[end - 1], culture)) --end;
    return text.substr(begin, end - begin);
}

std::u16string MapTextCase(std::u16string_view text, config::CaseMapping mapping, const ICulture& culture) {
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return std::u16string(text);
    const config::ICaseMapper& mapper = config::PlatformCaseMapper();
    const config::LocaleName locale = culture.CaseLocale();
    // The call with an empty destination measures the result, because mapping may change the
    // length; the second call fills a buffer of that size. A zero from either means failure and
    // returns the text as it was.
    const std::size_t needed = mapper.Map(mapping, locale, text, {});
    if (needed == 0) return std::u16string(text);
    std::u16string mapped(needed, u'\0');
    const std::size_t written = mapper.Map(mapping, locale, text, mapped);
    if (written == 0) return std::u16string(text);
    // Drops the unwritten tail if the second call produced fewer units than were measured.
    mapped.resize(written);
    return mapped;
}

}  // namespace vn::scripting
