// The UI builtins' readers of script text: colours, "x,y" points, menu lines and list lines. None may
// crash or read past its input, and each keeps its promises: a point parses back from its own digits,
// menu and list items stay within their limits and never hold a line break.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Builtins/UI/DisplayMessageArguments.h"
#include "Builtins/UI/ScriptPromptItems.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    using namespace vn::scripting;
    (void)ParseColor(text);
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (ParseLocationPoint(text, x, y)) {
        const std::u16string again = [&] {
            std::u16string digits;
            for (const char c : std::to_string(x) + "," + std::to_string(y)) digits.push_back(static_cast<char16_t>(c));
            return digits;
        }();
        std::int32_t x2 = 0;
        std::int32_t y2 = 0;
        if (!ParseLocationPoint(again, x2, y2) || x2 != x || y2 != y) std::abort();
    }
    std::vector<ScriptMenuItem> menu;
    const ItemsOutcome menuOutcome = ParseMenuItems(text, menu);
    if (menuOutcome != ItemsOutcome::Read && !menu.empty()) std::abort();
    for (const ScriptMenuItem& item : menu)
        if (item.label.size() > kPromptItemMaxChars || item.label.find(u'\n') != std::u16string::npos) std::abort();
    std::vector<std::u16string> list;
    const ItemsOutcome listOutcome = ParseListItems(text, list);
    if (list.size() > kListItemsMost || (listOutcome == ItemsOutcome::TooMany && !list.empty())) std::abort();
    for (const std::u16string& item : list)
        if (item.empty() || item.size() > kPromptItemMaxChars || item.find(u'\n') != std::u16string::npos) std::abort();
    return 0;
}
