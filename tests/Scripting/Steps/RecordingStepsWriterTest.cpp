/*
 * Builds short lists of recorded input events, passes them to WriteRecordingAsSteps, and reads the
 * TOML text back as steps to compare with expected ones. The small event builders fill in times,
 * kinds and windows, and ReadSteps flattens each written step into an id, a function name and its
 * printed arguments. Most tests therefore pin the meaning of the text, while one pins its exact
 * layout. The last test covers ReplaceIfDifferent, which decides whether a newly seen window
 * counts as a change from the stored one.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Settings/Toml.h"

#include "Scripting/RecordedInputEvent.h"
#include "Scripting/Steps/RecordingStepsWriter.h"

namespace vn::scripting {
namespace {

using input::RecordedEventKind;
using input::RecordedInputEvent;
using input::WindowIdentity;

// Event times are in nanoseconds while UtilityWait takes milliseconds, so a gap of 40 * kMs shows
// up in the steps as a wait of 40.
constexpr std::int64_t kMs = 1'000'000;

// One step, flattened so that a whole document can be compared as a vector in a single
// expectation. Keeping args as printed text also checks the types: 'P' and { text = '$P' } would
// print differently.
struct WrittenStep {
    std::int64_t id;
    std::string fn;
    std::string args;  // the args array as toml++ prints it
    bool operator==(const WrittenStep&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints readable steps
// instead of raw bytes. It has to stay in the namespace of WrittenStep.
void PrintTo(const WrittenStep& step, std::ostream* os) { *os << step.id << ' ' << step.fn << ' ' << step.args; }

// A step without an args array gives "(none)", which can't be mistaken for the printed form of an
// empty array.
std::string ArgsText(const toml::array* args) {
    if (!args) return "(none)";
    std::ostringstream out;
    out << toml::toml_formatter(*args);
    return out.str();
}

// Reads a written document back: every step must be a "call" with an id and a fn.
std::vector<WrittenStep> ReadSteps(const std::string& text, bool* generatorIsRecorder = nullptr) {
    std::vector<WrittenStep> steps;
    auto parsed = toml::parse(text);
    // Only expectations are used in this helper, because GoogleTest's fatal assertions need a
    // function that returns void. Each failed check is followed by a plain return or continue
    // instead.
    EXPECT_TRUE(parsed) << text;
    if (!parsed) return steps;
    const toml::table& root = parsed.table();
    // A missing key or a value that is no string compares unequal and gives false. The flag is
    // left untouched if parsing failed, so callers should set it beforehand.
    if (generatorIsRecorder) *generatorIsRecorder = root["generator"].value<std::string>() == "macro_recorder";
    const toml::array* array = root["steps"].as_array();
    EXPECT_NE(array, nullptr) << text;
    if (!array) return steps;
    for (const toml::node& node : *array) {
        const toml::table* step = node.as_table();
        EXPECT_NE(step, nullptr);
        if (!step) continue;
        EXPECT_EQ((*step)["op"].value<std::string>(), "call");
        // The fallback values keep a malformed step in the list, so it appears as a visible
        // mismatch instead of shifting the steps after it.
        steps.push_back({(*step)["id"].value<std::int64_t>().value_or(-1),
                         (*step)["fn"].value<std::string>().value_or("(none)"), ArgsText((*step)["args"].as_array())});
    }
    return steps;
}

// The kind is stored as a plain byte, which lets tests cast numbers such as 6 or 200 to the enum
// and produce events the writer doesn't know.
RecordedInputEvent Event(std::int64_t timeNs, RecordedEventKind kind, std::int32_t x = 0, std::int32_t y = 0,
                         WindowIdentity window = {}) {
    RecordedInputEvent event;
    event.time = timeNs;
    event.kind = static_cast<std::uint8_t>(kind);
    event.x = x;
    event.y = y;
    event.window = std::move(window);
    return event;
}

// The button is the recorded number, not the MouseButton value in the steps: recorded 0 is written
// as 5 and recorded 1 as 6.
RecordedInputEvent Button(std::int64_t timeNs, bool down, std::uint8_t button, std::int32_t x, std::int32_t y,
                          WindowIdentity window = {}) {
    RecordedInputEvent event =
        Event(timeNs, down ? RecordedEventKind::ButtonDown : RecordedEventKind::ButtonUp, x, y, std::move(window));
    event.button = button;
    return event;
}

// Keys carry the position 0, 0, yet the expected steps show no pointer move for them. The writer
// takes positions from pointer, button and wheel events.
RecordedInputEvent Key(std::int64_t timeNs, bool down, std::uint32_t virtualKey, WindowIdentity window = {}) {
    RecordedInputEvent event = Event(timeNs, down ? RecordedEventKind::KeyDown : RecordedEventKind::KeyUp, 0, 0,
                                     std::move(window));
    event.virtualKey = virtualKey;
    return event;
}

// Axis 1 is written as MouseScrollHorizontal and axis 0 as MouseScrollVertical. The delta passes
// through with its sign, so -120 stays -120.
RecordedInputEvent Wheel(std::int64_t timeNs, bool horizontal, std::int16_t delta, std::int32_t x, std::int32_t y,
                         WindowIdentity window = {}) {
    RecordedInputEvent event = Event(timeNs, RecordedEventKind::Wheel, x, y, std::move(window));
    event.wheelAxis = horizontal ? 1 : 0;
    event.wheelDelta = delta;
    return event;
}

RecordedInputEvent Move(std::int64_t timeNs, std::int32_t x, std::int32_t y) {
    return Event(timeNs, RecordedEventKind::PointerMove, x, y);
}

// The fields are class, title and executable, in that order, but the steps name the executable
// before the class. That is why this window is written as 'P', 'C'.
const WindowIdentity kPC{u"C", u"Title one", u"P"};

// Each row pairs events with all the steps they must give, ids included. Ids count up from 1 over
// every written step, so one extra or missing wait shifts the rest of the row.
TEST(RecordingStepsWriter, EventSequencesBecomeTheseSteps) {
    // Differs from kPC in the title alone, so a release over it must not write a second
    // expectation.
    const WindowIdentity pcOtherTitle{u"C", u"Title two", u"P"};
    // The same names in the other case still mean the same window.
    const WindowIdentity pcOtherCase{u"c", u"", u"p"};
    // A title by itself doesn't identify a window. Such an event writes no expectation and doesn't
    // displace the last known window, so a later press over kPC needs no new expectation either.
    const WindowIdentity unknown{u"", u"Only a title", u""};
    // One of the two names is enough; the missing executable is written as an empty text.
    const WindowIdentity classOnly{u"OnlyClass", u"", u""};
    // Pauses are measured from the last event that counted, even if its own pause was dropped. In
    // the rounding row, key 3 comes 14.9 ms after key 2, which rounds to 10 and vanishes; key 4 at
    // 45 ms is then 15.1 ms after key 3 and waits 20, not 30. Repeated moves to one place and
    // unknown kinds don't count, so the move at 300 ms waits the full 300.
    const struct {
        std::string_view name;
        std::vector<RecordedInputEvent> events;
        std::vector<WrittenStep> steps;
    } kRows[] = {
        {"the worked example",
         {Move(0, 100, 200), Button(40 * kMs, true, 0, 100, 200, kPC), Button(120 * kMs, false, 0, 100, 200, kPC),
          Key(127 * kMs, true, 65, kPC), Key(200 * kMs, false, 65, kPC)},
         {{1, "MouseMoveTo", "[ 100, 200 ]"},
          {2, "UtilityWait", "[ 40 ]"},
          {3, "MacroExpectWindowAt", "[ 100, 200, 'P', 'C' ]"},
          {4, "MouseButtonDown", "[ 5 ]"},
          {5, "UtilityWait", "[ 80 ]"},
          {6, "MouseButtonUp", "[ 5 ]"},
          {7, "MacroExpectFocusedWindow", "[ 'P', 'C' ]"},
          {8, "KeyboardKeyDown", "[ 65 ]"},
          {9, "UtilityWait", "[ 70 ]"},
          {10, "KeyboardKeyUp", "[ 65 ]"}}},
        {"a recording that starts with a key press waits for nothing first",
         {Key(5000 * kMs, true, 13, kPC), Key(5100 * kMs, false, 13, kPC)},
         {{1, "MacroExpectFocusedWindow", "[ 'P', 'C' ]"},
          {2, "KeyboardKeyDown", "[ 13 ]"},
          {3, "UtilityWait", "[ 100 ]"},
          {4, "KeyboardKeyUp", "[ 13 ]"}}},
        {"repeated moves to one place: one move, the pause measured from the last timed event",
         {Move(0, 5, 5), Move(100 * kMs, 5, 5), Move(200 * kMs, 5, 5), Move(300 * kMs, 6, 5)},
         {{1, "MouseMoveTo", "[ 5, 5 ]"}, {2, "UtilityWait", "[ 300 ]"}, {3, "MouseMoveTo", "[ 6, 5 ]"}}},
        {"a press over an unknown window writes no expectation and keeps the last one",
         {Button(0, true, 0, 1, 1, kPC), Button(50 * kMs, false, 0, 1, 1, unknown),
          Button(100 * kMs, true, 1, 1, 1, kPC)},
         {{1, "MouseMoveTo", "[ 1, 1 ]"},
          {2, "MacroExpectWindowAt", "[ 1, 1, 'P', 'C' ]"},
          {3, "MouseButtonDown", "[ 5 ]"},
          {4, "UtilityWait", "[ 50 ]"},
          {5, "MouseButtonUp", "[ 5 ]"},
          {6, "UtilityWait", "[ 50 ]"},
          {7, "MouseButtonDown", "[ 6 ]"}}},
        {"titles are not compared, names are compared ignoring case",
         {Button(0, true, 2, 3, 4, kPC), Button(0, false, 2, 3, 4, pcOtherTitle), Button(0, true, 2, 3, 4, pcOtherCase)},
         {{1, "MouseMoveTo", "[ 3, 4 ]"},
          {2, "MacroExpectWindowAt", "[ 3, 4, 'P', 'C' ]"},
          {3, "MouseButtonDown", "[ 2 ]"},
          {4, "MouseButtonUp", "[ 2 ]"},
          {5, "MouseButtonDown", "[ 2 ]"}}},
        {"a class name alone is enough to know a window",
         {Button(0, true, 0, 0, 0, classOnly)},
         {{1, "MouseMoveTo", "[ 0, 0 ]"},
          {2, "MacroExpectWindowAt", "[ 0, 0, '', 'OnlyClass' ]"},
          {3, "MouseButtonDown", "[ 5 ]"}}},
        {"point and focused windows are tracked apart",
         {Button(0, true, 0, 9, 9, kPC), Key(0, true, 65, kPC), Button(0, false, 0, 9, 9, kPC), Key(0, false, 65, kPC)},
         {{1, "MouseMoveTo", "[ 9, 9 ]"},
          {2, "MacroExpectWindowAt", "[ 9, 9, 'P', 'C' ]"},
          {3, "MouseButtonDown", "[ 5 ]"},
          {4, "MacroExpectFocusedWindow", "[ 'P', 'C' ]"},
          {5, "KeyboardKeyDown", "[ 65 ]"},
          {6, "MouseButtonUp", "[ 5 ]"},
          {7, "KeyboardKeyUp", "[ 65 ]"}}},
        {"pauses round to 10 ms, halves up, and those below 20 ms vanish",
         {Key(0, true, 1), Key(15 * kMs, true, 2), Key(15 * kMs + 14'900'000, true, 3), Key(45 * kMs, true, 4),
          Key(69 * kMs, true, 5), Key(104 * kMs + 999'999, true, 6)},
         {{1, "KeyboardKeyDown", "[ 1 ]"},
          {2, "UtilityWait", "[ 20 ]"},
          {3, "KeyboardKeyDown", "[ 2 ]"},
          {4, "KeyboardKeyDown", "[ 3 ]"},
          {5, "UtilityWait", "[ 20 ]"},
          {6, "KeyboardKeyDown", "[ 4 ]"},
          {7, "UtilityWait", "[ 20 ]"},
          {8, "KeyboardKeyDown", "[ 5 ]"},
          {9, "UtilityWait", "[ 40 ]"},
          {10, "KeyboardKeyDown", "[ 6 ]"}}},
        {"recorded buttons become MouseButton values",
         {Button(0, true, 0, 0, 0), Button(0, true, 1, 0, 0), Button(0, true, 2, 0, 0), Button(0, true, 3, 0, 0),
          Button(0, true, 4, 0, 0), Button(0, true, 5, 0, 0), Button(0, true, 9, 0, 0)},
         {{1, "MouseMoveTo", "[ 0, 0 ]"},
          {2, "MouseButtonDown", "[ 5 ]"},
          {3, "MouseButtonDown", "[ 6 ]"},
          {4, "MouseButtonDown", "[ 2 ]"},
          {5, "MouseButtonDown", "[ 3 ]"},
          {6, "MouseButtonDown", "[ 4 ]"},
          {7, "MouseButtonDown", "[ -1 ]"},
          {8, "MouseButtonDown", "[ 9 ]"}}},
        {"wheels move the pointer first and name their axis",
         {Wheel(0, false, -120, 10, 20, kPC), Wheel(30 * kMs, true, 240, 10, 20, kPC), Wheel(30 * kMs, false, 120, 11, 20)},
         {{1, "MouseMoveTo", "[ 10, 20 ]"},
          {2, "MacroExpectWindowAt", "[ 10, 20, 'P', 'C' ]"},
          {3, "MouseScrollVertical", "[ -120 ]"},
          {4, "UtilityWait", "[ 30 ]"},
          {5, "MouseScrollHorizontal", "[ 240 ]"},
          {6, "MouseMoveTo", "[ 11, 20 ]"},
          {7, "MouseScrollVertical", "[ 120 ]"}}},
        {"events of unknown kinds are skipped, and time out of order waits for nothing",
         {Event(0, static_cast<RecordedEventKind>(6)), Key(500 * kMs, true, 1), Key(100 * kMs, true, 2),
          Event(900 * kMs, static_cast<RecordedEventKind>(200)), Key(130 * kMs, true, 3)},
         {{1, "KeyboardKeyDown", "[ 1 ]"}, {2, "KeyboardKeyDown", "[ 2 ]"}, {3, "UtilityWait", "[ 30 ]"},
          {4, "KeyboardKeyDown", "[ 3 ]"}}},
        {"times at the ends of the clock do not overflow",
         {Key(INT64_MIN, true, 1), Key(INT64_MAX, true, 2)},
         {{1, "KeyboardKeyDown", "[ 1 ]"}, {2, "UtilityWait", "[ 18446744073710 ]"}, {3, "KeyboardKeyDown", "[ 2 ]"}}},
    };
    // The last row needs an unsigned difference: INT64_MAX minus INT64_MIN is 18446744073709551615
    // ns, which rounds to 18446744073710 ms. A time that runs backwards, from 500 to 100 ms, waits
    // for nothing but still becomes the new base, so the key at 130 ms waits 30.
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::string text = WriteRecordingAsSteps(row.events);
        bool generatorIsRecorder = false;
        EXPECT_EQ(ReadSteps(text, &generatorIsRecorder), row.steps) << text;
        EXPECT_TRUE(generatorIsRecorder);
    }
}

// With nothing to replay the result is an empty string, without even the generator line. That
// holds for no events as well as for events of unknown kinds only.
TEST(RecordingStepsWriter, NoStepsGiveTheEmptyText) {
    const std::vector<RecordedInputEvent> kRows[] = {
        {},
        {Event(0, static_cast<RecordedEventKind>(6)), Event(1, static_cast<RecordedEventKind>(255))},
    };
    for (const auto& events : kRows) {
        SCOPED_TRACE(events.size());
        EXPECT_EQ(WriteRecordingAsSteps(events), "");
    }
}

// A name that begins with "$" must replay as that name, not as the value of a local.
TEST(RecordingStepsWriter, NamesThatBeginWithDollarAreWrittenAsLiteralTexts) {
    // In a steps document a plain string that starts with "$" loads a local, so both names must be
    // wrapped as { text = ... }. The press and the key cover both kinds of expectation.
    const WindowIdentity dollar{u"$Window", u"", u"$app.exe"};
    const std::string text = WriteRecordingAsSteps(std::vector{Button(0, true, 0, 1, 2, dollar), Key(0, true, 65, dollar)});
    EXPECT_EQ(ReadSteps(text), (std::vector<WrittenStep>{
                                   {1, "MouseMoveTo", "[ 1, 2 ]"},
                                   {2, "MacroExpectWindowAt", "[ 1, 2, { text = '$app.exe' }, { text = '$Window' } ]"},
                                   {3, "MouseButtonDown", "[ 5 ]"},
                                   {4, "MacroExpectFocusedWindow", "[ { text = '$app.exe' }, { text = '$Window' } ]"},
                                   {5, "KeyboardKeyDown", "[ 65 ]"},
                               }))
        << text;
}

// Class and program names are other programs' texts: a leading line break or quotes at the end must
// replay as the same name.
TEST(RecordingStepsWriter, AwkwardWindowNamesReadBackTheSame) {
    // These names hit the awkward corners of TOML quoting: a line break right after an opening
    // triple quote is dropped by the parser, and a literal string can't contain three single
    // quotes in a row.
    const WindowIdentity awkward{u"\nclass'''\n", u"", u"x\nprogram''"};
    const std::string text = WriteRecordingAsSteps(std::vector{Key(0, true, 65, awkward)});
    // The values are compared after parsing, so the writer is free to choose any quoting that
    // reads back the same.
    auto parsed = toml::parse(text);
    ASSERT_TRUE(parsed) << text;
    // A key press over a known window writes its focus expectation first, so step 0 holds the
    // names, the executable before the class.
    const toml::array* args = parsed.table()["steps"][0]["args"].as_array();
    ASSERT_NE(args, nullptr) << text;
    ASSERT_EQ(args->size(), 2u) << text;
    EXPECT_EQ((*args)[0].value<std::string>(), "x\nprogram''") << text;
    EXPECT_EQ((*args)[1].value<std::string>(), "\nclass'''\n") << text;
}

// Pins the text itself: the keys of a step are in alphabetical order, strings are in single
// quotes, and no line break follows the last line. A change of formatter flags shows up here even
// if the steps still read back the same.
TEST(RecordingStepsWriter, PrintsWithTheStandardFormatter) {
    const std::string text = WriteRecordingAsSteps(std::vector{Key(0, true, 65, kPC)});
    EXPECT_EQ(text,
              "generator = 'macro_recorder'\n"
              "\n"
              "[[steps]]\n"
              "args = [ 'P', 'C' ]\n"
              "fn = 'MacroExpectFocusedWindow'\n"
              "id = 1\n"
              "op = 'call'\n"
              "\n"
              "[[steps]]\n"
              "args = [ 65 ]\n"
              "fn = 'KeyboardKeyDown'\n"
              "id = 2\n"
              "op = 'call'");
}

// The steps build on one stored window, so their order matters. The result tells whether the
// stored value was replaced.
TEST(RecordingStepsWriter, WindowReplacementCountsChangesOnly) {
    std::optional<WindowIdentity> stored;
    // A window known by title only is not stored, even while nothing is stored yet.
    EXPECT_FALSE(ReplaceIfDifferent(stored, WindowIdentity{u"", u"t", u""}));
    EXPECT_FALSE(stored.has_value());
    EXPECT_TRUE(ReplaceIfDifferent(stored, kPC));
    // Equal names in another case are no change, and the stored title stays as it was instead of
    // following the new one.
    EXPECT_FALSE(ReplaceIfDifferent(stored, WindowIdentity{u"c", u"other", u"p"}));
    EXPECT_EQ(stored->title, u"Title one");
    // A different executable replaces the whole identity, so the new title comes along with it.
    EXPECT_TRUE(ReplaceIfDifferent(stored, WindowIdentity{u"C", u"new", u"Q"}));
    EXPECT_EQ(stored->executableName, u"Q");
    EXPECT_EQ(stored->title, u"new");
    // A different class alone is enough for a replacement.
    EXPECT_TRUE(ReplaceIfDifferent(stored, WindowIdentity{u"D", u"new", u"Q"}));
    // An unknown window never replaces a known one, so class D must still be there afterwards.
    EXPECT_FALSE(ReplaceIfDifferent(stored, WindowIdentity{u"", u"", u""}));
    EXPECT_EQ(stored->className, u"D");
}

}  // namespace
}  // namespace vn::scripting
