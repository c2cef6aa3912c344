/*
 * Checks how modifier and button names are converted between TOML arrays and their stored values.
 * Modifiers are a bit mask, so order and repeats are lost and writing uses a fixed order; buttons
 * are a vector, so order and repeats survive. The reading cases also fix which bad entries are
 * reported, which are skipped silently and when the current value stays.
 */
#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "Settings/ButtonList.h"
#include "Settings/ModifierList.h"

namespace vn::config {
namespace {

using testing::Describe;
using testing::ParseToml;

// A non-string element becomes a visible marker instead of being skipped, so it makes the
// comparison fail.
std::vector<std::string> Strings(const toml::array& array) {
    std::vector<std::string> strings;
    for (const auto& element : array) strings.push_back(element.value_or(std::string("<not a string>")));
    return strings;
}

const IssueLocation kGeneral{IssueLocationKind::General, {}, {}, {}};

TEST(ModifierLists, WrittenInTheFixedOrder) {
    // 0x405 is 0x400 + 0x4 + 0x1: mousex2, alt and ctrl, written from the lowest bit up.
    EXPECT_EQ(Strings(WriteModifierList(0x405)), (std::vector<std::string>{"ctrl", "alt", "mousex2"}));
    EXPECT_EQ(Strings(WriteModifierList(0x7FF)),
              (std::vector<std::string>{"ctrl", "shift", "alt", "win", "wheelup", "wheeldown", "mouseleft", "mousemiddle",
                                        "mouseright", "mousex1", "mousex2"}));
    EXPECT_TRUE(WriteModifierList(0).empty());
    // The eleven names cover the bits of 0x7FF, so the higher bits in 0xF800 are dropped and win
    // alone is left.
    EXPECT_EQ(Strings(WriteModifierList(0xF800 | kModifierWin)), (std::vector<std::string>{"win"}));
}

// Unknown names, other kinds of values and nested arrays are skipped. Repeats set the same bit
// once: ctrl, wheeldown and mousex1 give 0x1 + 0x20 + 0x200 = 0x221.
TEST(ModifierLists, Parsing) {
    const struct {
        std::string_view toml;
        ModifierBits expected;
    } kCases[] = {
        {"m = ['Ctrl', 'shift', 3]", 0x2},
        {"m = ['ctrl', 'ctrl', 'wheeldown', 'mousex1']", 0x221},
        {"m = []", 0},
        {"m = [['ctrl'], {a = 'alt'}, 'win']", 0x8},
        {"m = 'ctrl'", 0},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        const toml::table table = ParseToml(row.toml);
        EXPECT_EQ(ParseModifierList(table["m"].as_array()), row.expected);
    }
    // A missing key or a value that is no array arrives as a null pointer and reads as no
    // modifiers.
    EXPECT_EQ(ParseModifierList(nullptr), 0);
}

// Mouse and wheel bits are removed, leaving at most the four keyboard bits, 0xF. The issue carries
// no value, because it concerns the list and not one name.
TEST(ModifierLists, TriggerModifiersKeepOnlyKeyboardBits) {
    const struct {
        std::string_view toml;
        ModifierBits expected;
        std::vector<std::string> issues;
    } kCases[] = {
        {"modifiers = ['ctrl', 'wheelup']", kModifierCtrl, {"5@general.modifiers="}},
        {"modifiers = ['ctrl', 'shift', 'alt', 'win']", 0xF, {}},
        {"modifiers = ['mouseleft']", 0, {"5@general.modifiers="}},
        {"other = 1", 0, {}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        ConfigIssueList issues;
        EXPECT_EQ(ReadTriggerModifiers(ParseToml(row.toml), kGeneral, "modifiers", issues), row.expected);
        EXPECT_EQ(Describe(issues), row.issues);
    }
}

TEST(ButtonLists, WrittenInListOrder) {
    // The number 9 has no name and is written as 'left', while the repeated 4 stays repeated.
    const std::vector<ButtonNumber> buttons = {1, 0, 5, 4, 4, 9};
    EXPECT_EQ(Strings(WriteButtonList(buttons)), (std::vector<std::string>{"right", "left", "key", "x2", "x2", "left"}));
}

TEST(ButtonLists, Reading) {
    // The fallback when a non-empty array yields no usable button: ['pen'] and [1, 2] return it,
    // the latter without an issue. An empty array is taken as a deliberate choice and gives an
    // empty list.
    const std::vector<ButtonNumber> current = {kButtonRight};
    const struct {
        std::string_view toml;
        bool allowKey;
        std::vector<ButtonNumber> expected;
        std::vector<std::string> issues;
    } kCases[] = {
        {"b = ['right', 'key', 'left']", false, {1, 0}, {"2@general.draw_buttons=key"}},
        {"b = ['right', 'key', 'left']", true, {1, 5, 0}, {}},
        {"b = []", false, {}, {}},
        {"b = ['pen']", false, {1}, {"2@general.draw_buttons=pen"}},
        {"b = ['key']", false, {1}, {"2@general.draw_buttons=key"}},
        {"b = [1, true, 'x1', 'x1']", false, {3, 3}, {}},
        {"b = [1, 2]", false, {1}, {}},
        {"b = 'right'", false, {1}, {}},
        {"other = 1", false, {1}, {}},
        {"b = ['Middle', 'middle']", false, {2}, {"2@general.draw_buttons=Middle"}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        ConfigIssueList issues;
        const toml::table table = ParseToml(row.toml);
        EXPECT_EQ(ReadButtonList(table["b"].as_array(), current, issues, kGeneral, "draw_buttons", row.allowKey), row.expected);
        EXPECT_EQ(Describe(issues), row.issues);
    }
}

// The button is optional, so a missing, empty or non-string value means none and is not reported;
// an unknown name is.
TEST(ButtonLists, TriggerButton) {
    // The caller supplies the "triggers." part here, and it shows up in the expected path.
    const IssueLocation trigger{IssueLocationKind::Action, "g", "a", "triggers."};
    const struct {
        std::string_view toml;
        std::optional<ButtonNumber> expected;
        std::vector<std::string> issues;
    } kCases[] = {
        {"button = 'x2'", kButtonX2, {}},
        {"button = 'key'", kButtonKey, {}},
        {"button = ''", std::nullopt, {}},
        {"other = 1", std::nullopt, {}},
        {"button = 3", std::nullopt, {}},
        {"button = 'Right'", std::nullopt, {"1@application_groups['g'].actions['a'].triggers.button=Right"}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        ConfigIssueList issues;
        EXPECT_EQ(ReadTriggerButton(ParseToml(row.toml), trigger, issues), row.expected);
        EXPECT_EQ(Describe(issues), row.issues);
    }
}

}  // namespace
}  // namespace vn::config
