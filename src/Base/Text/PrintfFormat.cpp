/*
 * Formats a printf-style template from typed arguments instead of C varargs. FormatPrintfText
 * copies plain text and, for each directive, runs ParseDirective, Convert and Pad in that order,
 * using up one argument. A malformed directive, a missing argument, a type that does not suit the
 * conversion or too long a result gives no value instead of partial text.
 */
#include "Base/Text/PrintfFormat.h"

#include <algorithm>

namespace vn::base {
namespace {

// Limits a width to 999, and with it the padding one directive can add.
constexpr std::size_t kMaxWidthDigits = 3;

struct Directive {
    bool leftAlign = false;
    bool zeroPad = false;
    std::size_t width = 0;
    char16_t conversion = 0;
};

// Parses the part after '%' starting at i; returns the index after the conversion, or npos.
std::size_t ParseDirective(std::u16string_view text, std::size_t i, Directive& directive) {
    // Leading zeros are used up here as flags, so a width never starts with 0: "%08x" sets zeroPad
    // and then reads width 8.
    for (; i < text.size() && (text[i] == u'-' || text[i] == u'0'); ++i) {
        if (text[i] == u'-') directive.leftAlign = true;
        else directive.zeroPad = true;
    }
    std::size_t digits = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        if (++digits > kMaxWidthDigits) return std::u16string_view::npos;
        directive.width = directive.width * 10 + static_cast<std::size_t>(text[i] - u'0');
    }
    // Length modifiers are skipped without effect, because the argument itself carries its type
    // and integers are held in 64 bits.
    if (i < text.size() && (text[i] == u'h' || text[i] == u'z')) {
        ++i;
    } else if (i < text.size() && text[i] == u'l') {
        ++i;
        if (i < text.size() && text[i] == u'l') ++i;
    }
    if (i >= text.size()) return std::u16string_view::npos;
    directive.conversion = text[i];
    return i + 1;
}

// Collects digits from the lowest up and then reverses them. The loop body runs before its test,
// so that 0 gives "0" and not an empty text.
std::u16string Digits(std::uint64_t value, unsigned base, bool upper) {
    const char* digitSet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::u16string out;
    do {
        out.push_back(static_cast<char16_t>(digitSet[value % base]));
        value /= base;
    } while (value != 0);
    std::reverse(out.begin(), out.end());
    return out;
}

std::optional<std::u16string> Convert(const Directive& directive, const PrintfArgument& argument) {
    const auto* signedValue = std::get_if<std::int64_t>(&argument);
    const auto* unsignedValue = std::get_if<std::uint64_t>(&argument);
    const auto* textValue = std::get_if<std::u16string_view>(&argument);
    switch (directive.conversion) {
        case u'd':
        case u'i':
            if (signedValue) {
                const bool negative = *signedValue < 0;
                // Negating in unsigned arithmetic also works for the smallest value:
                // -9223372036854775808 has no positive signed counterpart, but here its magnitude
                // becomes 9223372036854775808.
                const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(*signedValue)
                                                         : static_cast<std::uint64_t>(*signedValue);
                return (negative ? u"-" : u"") + Digits(magnitude, 10, false);
            }
            // A large unsigned value prints in full under %d and does not turn negative.
            if (unsignedValue) return Digits(*unsignedValue, 10, false);
            return std::nullopt;
        case u'u':
        case u'x':
        case u'X': {
            std::uint64_t value;
            if (unsignedValue) value = *unsignedValue;
            else if (signedValue) value = static_cast<std::uint64_t>(*signedValue);
            else return std::nullopt;
            if (directive.conversion == u'u') return Digits(value, 10, false);
            return Digits(value, 16, directive.conversion == u'X');
        }
        case u's':
            if (textValue) return std::u16string(*textValue);
            return std::nullopt;
        case u'c':
            // Accepts a one-unit text or a number from 0 to 0xFFFF. A character outside the BMP
            // takes two units and is refused.
            if (textValue && textValue->size() == 1) return std::u16string(*textValue);
            if (unsignedValue && *unsignedValue <= 0xFFFF) return std::u16string(1, static_cast<char16_t>(*unsignedValue));
            if (signedValue && *signedValue >= 0 && *signedValue <= 0xFFFF)
                return std::u16string(1, static_cast<char16_t>(*signedValue));
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// Widths count UTF-16 units and never shorten a piece. Left alignment wins over zero padding, and
// %s and %c are padded with spaces even when the zero flag is set.
void Pad(std::u16string& piece, const Directive& directive) {
    if (piece.size() >= directive.width) return;
    const std::size_t fill = directive.width - piece.size();
    const bool numeric = directive.conversion != u's' && directive.conversion != u'c';
    if (directive.leftAlign) {
        piece.append(fill, u' ');
    } else if (directive.zeroPad && numeric) {
        // Zeros go behind the sign: -5 under "%05d" becomes "-0005", not "000-5".
        const std::size_t at = (!piece.empty() && piece[0] == u'-') ? 1 : 0;
        piece.insert(at, fill, u'0');
    } else {
        piece.insert(0, fill, u' ');
    }
}

}  // namespace

std::optional<std::u16string> FormatPrintfText(std::u16string_view templateText,
                                               std::span<const PrintfArgument> arguments, std::size_t maxUnits) {
    std::u16string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < templateText.size();) {
        const char16_t unit = templateText[i];
        if (unit != u'%') {
            out.push_back(unit);
            ++i;
        } else if (i + 1 < templateText.size() && templateText[i + 1] == u'%') {
            out.push_back(u'%');
            i += 2;
        } else {
            Directive directive;
            const std::size_t after = ParseDirective(templateText, i + 1, directive);
            // Arguments are matched by position, and surplus ones at the end are ignored.
            if (after == std::u16string_view::npos || next >= arguments.size()) return std::nullopt;
            auto piece = Convert(directive, arguments[next++]);
            if (!piece) return std::nullopt;
            Pad(*piece, directive);
            out += *piece;
            i = after;
        }
        // Checked after each step, so an oversized template stops early instead of being built to
        // its end.
        if (out.size() > maxUnits) return std::nullopt;
    }
    return out;
}

std::optional<std::u16string> FormatPrintfText(std::u16string_view templateText,
                                               std::initializer_list<PrintfArgument> arguments, std::size_t maxUnits) {
    return FormatPrintfText(templateText, std::span<const PrintfArgument>(arguments.begin(), arguments.size()),
                            maxUnits);
}

int FormatShortText(char16_t (&out)[16], std::u16string_view format, std::span<const PrintfArgument> arguments) {
    // Leaves the caller a terminated empty text when formatting fails.
    out[0] = u'\0';
    // One of the 16 units is kept for the terminating zero. A 15-unit result fits and returns 15;
    // one of 16 units returns -1 and is not cut short.
    const auto text = FormatPrintfText(format, arguments, std::size(out) - 1);
    if (!text) return -1;
    std::copy(text->begin(), text->end(), out);
    out[text->size()] = u'\0';
    return static_cast<int>(text->size());
}

}  // namespace vn::base
