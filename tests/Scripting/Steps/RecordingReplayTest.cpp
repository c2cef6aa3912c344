// Recorded input events, written as steps, compiled, verified and run: the replay makes the calls the
// recording describes.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Base/Text/Utf.h"
#include "Settings/Settings.h"
#include "Settings/Toml.h"
#include "Scripting/RecordedInputEvent.h"
#include "RecordingBuiltinTable.h"
#include "Scripting/ScriptSettings.h"
#include "Scripting/Steps/RecordingStepsWriter.h"

namespace vn::scripting {
namespace {

using input::RecordedEventKind;
using input::RecordedInputEvent;
using input::WindowIdentity;

// Event times are in nanoseconds while UtilityWait takes milliseconds, so 40 * kMs replays as
// UtilityWait(40).
constexpr std::int64_t kMs = 1'000'000;

// The settings source is installed as a plain function, which cannot carry state, so the current
// settings live in this static.
std::shared_ptr<const config::Settings>& ReplaySettings() {
    static std::shared_ptr<const config::Settings> settings;
    return settings;
}
std::shared_ptr<const config::Settings> ReplaySettingsSource() { return ReplaySettings(); }

// Installs replay settings for one test and removes them again.
class ScopedReplaySpeed {
public:
    ScopedReplaySpeed(std::uint32_t speedPercent, std::uint32_t moveStepInterval) {
        auto settings = std::make_shared<config::Settings>();
        settings->general.macro_replay_speed_percent = speedPercent;
        settings->general.macro_replay_move_step_interval = moveStepInterval;
        // The settings are in place before the source is installed, and the destructor undoes this
        // in reverse, so the installed source does not hand out an empty pointer.
        ReplaySettings() = std::move(settings);
        SetScriptSettingsSource(&ReplaySettingsSource);
    }
    ~ScopedReplaySpeed() {
        SetScriptSettingsSource(nullptr);
        ReplaySettings().reset();
    }
};

// The button comes before the virtual key, so key events pass 0 for the button first.
RecordedInputEvent Event(std::int64_t timeNs, RecordedEventKind kind, std::int32_t x, std::int32_t y,
                         WindowIdentity window = {}, std::uint8_t button = 0, std::uint32_t virtualKey = 0) {
    RecordedInputEvent event;
    event.time = timeNs;
    event.kind = static_cast<std::uint8_t>(kind);
    event.x = x;
    event.y = y;
    event.button = button;
    event.virtualKey = virtualKey;
    event.window = std::move(window);
    return event;
}

// The order is class, title, process, whereas the replayed checks name the process first and then
// the class: ('P', 'C'). The title does not appear in them.
const WindowIdentity kPC{u"C", u"Title", u"P"};

// In the worked example the 7 ms before the key press give no wait and the 73 ms until its release
// give 70. The press at (100, 200) needs no new move because the pointer is already there, while
// the second row's press at (1, 2) gets one. Only presses are preceded by a window check, not
// releases. At 200 percent a wait of 40 becomes 20. With interval 3, moves 1 and 4 of five are
// kept, and also 5, so that the pointer still ends where it was recorded.
TEST(RecordingReplay, RecordedEventsReplayAsTheirCalls) {
    const WindowIdentity dollar{u"$Class", u"", u"$tool.exe"};
    const struct {
        std::string_view name;
        std::vector<RecordedInputEvent> events;
        std::uint32_t speedPercent;  // 0: no settings loaded
        std::uint32_t moveStepInterval;
        std::vector<std::string> calls;
    } kRows[] = {
        {"the worked example",
         {Event(0, RecordedEventKind::PointerMove, 100, 200),
          Event(40 * kMs, RecordedEventKind::ButtonDown, 100, 200, kPC, 0),
          Event(120 * kMs, RecordedEventKind::ButtonUp, 100, 200, kPC, 0),
          Event(127 * kMs, RecordedEventKind::KeyDown, 0, 0, kPC, 0, 65),
          Event(200 * kMs, RecordedEventKind::KeyUp, 0, 0, kPC, 0, 65)},
         0, 0,
         {"MouseMoveTo(100, 200)", "UtilityWait(40)", "MacroExpectWindowAt(100, 200, 'P', 'C')", "MouseButtonDown(5)",
          "UtilityWait(80)", "MouseButtonUp(5)", "MacroExpectFocusedWindow('P', 'C')", "KeyboardKeyDown(65)",
          "UtilityWait(70)", "KeyboardKeyUp(65)"}},
        {"names that begin with $ replay as names",
         {Event(0, RecordedEventKind::ButtonDown, 1, 2, dollar, 1), Event(0, RecordedEventKind::KeyDown, 0, 0, dollar, 0, 9)},
         0, 0,
         {"MouseMoveTo(1, 2)", "MacroExpectWindowAt(1, 2, '$tool.exe', '$Class')", "MouseButtonDown(6)",
          "MacroExpectFocusedWindow('$tool.exe', '$Class')", "KeyboardKeyDown(9)"}},
        {"the replay speed scales the recorded waits",
         {Event(0, RecordedEventKind::KeyDown, 0, 0, {}, 0, 1), Event(40 * kMs, RecordedEventKind::KeyUp, 0, 0, {}, 0, 1)},
         200, 1,
         {"KeyboardKeyDown(1)", "UtilityWait(20)", "KeyboardKeyUp(1)"}},
        {"runs of moves are thinned on replay",
         {Event(0, RecordedEventKind::PointerMove, 1, 0), Event(0, RecordedEventKind::PointerMove, 2, 0),
          Event(0, RecordedEventKind::PointerMove, 3, 0), Event(0, RecordedEventKind::PointerMove, 4, 0),
          Event(0, RecordedEventKind::PointerMove, 5, 0)},
         100, 3,
         {"MouseMoveTo(1, 0)", "MouseMoveTo(4, 0)", "MouseMoveTo(5, 0)"}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // Declared inside the loop so that the settings are removed at the end of each row and
        // cannot leak into a row that expects none.
        std::unique_ptr<ScopedReplaySpeed> speed;
        if (row.speedPercent != 0) speed = std::make_unique<ScopedReplaySpeed>(row.speedPercent, row.moveStepInterval);
        const std::string document = WriteRecordingAsSteps(row.events);
        const StepsRun run = RunStepsDocument(document);
        ASSERT_TRUE(run.compiled) << testing::PrintToString(run.messages) << document;
        ASSERT_TRUE(run.verified) << testing::PrintToString(run.messages);
        // The flag comes from the compiled program, so the written document itself has to carry
        // the mark.
        EXPECT_TRUE(run.generatedByMacroRecorder);
        EXPECT_TRUE(run.result.ok) << run.result.error;
        EXPECT_EQ(run.calls, row.calls) << document;
    }
}

// The calls a written document asks for, read from its TOML: what replay must do.
std::vector<std::string> CallsOfDocument(const std::string& document) {
    // Expects the writer's shape: a steps array of tables, each with fn and an args array. The
    // text built here must match the format of RecordBuiltinCall character for character, or equal
    // calls would compare as different.
    std::vector<std::string> calls;
    auto parsed = toml::parse(document);
    EXPECT_TRUE(parsed) << document;
    if (!parsed) return calls;
    for (const toml::node& node : *parsed.table()["steps"].as_array()) {
        const toml::table& step = *node.as_table();
        std::string call = step["fn"].value<std::string>().value_or("?") + "(";
        bool first = true;
        for (const toml::node& argument : *step["args"].as_array()) {
            if (!first) call += ", ";
            first = false;
            // value_exact does not convert between types, so an integer and a string holding the
            // same digits stay distinct.
            if (const auto integer = argument.value_exact<std::int64_t>()) {
                call += std::to_string(*integer);
            } else if (const auto text = argument.value_exact<std::string>()) {
                // A name such as $x must be written as a table with a text key, because a plain
                // string starting with $ reads a local.
                EXPECT_FALSE(text->starts_with('$')) << "a plain string that reads a local: " << *text;
                call += "'" + *text + "'";
            } else if (const toml::table* literal = argument.as_table()) {
                // Both spellings of a text give the same quoted form, as the running program sees
                // only the value.
                call += "'" + (*literal)["text"].value<std::string>().value_or("?") + "'";
            }
        }
        calls.push_back(call + ")");
    }
    return calls;
}

// Whatever a recording holds, its document compiles again and replays exactly its steps, and every
// window name arrives as it was recorded.
TEST(RecordingReplay, AnyRecordingCompilesAndReplaysItsSteps) {
    // These names strain quoting and escaping: a leading $, the ''' that closes a TOML literal
    // string, a backslash, control characters, and a leading newline, which TOML drops right after
    // the opening quotes of a multi-line string.
    const std::u16string kNames[] = {
        u"", u"P", u"notepad.exe", u"$", u"$x", u"$$", u"it's", u"'''", u"say \"hi\"", u"back\\slash",
        u"line\nfeed", u"\nleading feed", u"tab\there", u"caf\u00e9", u"\U0001F600", u"bell\a", u"\u2028",
    };
    // The fixed seed gives the same recordings on each run with the same standard library, so a
    // failure can be repeated.
    std::mt19937 random(20240611);
    const auto pick = [&random](std::size_t count) {
        // The distribution includes both ends, hence count - 1; pick(3) gives 0, 1 or 2, and count
        // must be at least 1.
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    for (int sequence = 0; sequence < 150; ++sequence) {
        SCOPED_TRACE(sequence);
        std::vector<RecordedInputEvent> events;
        std::int64_t time = static_cast<std::int64_t>(pick(1000)) * kMs;
        const std::size_t length = 1 + pick(30);
        for (std::size_t i = 0; i < length; ++i) {
            // Adds 0 to 29.5 ms in half-millisecond steps, so time never runs backwards, equal
            // times occur, and gaps are not always whole milliseconds.
            time += static_cast<std::int64_t>(pick(60)) * kMs / 2;
            RecordedInputEvent event;
            event.time = time;
            event.kind = static_cast<std::uint8_t>(pick(7));  // 6: a kind the writer skips
            event.button = static_cast<std::uint8_t>(pick(7));
            // x is -1, 0 or 1 and y is 0, 1000 or 2000. So few positions make events at an
            // unchanged position common, and negative coordinates are covered.
            event.x = static_cast<std::int32_t>(pick(3)) - 1;
            event.y = static_cast<std::int32_t>(pick(3)) * 1000;
            event.virtualKey = static_cast<std::uint32_t>(pick(256));
            event.wheelAxis = static_cast<std::uint8_t>(pick(2));
            // Shifting 0..65535 down by 32768 as an int covers the whole int16 range, from -32768
            // to 32767, before the narrowing.
            event.wheelDelta = static_cast<std::int16_t>(static_cast<int>(pick(65536)) - 32768);
            event.window = {kNames[pick(std::size(kNames))], u"title", kNames[pick(std::size(kNames))]};
            events.push_back(std::move(event));
        }
        const std::string document = WriteRecordingAsSteps(events);
        // An empty document has no steps to compare, as can happen when the only event is of the
        // skipped kind.
        if (document.empty()) continue;
        // No replay settings are installed here, so waits and moves must come out as written;
        // scaling or thinning would make the calls differ from the document.
        const StepsRun run = RunStepsDocument(document);
        ASSERT_TRUE(run.compiled) << testing::PrintToString(run.messages) << document;
        ASSERT_TRUE(run.verified) << testing::PrintToString(run.messages);
        ASSERT_TRUE(run.result.ok) << run.result.error;
        EXPECT_EQ(run.calls, CallsOfDocument(document)) << document;
    }
}

// Compares with the recorded names themselves instead of reading the document back, so a name
// already damaged while writing is caught too. The -class suffix makes swapped process and class
// arguments visible.
TEST(RecordingReplay, WindowNamesArriveAsRecorded) {
    const std::u16string kNames[] = {u"$x", u"line\nfeed", u"\nleading feed", u"'''", u"\U0001F600", u"say \"hi\""};
    for (const std::u16string& name : kNames) {
        SCOPED_TRACE(base::Utf16ToUtf8(name));
        const WindowIdentity window{name + u"-class", u"", name};
        const std::string document =
            WriteRecordingAsSteps(std::vector{Event(0, RecordedEventKind::KeyDown, 0, 0, window, 0, 65)});
        const StepsRun run = RunStepsDocument(document);
        // RunStepsDocument leaves verified false when compiling fails, so this one check covers
        // both stages.
        ASSERT_TRUE(run.verified) << testing::PrintToString(run.messages) << document;
        // The two calls are the window check and the key press; the size must hold before the
        // first is indexed.
        ASSERT_EQ(run.calls.size(), 2u);
        EXPECT_EQ(run.calls[0], "MacroExpectFocusedWindow('" + base::Utf16ToUtf8(name) + "', '" +
                                    base::Utf16ToUtf8(name + u"-class") + "')");
    }
}

}  // namespace
}  // namespace vn::scripting
