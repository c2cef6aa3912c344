/*
 * Input events are recorded together with the identity of their window, and the list is then
 * tidied at the end of a recording. The first test sends live events through the recording action
 * and takes the stored list out. The others build lists by hand and pass them to the functions
 * that trim or close a recording in place. Describe turns a list into a short text, so each
 * expected result is one readable string.
 */
#include <gtest/gtest.h>

#include <string>

#include "Input/Macros/MacroRecordingAction.h"
#include "Scripting/Steps/RecordingStepsWriter.h"

namespace vn::input {
namespace {

using Kind = RecordedEventKind;

// The recorded event stores its kind as a plain byte, so the enum value has to be cast before it
// is assigned.
constexpr std::uint8_t K(Kind kind) { return static_cast<std::uint8_t>(kind); }

// Sets only the kind, the key and the program; the rest keeps its defaults. The default program
// differs from the stopping one used below, so such an event ends a trailing run.
RecordedInputEvent Key(std::uint32_t key, bool up, std::u16string executable = u"editor.exe") {
    RecordedInputEvent e;
    e.kind = up ? K(Kind::KeyUp) : K(Kind::KeyDown);
    e.virtualKey = key;
    e.window.executableName = std::move(executable);
    return e;
}

RecordedInputEvent Button(std::uint8_t button, bool up, std::u16string executable = u"editor.exe") {
    RecordedInputEvent e;
    e.kind = up ? K(Kind::ButtonUp) : K(Kind::ButtonDown);
    e.button = button;
    e.window.executableName = std::move(executable);
    return e;
}

RecordedInputEvent Move(std::u16string executable) {
    RecordedInputEvent e;
    e.kind = K(Kind::PointerMove);
    e.window.executableName = std::move(executable);
    return e;
}

// "kd65" a key press, "ku65" a release, "bd0"/"bu0" buttons, "m" a move.
std::string Describe(const std::vector<RecordedInputEvent>& events) {
    std::string text;
    for (const auto& e : events) {
        if (!text.empty()) text += ' ';
        switch (static_cast<Kind>(e.kind)) {
            case Kind::KeyDown: text += "kd" + std::to_string(e.virtualKey); break;
            case Kind::KeyUp: text += "ku" + std::to_string(e.virtualKey); break;
            case Kind::ButtonDown: text += "bd" + std::to_string(e.button); break;
            case Kind::ButtonUp: text += "bu" + std::to_string(e.button); break;
            case Kind::PointerMove: text += "m"; break;
            default: text += "w"; break;
        }
    }
    return text;
}

TEST(MacroRecordingActionTest, StoresRecordingEventsWithTheWindowIdentity) {
    int queries = 0;
    // Counts the lookups: each of the four recorded events causes one. The hotkey event is not
    // handled and causes none, so the total stays 4.
    MacroRecordingAction action([&](WindowHandle) {
        ++queries;
        return WindowIdentity{u"Edit", u"Untitled", u"notepad.exe"};
    });
    // Only a made-up value to pass along: the lookup above ignores its argument.
    const auto window = reinterpret_cast<WindowHandle>(0x10);
    const InputTime at = InputTime{} + std::chrono::milliseconds(5);
    EXPECT_EQ(action.OnEvent({at, RecordedKeyEvent{'A', false, window}}), HandleResult::Handled);
    EXPECT_EQ(action.OnEvent({at, RecordedButtonEvent{{1, true, {10, 20}, window}}}), HandleResult::Handled);
    EXPECT_EQ(action.OnEvent({at, RecordedWheelEvent{{true, -120, {3, 4}, window}}}), HandleResult::Handled);
    EXPECT_EQ(action.OnEvent({at, RecordedMoveEvent{{7, 8}, window}}), HandleResult::Handled);
    EXPECT_EQ(action.OnEvent({at, HotkeyEvent{'A', 0, window}}), HandleResult::NotHandled);
    EXPECT_EQ(queries, 4);
    std::vector<RecordedInputEvent> events = action.TakeRecordedEvents();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(Describe(events), "kd65 bu1 w m");
    // The 5 ms given above are stored as nanoseconds: 5 x 1,000,000.
    EXPECT_EQ(events[0].time, 5'000'000);
    EXPECT_EQ(events[0].window.executableName, u"notepad.exe");
    EXPECT_EQ(events[0].window.className, u"Edit");
    EXPECT_EQ(events[1].x, 10);
    EXPECT_EQ(events[2].wheelDelta, -120);
    EXPECT_EQ(events[2].wheelAxis, 1);
    // Taking the events empties the action, so a second call gives nothing until Replace puts a
    // list back.
    EXPECT_TRUE(action.TakeRecordedEvents().empty());
    action.Replace(std::move(events));
    EXPECT_EQ(action.TakeRecordedEvents().size(), 4u);
}

TEST(MacroRecordingActionTest, TrimsTheStoppingProgramsTailKeepingReleasesOfHeldInput) {
    const std::u16string kStopper = u"VantrelConfig.exe";
    // Only the unbroken run of the stopping program's events at the end is cut. In the row with
    // held input, the run starts at the move. Key 16 and button 0 went down before it, so the
    // first release of each is kept; the second release of 16 and the release of button 1, which
    // was never pressed, go. In the last row the press itself lies inside the run, so nothing is
    // left to release.
    const struct {
        const char* name;
        std::vector<RecordedInputEvent> events;
        std::u16string executable;
        const char* expected;
    } kRows[] = {
        {"an empty name changes nothing", {Key(65, false), Move(kStopper)}, u"", "kd65 m"},
        {"no trailing run", {Move(kStopper), Key(65, false)}, kStopper, "m kd65"},
        {"case is ignored", {Key(65, false), Key(65, true), Move(u"vantrelconfig.EXE"), Button(0, false, kStopper)}, kStopper,
         "kd65 ku65"},
        {"releases of held input stay once, in order",
         {Key(16, false), Button(0, false), Move(kStopper), Key(16, true, kStopper), Key(16, true, kStopper),
          Button(0, true, kStopper), Button(1, true, kStopper)},
         kStopper, "kd16 bd0 ku16 bu0"},
        {"a different length never matches", {Key(65, false), Move(u"VantrelConfig.exe2")}, kStopper, "kd65 m"},
        {"the whole recording", {Move(kStopper), Key(65, false, kStopper)}, kStopper, ""},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // A copy, because the function changes the list in place and the rows are const.
        std::vector<RecordedInputEvent> events = row.events;
        TrimTrailingEventsOfExecutable(events, row.executable);
        EXPECT_EQ(Describe(events), row.expected);
    }
}

TEST(MacroRecordingActionTest, AStopByCtrlBreakLeavesNoKeyDown) {
    // Describe prints keys in decimal, so these appear as 17, 162 and 3 in the expected texts.
    constexpr std::uint32_t kCtrl = 0x11, kLeftCtrl = 0xA2, kBreak = 0x03;
    // The stop keys are removed only where they end the recording. In the row with Ctrl held from
    // before, 162 was also used with key 67, so it stays together with its release and only Break
    // goes. With key 66 after Break nothing is removed; instead the keys still down get releases
    // in the order they were pressed: 162, 3, 66.
    const struct {
        const char* name;
        std::vector<RecordedInputEvent> events;
        const char* expected;
    } kRows[] = {
        {"the stop keys stored", {Key(65, false), Key(65, true), Key(kLeftCtrl, false), Key(kCtrl, false), Key(kBreak, false)},
         "kd65 ku65"},
        {"with the release of Break too", {Key(65, false), Key(65, true), Key(kLeftCtrl, false), Key(kBreak, false),
                                           Key(kBreak, true)},
         "kd65 ku65"},
        {"both released, Ctrl last", {Key(65, false), Key(65, true), Key(kLeftCtrl, false), Key(kCtrl, false), Key(kBreak, false),
                                      Key(kBreak, true), Key(kLeftCtrl, true), Key(kCtrl, true)},
         "kd65 ku65"},
        {"a Ctrl held from before is let go at the end", {Key(kLeftCtrl, false), Key(67, false), Key(67, true), Key(kBreak, false),
                                                         Key(kLeftCtrl, true)},
         "kd162 kd67 ku67 ku162"},
        {"a key after Break keeps the keys", {Key(kLeftCtrl, false), Key(kBreak, false), Key(66, false)},
         "kd162 kd3 kd66 ku162 ku3 ku66"},
        {"the stop keys not stored, a key and a button still held", {Key(66, false), Button(0, false)}, "kd66 bd0 ku66 bu0"},
        {"Ctrl pressed without Break stays a recorded Ctrl", {Key(kLeftCtrl, false), Key(65, false)}, "kd162 kd65 ku162 ku65"},
        {"nothing recorded", {}, ""},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        std::vector<RecordedInputEvent> events = row.events;
        EndRecordingCleanly(events);
        EXPECT_EQ(Describe(events), row.expected);
    }
}

TEST(MacroRecordingActionTest, AHeldButtonIsLetGoWhereThePointerLastWas) {
    RecordedInputEvent press = Button(0, false);
    press.x = 10;
    press.y = 20;
    RecordedInputEvent move = Move(u"paint.exe");
    move.x = 300;
    move.y = 400;
    // The key event comes last and has no position set. The button's release must therefore take
    // its place and window from the move, not simply from the last event in the list.
    std::vector<RecordedInputEvent> events{press, move, Key(66, false)};
    EndRecordingCleanly(events);
    // The key is released before the button, although the button went down first. Stopping here on
    // a mismatch also keeps back() from being called on an empty list.
    ASSERT_EQ(Describe(events), "bd0 m kd66 ku66 bu0");
    EXPECT_EQ(events.back().x, 300);
    EXPECT_EQ(events.back().y, 400);
    EXPECT_EQ(events.back().window.executableName, u"paint.exe");
    // A release left at the default position would appear in the written steps as "0, 0"; the real
    // positions 10, 20 and 300, 400 do not contain that text.
    EXPECT_EQ(scripting::WriteRecordingAsSteps(events).find("0, 0"), std::string::npos);
}

}  // namespace
}  // namespace vn::input
