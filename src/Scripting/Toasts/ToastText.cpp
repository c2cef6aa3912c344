/*
 * Builds the toast XML by copying title and message unit by unit into a fixed frame, and shortens
 * text to a unit limit; both use the same surrogate tests to keep pairs whole.
 */
#include "Scripting/Toasts/ToastText.h"

namespace vn::scripting {
namespace {

constexpr bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendEscaped(std::u16string& out, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        switch (unit) {
            case u'&': out += u"&amp;"; continue;
            case u'<': out += u"&lt;"; continue;
            case u'>': out += u"&gt;"; continue;
            case u'"': out += u"&quot;"; continue;
            case u'\'': out += u"&apos;"; continue;
            default: break;
        }
        // A whole pair is copied at once and ++i steps over its low half, which the next turn
        // would otherwise replace as unpaired.
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            out += unit;
            out += text[++i];
        } else if ((unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r') || IsHighSurrogate(unit) ||
                   IsLowSurrogate(unit) || unit == 0xFFFE || unit == 0xFFFF) {
            out += u'\xFFFD';
        } else {
            out += unit;
        }
    }
}

}  // namespace

std::u16string BuildToastText02Xml(std::u16string_view title, std::u16string_view message) {
    std::u16string xml = u"<toast><visual><binding template=\"ToastText02\"><text id=\"1\">";
    AppendEscaped(xml, title);
    xml += u"</text><text id=\"2\">";
    AppendEscaped(xml, message);
    xml += u"</text></binding></visual></toast>";
    return xml;
}

std::u16string_view CutToUnits(std::u16string_view text, std::size_t maxUnits) noexcept {
    if (text.size() <= maxUnits) return text;
    std::size_t units = maxUnits;
    // text[units] exists because the text is longer than maxUnits. For D83D DE00 cut to 1, the
    // last kept unit is a high half followed by its low half, so units drops to 0 and the result
    // is empty.
    if (units > 0 && IsHighSurrogate(text[units - 1]) && IsLowSurrogate(text[units])) --units;
    return text.substr(0, units);
}

}  // namespace vn::scripting
