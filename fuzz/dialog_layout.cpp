// Dialog texts come from scripts, configuration files and the licence resource: arbitrary rows through
// the layout, path wrapping, the face test and the agreement's line-end normalisation. Every rectangle
// stays inside the client area's width, path wrapping only inserts line breaks, and the agreement has no
// lone CR or LF.
//
// Layout: byte 0 the DPI step, byte 1 the content width, then one row per 0xFF-separated chunk: its first
// byte the row kind and flags, the rest its text (one unit per byte: ASCII stays, 0x80+ picks units
// dialogs meet beside ASCII). The whole input is also a path to wrap and an agreement's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Presentation/Dialogs/DialogFontChoice.h"
#include "Presentation/Dialogs/DialogLayout.h"
#include "Presentation/Dialogs/LicenseTerms.h"
#include "../tests/Presentation/Dialogs/FakeTextMeasurer.h"

namespace {

using namespace vn::app::dialogs;

constexpr char16_t kSpecialUnits[] = {u'\\', u'/', u'\n', u'\r', u'\u0250', u'\u00E9', u'\u0645', u'\u3042',
                                      u'\u202A', char16_t{0xD83D}, u' ', u'\t'};

std::u16string Decode(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    for (std::size_t i = 0; i < size; ++i)
        text += data[i] < 0x80 ? static_cast<char16_t>(data[i]) : kSpecialUnits[data[i] % std::size(kSpecialUnits)];
    return text;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    LayoutMetrics metrics;
    metrics.dpi = 96 + 24 * (data[0] % 9);
    metrics.width = 100 + data[1] * 4;
    metrics.scrollBarWidth = metrics.S(17);

    std::vector<DialogRow> rows;
    std::size_t start = 2;
    while (start < size && rows.size() < 24) {
        std::size_t end = start;
        while (end < size && data[end] != 0xFF) ++end;
        if (end > start) {
            DialogRow row;
            const std::uint8_t head = data[start];
            row.id = static_cast<std::int32_t>(rows.size());
            row.kind = static_cast<DialogRowKind>(head % 10);
            row.visible = (head & 0x10) == 0;
            row.maxHeightPercent = (head & 0x20) ? 25 : 0;
            row.visibleItems = (head >> 6);
            row.text = Decode(data + start + 1, end - start - 1);
            if (row.kind == DialogRowKind::Choice) row.detail = row.text.substr(0, row.text.size() / 2);
            if (row.kind == DialogRowKind::ButtonRow)
                for (std::size_t i = 0; i < (head >> 6); ++i) row.buttons.push_back({static_cast<std::int32_t>(i + 1), row.text});
            rows.push_back(std::move(row));
        }
        start = end + 1;
    }
    ApplyHeightCaps(rows, 700);
    testing::FakeTextMeasurer measurer;
    measurer.charWidth = 3 + data[0] % 9;
    const DialogLayout layout = LayoutRows(rows, measurer, metrics);
    Check(layout.rows.size() == rows.size());
    for (const RowLayout& row : layout.rows) {
        if (!row.visible) continue;
        Check(row.rowRect.left >= 0 && row.rowRect.right <= layout.clientWidth);
        Check(row.rowRect.bottom <= layout.clientHeight);
        Check(row.boxRect.right <= layout.clientWidth);
    }
    (void)TextsFitManrope(u"", rows);

    const std::u16string path = Decode(data, size);
    const std::u16string wrapped = WrapPathAtSeparators(measurer, path, metrics.width);
    const auto withoutBreaks = [](std::u16string text) {
        text.erase(std::remove(text.begin(), text.end(), u'\n'), text.end());
        return text;
    };
    Check(wrapped.size() >= path.size() && withoutBreaks(wrapped) == withoutBreaks(path));

    const std::u16string agreement =
        vn::app::NormalizeLicenseTermsText(std::string_view(reinterpret_cast<const char*>(data), size));
    for (std::size_t i = 0; i < agreement.size(); ++i) {
        if (agreement[i] == u'\r') Check(i + 1 < agreement.size() && agreement[i + 1] == u'\n');
        if (agreement[i] == u'\n') Check(i > 0 && agreement[i - 1] == u'\r');
    }
    return 0;
}
