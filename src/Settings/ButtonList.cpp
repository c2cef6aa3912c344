/*
 * Converts button numbers to and from the names config.toml uses. One name table serves both
 * directions, so the writer and both readers agree on the spelling. Names a reader cannot use go
 * into the caller's issue list, and reading carries on.
 */
#include "Settings/ButtonList.h"

#include "Settings/TomlValue.h"

namespace vn::config {
namespace {

// The index is the button number, so the order has to match the kButton constants.
constexpr std::string_view kButtonNames[] = {"left", "right", "middle", "x1", "x2", "key"};

}  // namespace

std::string_view ButtonName(ButtonNumber button) {
    return button < std::size(kButtonNames) ? kButtonNames[button] : kButtonNames[kButtonLeft];
}

std::optional<ButtonNumber> ParseButtonName(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kButtonNames); ++i)
        if (kButtonNames[i] == name) return static_cast<ButtonNumber>(i);
    return std::nullopt;
}

toml::array WriteButtonList(std::span<const ButtonNumber> buttons) {
    toml::array names;
    for (const ButtonNumber button : buttons) names.push_back(std::string(ButtonName(button)));
    return names;
}

std::vector<ButtonNumber> ReadButtonList(const toml::array* array, const std::vector<ButtonNumber>& current,
                                         ConfigIssueList& issues, const IssueLocation& location,
                                         std::string_view key, bool allowKey) {
    if (!array) return current;
    // Must come before the final fallback, which would otherwise turn a deliberately empty list
    // back into `current`.
    if (array->empty()) return {};
    std::vector<ButtonNumber> buttons;
    for (const toml::node& element : *array) {
        const auto name = StringValue(&element);
        if (!name) continue;
        const auto button = ParseButtonName(*name);
        // "key" parses as 5, so a list without the draw key has to refuse it separately.
        if (!button || (*button == kButtonKey && !allowKey)) {
            issues.emplace_back(location, ConfigIssueCode::InvalidEntryDropped, key, std::string(*name));
            continue;
        }
        buttons.push_back(*button);
    }
    // ["foo", "left"] gives {0}; ["foo"] alone gives `current`.
    return buttons.empty() ? current : buttons;
}

std::optional<ButtonNumber> ReadTriggerButton(const toml::table& table, const IssueLocation& location,
                                              ConfigIssueList& issues) {
    const auto name = StringAt(table, "button");
    if (!name || name->empty()) return std::nullopt;
    if (const auto button = ParseButtonName(*name)) return button;
    issues.emplace_back(location, ConfigIssueCode::InvalidValue, "button", std::string(*name));
    return std::nullopt;
}

}  // namespace vn::config
