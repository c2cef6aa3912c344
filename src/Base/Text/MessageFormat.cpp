/*
 * Expands message templates in one left-to-right pass. The public overloads differ only in how
 * they hand insert texts to the shared Format template, and they return the template itself when
 * Format gives up.
 */
#include "Base/Text/MessageFormat.h"

#include <optional>

namespace vn::base {
namespace {

// insertAt receives a zero-based index below insertCount. No value means the template cannot be
// filled, and the caller then discards the partial output.
template <typename InsertAt>
std::optional<std::u16string> Format(std::u16string_view tmpl, std::size_t insertCount, InsertAt insertAt) {
    std::u16string out;
    out.reserve(tmpl.size() + 32);
    std::size_t i = 0;
    while (i < tmpl.size()) {
        const char16_t c = tmpl[i++];
        if (c != u'%') {
            out.push_back(c);
            continue;
        }
        if (i >= tmpl.size()) break;  // a lone trailing percent sign produces nothing
        const char16_t e = tmpl[i++];
        if (e >= u'1' && e <= u'9') {
            std::size_t number = e - u'0';
            // The second digit is taken whatever the list's length: "%12" with three inserts is
            // insert 12 and fails, not insert 1 followed by "2".
            if (i < tmpl.size() && tmpl[i] >= u'0' && tmpl[i] <= u'9') number = number * 10 + (tmpl[i++] - u'0');
            if (i < tmpl.size() && tmpl[i] == u'!') {
                const std::size_t close = tmpl.find(u'!', i + 1);
                // An opened format without its closing mark, as in "%1!s", makes the whole
                // template unformatted.
                if (close == std::u16string_view::npos) return std::nullopt;
                i = close + 1;
            }
            if (number > insertCount) return std::nullopt;
            // The insert is copied as it is and not scanned again, so a percent sign inside it
            // stays.
            out.append(insertAt(number - 1));
            continue;
        }
        switch (e) {
            case u'0': return out;
            case u'n': out.append(u"\r\n"); break;
            case u'r': out.push_back(u'\r'); break;
            case u't': out.push_back(u'\t'); break;
            default: out.push_back(e); break;
        }
    }
    return out;
}

}  // namespace

std::u16string FormatMessageText(std::u16string_view templateText, std::span<const std::u16string> inserts) {
    // Without this test, Format would still expand escapes such as %n.
    if (inserts.empty()) return std::u16string(templateText);
    auto result = Format(templateText, inserts.size(),
                         [&](std::size_t k) { return std::u16string_view(inserts[k]); });
    return result ? std::move(*result) : std::u16string(templateText);
}

std::u16string FormatMessageText(std::u16string_view templateText, std::initializer_list<std::u16string> inserts) {
    return FormatMessageText(templateText, std::span<const std::u16string>(inserts.begin(), inserts.size()));
}

std::u16string FormatMessageText(std::u16string_view templateText, std::span<const char16_t* const> inserts) {
    auto result = Format(templateText, inserts.size(), [&](std::size_t k) {
        return inserts[k] ? std::u16string_view(inserts[k]) : std::u16string_view();
    });
    return result ? std::move(*result) : std::u16string(templateText);
}

}  // namespace vn::base
