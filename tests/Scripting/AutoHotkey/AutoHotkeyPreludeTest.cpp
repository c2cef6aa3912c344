// The prelude of VN_ variables, the escapes, the literals, the output lines, and the launch texts and
// settings checks that need no process.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Scripting/AutoHotkey/AutoHotkeyOutput.h"
#include "Scripting/AutoHotkey/AutoHotkeyPrelude.h"
#include "Scripting/AutoHotkey/AutoHotkeyRun.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/ScriptSettings.h"
#include "Settings/Settings.h"

namespace vn::scripting {
namespace {

// Splits the prelude at each CR LF and drops the terminators. After the loop, start lies just
// behind the last CR LF, so the expectation below fails when text is left over without its line
// end; such a tail isn't in the returned lines.
std::vector<std::u16string> PreludeLines(const config::TriggerContext& trigger) {
    const std::u16string prelude = BuildAutoHotkeyPrelude(trigger);
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = prelude.find(u"\r\n", start)) != std::u16string::npos; start = end + 2)
        lines.push_back(prelude.substr(start, end - start));
    EXPECT_EQ(start, prelude.size()) << "every line ends in CR LF";
    return lines;
}

// The first three lines are common to all kinds and the hotkey kind adds three of its own. Numbers
// come out in decimal, so 0x43 is expected as 67 and the window handle 0x1234 as 4660.
TEST(AutoHotkeyPrelude, HotkeyHasSixLines) {
    config::TriggerContext trigger;
    trigger.kind = config::TriggerKind::Hotkey;
    trigger.action_name = u"Copy";
    trigger.application_group_name = u"Editors";
    trigger.hotkey_virtual_key = 0x43;
    trigger.hotkey_modifiers = 0x3;
    trigger.hotkey_window = reinterpret_cast<config::WindowHandle>(static_cast<std::uintptr_t>(0x1234));
    EXPECT_EQ(PreludeLines(trigger),
              (std::vector<std::u16string>{u"VN_ActionName := \"Copy\"", u"VN_AppGroupName := \"Editors\"",
                                           u"VN_TriggerKind := \"Hotkey\"", u"VN_HotkeyVkCode := 67",
                                           u"VN_HotkeyModifiers := 3", u"VN_HotkeyWindow := 4660"}));
}

// The backtick is the script's escape character, so a backtick in the name is itself doubled. The
// kind stays at its default, which leaves only the three common lines; a raw CR LF let through
// from the name would make PreludeLines count a fourth.
TEST(AutoHotkeyPrelude, EscapesKeepTheNameOnOneLine) {
    config::TriggerContext trigger;
    trigger.action_name = u"a\"b`c\td\r\ne;f";
    const auto lines = PreludeLines(trigger);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], u"VN_ActionName := \"a`\"b``c`td`r`ne`;f\"");
}

TEST(AutoHotkeyPrelude, KindsAndTheirLines) {
    config::TriggerContext gesture;
    gesture.kind = config::TriggerKind::Gesture;
    gesture.gesture_button = config::kButtonX2;
    // A handle is written as a signed number, so this one must read -2 and not a huge unsigned
    // value.
    gesture.gesture_window = reinterpret_cast<config::WindowHandle>(static_cast<std::intptr_t>(-2));
    auto lines = PreludeLines(gesture);
    // Three common lines and eleven for the gesture. The points come last, at index 13, and an
    // empty list still gives a valid empty array.
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[3], u"VN_GestureButton := \"x2\"");
    EXPECT_EQ(lines[12], u"VN_GestureWindow := -2");
    EXPECT_EQ(lines[13], u"VN_GesturePoints := []");
    gesture.gesture_points = {{1, -2}, {30, 40}};
    EXPECT_EQ(PreludeLines(gesture)[13], u"VN_GesturePoints := [[1, -2], [30, 40]]");

    config::TriggerContext watch;
    // A kind without variables of its own gets just the common lines and reports itself as "None".
    watch.kind = config::TriggerKind::FolderWatch;
    lines = PreludeLines(watch);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], u"VN_TriggerKind := \"None\"");

    config::TriggerContext wheel;
    wheel.kind = config::TriggerKind::Wheel;
    wheel.wheel_horizontal = true;
    wheel.wheel_delta = -120;
    lines = PreludeLines(wheel);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[3], u"VN_WheelHorizontal := true");
    EXPECT_EQ(lines[4], u"VN_WheelDelta := -120");
    // Without has_wheel_held_button the variable is still defined, as an empty string, so a script
    // can read it in either case.
    EXPECT_EQ(lines[8], u"VN_WheelButton := \"\"");
    wheel.has_wheel_held_button = true;
    wheel.wheel_held_button = config::kButtonMiddle;
    EXPECT_EQ(PreludeLines(wheel)[8], u"VN_WheelButton := \"middle\"");
}

TEST(AutoHotkeyPrelude, PluginEventValuesAsLiterals) {
    using Type = config::PluginEventValue::Type;
    // Sets the type only; the caller fills the field that belongs to it.
    const auto value = [](Type type) {
        config::PluginEventValue v;
        v.type = type;
        return v;
    };
    auto minimum = value(Type::Integer);
    // The smallest 64-bit integer can't be written as a minus sign before its digits, because
    // 9223372036854775808 alone is one above the largest value. It is therefore expected as a
    // subtraction, in parentheses so that it stays one operand inside a larger expression.
    minimum.integer_value = std::numeric_limits<std::int64_t>::min();
    auto two = value(Type::Real);
    two.real_value = 2;
    auto text = value(Type::Text);
    text.text_value = u"a\"b";
    auto flag = value(Type::Bool);
    flag.bool_value = true;
    EXPECT_EQ(AutoHotkeyLiteral(minimum), u"(-9223372036854775807 - 1)");
    // A whole real keeps its ".0", otherwise the script would see an integer.
    EXPECT_EQ(AutoHotkeyLiteral(two), u"2.0");
    EXPECT_EQ(AutoHotkeyLiteral(text), u"\"a`\"b\"");
    EXPECT_EQ(AutoHotkeyLiteral(flag), u"true");

    config::TriggerContext trigger;
    trigger.kind = config::TriggerKind::PluginEvent;
    trigger.plugin_event_values = {minimum, two};
    const auto lines = PreludeLines(trigger);
    // Three common lines and four for the plugin event; the values come last, each in the same
    // form as AutoHotkeyLiteral gives it.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[6], u"VN_PluginEventValues := [(-9223372036854775807 - 1), 2.0]");
}

TEST(AutoHotkeyPrelude, RealLiterals) {
    // The rows pin the shape of the text: a mantissa always has a decimal point (1e20 becomes
    // 1.0e20), and infinity and NaN, which have no literal, become 0.0.
    const struct {
        double value;
        std::u16string_view literal;
    } kRows[] = {{2.0, u"2.0"},   {0.5, u"0.5"},        {1e20, u"1.0e20"},  {-1.5e-7, u"-1.5e-07"},
                 {0.0, u"0.0"},   {std::numeric_limits<double>::infinity(), u"0.0"},
                 {std::numeric_limits<double>::quiet_NaN(), u"0.0"}, {123456.25, u"123456.25"}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(AutoHotkeyRealLiteral(row.value), row.literal);
    }
}

// Feeds the blocks one after another to a single splitter, as a pipe reader would, then lets
// Finish hand out a last line that had no line end. The callback copies each line, because a view
// doesn't own its text.
std::vector<std::u16string> Split(const std::vector<std::string>& blocks) {
    std::vector<std::u16string> lines;
    const AutoHotkeyLineCallback collect = [&lines](std::u16string_view line) { lines.emplace_back(line); };
    AutoHotkeyOutputSplitter splitter;
    for (const std::string& block : blocks) splitter.Append(block, collect);
    splitter.Finish(collect);
    return lines;
}

TEST(AutoHotkeyOutput, LinesHoweverTheBlocksFall) {
    EXPECT_EQ(Split({"one\r\ntwo"}), (std::vector<std::u16string>{u"one", u"two"}));
    // The CR ends one block and its LF begins the next, so the splitter has to hold the CR back
    // until it sees what follows.
    EXPECT_EQ(Split({"on", "e\r", "\ntw", "o"}), (std::vector<std::u16string>{u"one", u"two"}));
    EXPECT_EQ(Split({}), std::vector<std::u16string>{});
    // An LF takes just one CR with it: the first line keeps its extra CR, the second LF gives an
    // empty line, and the final CR stays because no LF comes after it.
    EXPECT_EQ(Split({"a\r\r\n\nb\r"}), (std::vector<std::u16string>{u"a\r", u"", u"b\r"}));
    // The two UTF-8 bytes of one character arrive in separate blocks, so decoding must wait for
    // the whole line.
    EXPECT_EQ(Split({"\xC3", "\xA9\n"}), std::vector<std::u16string>{u"\u00E9"});
}

class CapturedLines final : public base::IDiagnosticPrinter {
public:
    void Print(int stream, std::u16string_view line) override { lines.emplace_back(stream, std::u16string(line)); }
    std::vector<std::pair<int, std::u16string>> lines;
};

// The settings source is a plain function that can capture nothing, so the settings it returns are
// held in a global.
std::shared_ptr<const config::Settings> g_settings;
std::shared_ptr<const config::Settings> TestSettings() { return g_settings; }

TEST(AutoHotkeyRun, TurnedOffOrMissingExecutableIsReported) {
    CapturedLines captured;
    base::ScopedDiagnosticPrinter printer(captured);
    SetScriptSettingsSource(&TestSettings);
    // This pointer and g_settings share one object. The changes made further down through the
    // non-const pointer are therefore seen by the next run without setting the source again.
    auto settings = std::make_shared<config::Settings>();
    g_settings = settings;
    ExecutionContext context;
    EXPECT_EQ(RunAutoHotkeyText(u"x", context), -1);
    EXPECT_EQ(StartAutoHotkeyText(u"x", context), -1);
    ASSERT_EQ(captured.lines.size(), 2u);
    EXPECT_EQ(captured.lines[0].first, base::kSystemStream);
    EXPECT_EQ(captured.lines[0].second, base::EnglishText(base::StringId::AutoHotkeyNotConfigured));

    // Both failures return -1, so only the printed text tells them apart. The captured lines are
    // cleared to make index 0 the new message.
    settings->general.ahk_enabled = true;
    settings->general.ahk_executable_path = u"/no/such/folder/AutoHotkey64.exe";
    captured.lines.clear();
    EXPECT_EQ(RunAutoHotkeyText(u"x", context), -1);
    ASSERT_EQ(captured.lines.size(), 1u);
    EXPECT_EQ(captured.lines[0].second,
              u"AHK: AutoHotkey was not started: the configured AutoHotkey program could not be found: "
              u"/no/such/folder/AutoHotkey64.exe");
    // The source is removed before the settings are released, so it can't be asked while
    // g_settings is empty.
    SetScriptSettingsSource(nullptr);
    g_settings.reset();
}

TEST(AutoHotkeyRun, LaunchErrorTexts) {
    CapturedLines captured;
    base::ScopedDiagnosticPrinter printer(captured);
    // This error with a _UIA program gets an explanation of its own, without the error number that
    // the general text below carries.
    EXPECT_EQ(AutoHotkeyLaunchErrorText(u"C:\\AHK\\AutoHotkey64_UIA.exe", 740),
              u"AHK: Could not start C:\\AHK\\AutoHotkey64_UIA.exe. This build runs with UI Access, which Windows "
              u"grants only to programs started through the shell, and a shell start can't pass it a script. "
              u"Choose a build without _UIA in its name, such as AutoHotkey64.exe.");
    const std::u16string other = AutoHotkeyLaunchErrorText(u"C:\\a.exe", 0);
    // rfind with position 0 tests for a prefix. Only the fixed part is compared; what follows the
    // colon is left open.
    EXPECT_EQ(other.rfind(u"AHK: Could not start C:\\a.exe (error 0): ", 0), 0u) << std::string(other.begin(), other.end());
    // The function also prints each text it returns, hence two lines after two calls.
    ASSERT_EQ(captured.lines.size(), 2u);
    EXPECT_EQ(captured.lines[1].first, base::kSystemStream);
}

}  // namespace
}  // namespace vn::scripting
