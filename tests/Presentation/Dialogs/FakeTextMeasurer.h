#pragma once
// A measurer with fixed metrics: every character is charWidth wide, a line is lineHeight high per
// font, and wrapping breaks by width alone. Texts listed in widths measure as given on one line.
#include <algorithm>
#include <map>
#include <string>

#include "Presentation/Dialogs/DialogLayout.h"

namespace vn::app::dialogs::testing {

class FakeTextMeasurer final : public TextMeasurer {
public:
    int charWidth = 7;
    std::map<DialogFontKind, int> lineHeights{{DialogFontKind::Heading, 22},
                                              {DialogFontKind::Body, 20},
                                              {DialogFontKind::Emphasis, 20},
                                              {DialogFontKind::Small, 18},
                                              {DialogFontKind::Value, 17}};
    std::map<std::u16string, int> widths;

    TextSize Measure(DialogFontKind font, std::u16string_view text, std::int32_t maxWidth) override {
        if (text.empty()) return {};
        const int line = lineHeights.at(font);
        int lines = 1;
        int widest = 0;
        int current = 0;
        for (char16_t c : text) {
            if (c == u'\n') {
                widest = std::max(widest, current);
                current = 0;
                ++lines;
                continue;
            }
            current += charWidth;
        }
        widest = std::max(widest, current);
        if (const auto it = widths.find(std::u16string(text)); it != widths.end()) widest = it->second;
        if (maxWidth > 0 && widest > maxWidth) {
            lines += (widest - 1) / maxWidth;
            widest = maxWidth;
        }
        return {widest, lines * line};
    }
};

}  // namespace vn::app::dialogs::testing
