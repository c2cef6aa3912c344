// Arbitrary UTF-16 trigger texts in the AutoHotkey prelude. The input (little-endian UTF-16 units, an odd
// last byte dropped) is cut at U+0000 into the action name, the group name and a plugin event's source,
// event name and one text value; the first unit's low bits choose the trigger kind.
//   - The prelude is exactly one line per variable: every CR and LF in it belongs to a CR LF line end.
//   - Each quoted value, read back the way AutoHotkey reads a quoted string, is the original text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Scripting/AutoHotkey/AutoHotkeyPrelude.h"

namespace {

using namespace vn::scripting;

[[noreturn]] void Fail(const char* what, std::u16string_view text) {
    std::fprintf(stderr, "ahk_prelude: %s\n", what);
    for (const char16_t unit : text) std::fprintf(stderr, "%04X ", static_cast<unsigned>(unit));
    std::fprintf(stderr, "\n");
    std::abort();
}

// The inside of a quoted string as the engine reads it; nothing when it is not one.
bool Unquote(std::u16string_view quoted, std::u16string& text) {
    if (quoted.size() < 2 || quoted.front() != u'"' || quoted.back() != u'"') return false;
    quoted = quoted.substr(1, quoted.size() - 2);
    text.clear();
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        char16_t unit = quoted[i];
        if (unit == u'"') return false;  // an unescaped quote would end the string early
        if (unit == u';' && i > 0 && (quoted[i - 1] == u' ' || quoted[i - 1] == u'\t')) return false;
        if (unit == u'`') {
            if (++i == quoted.size()) return false;
            switch (quoted[i]) {
                case u't': unit = u'\t'; break;
                case u'n': unit = u'\n'; break;
                case u'r': unit = u'\r'; break;
                case u'`': unit = u'`'; break;
                case u'"': unit = u'"'; break;
                case u';': unit = u';'; break;
                default: return false;
            }
        }
        text += unit;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string input;
    for (std::size_t i = 0; i + 1 < size; i += 2) input += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    std::vector<std::u16string> parts(5);
    std::size_t part = 0;
    for (const char16_t unit : input) {
        if (unit == 0 && part + 1 < parts.size())
            ++part;
        else
            parts[part] += unit;
    }
    vn::config::TriggerContext trigger;
    trigger.action_name = parts[0];
    trigger.application_group_name = parts[1];
    const bool pluginEvent = !input.empty() && (input[0] & 1) != 0;
    std::vector<std::u16string> expected{parts[0], parts[1]};
    if (pluginEvent) {
        trigger.kind = vn::config::TriggerKind::PluginEvent;
        trigger.plugin_event_source = parts[2];
        trigger.plugin_event_name = parts[3];
        vn::config::PluginEventValue value;
        value.type = vn::config::PluginEventValue::Type::Text;
        value.text_value = parts[4];
        trigger.plugin_event_values.push_back(value);
    }
    const std::u16string prelude = BuildAutoHotkeyPrelude(trigger);
    const std::size_t variables = pluginEvent ? 7 : 3;

    std::vector<std::u16string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < prelude.size(); ++i) {
        if (prelude[i] == u'\r') {
            if (i + 1 >= prelude.size() || prelude[i + 1] != u'\n') Fail("a CR that ends no line", prelude);
            lines.push_back(std::u16string_view(prelude).substr(start, i - start));
            start = i + 2;
            ++i;
        } else if (prelude[i] == u'\n') {
            Fail("a lone LF", prelude);
        }
    }
    if (start != prelude.size() || lines.size() != variables) Fail("not one line per variable", prelude);

    const auto checkText = [](std::u16string_view line, std::u16string_view original) {
        const std::size_t assign = line.find(u" := ");
        if (assign == std::u16string_view::npos) Fail("no assignment", line);
        std::u16string text;
        if (!Unquote(line.substr(assign + 4), text) || text != original) Fail("a value that does not read back", line);
    };
    checkText(lines[0], parts[0]);
    checkText(lines[1], parts[1]);
    if (pluginEvent) {
        checkText(lines[3], parts[2]);
        checkText(lines[4], parts[3]);
        const std::u16string_view list = lines[6].substr(lines[6].find(u" := ") + 4);
        if (list.size() < 2 || list.front() != u'[' || list.back() != u']') Fail("not a list", lines[6]);
        checkText(std::u16string(u"v := ") + std::u16string(list.substr(1, list.size() - 2)), parts[4]);
    }
    return 0;
}
