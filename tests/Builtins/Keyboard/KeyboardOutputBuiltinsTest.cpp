/*
 * Runs the keyboard builtins against a recording input sink and a fake platform, then compares
 * what was injected as text. Each string is one send call: "k17v" presses key 17, "k17^" releases
 * it, a trailing x marks an extended key and "u0061" a Unicode unit. Splitting into calls is
 * therefore part of what is checked. A scope object installs the fakes and settings before a
 * builtin is called, and a pending boundary passed along turns the call into part of an expansion
 * run.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Input/Injection/HookSharedState.h"
#include "Input/Injection/HookThreadSettings.h"
#include "Input/Injection/PendingExpansionBoundary.h"
#include "Scripting/Actions/ActionScript.h"
#include "../SynthesisedInput/RecordText.h"
#include "../SynthesisedInput/RecordingInputPlatform.h"
#include "../String/BuiltinCallSupport.h"

namespace vn::scripting {
namespace {

using namespace testing;
using Calls = std::vector<std::string>;

// The published typing delay and app-command switch for one test, and no key held physically.
class InputScope {
public:
    // Installs the sink and platform, then keeps the current settings before publishing changed
    // ones, so the destructor can put back exactly what was there. Clearing the pressed-key set
    // keeps keys from an earlier test from being taken as held.
    explicit InputScope(int delayMs = 0, bool appCommands = false) : sinkScope_(sink), platformScope_(platform) {
        saved_ = input::CurrentHookThreadSettings();
        input::HookThreadSettings settings = saved_;
        settings.interCharacterDelayMs = delayMs;
        settings.sendKeysForAppCommands = appCommands;
        input::PublishHookThreadSettings(settings);
        input::PressedKeySet().Clear();
    }
    ~InputScope() {
        input::PublishHookThreadSettings(saved_);
        input::PressedKeySet().Clear();
    }
    // The user holds left Shift: the system and the hooks both see it down.
    void HoldLeftShift() {
        // Both records are needed: lifting Shift and pressing it again consult different ones,
        // which a test below shows by erasing just the hooks' entry.
        platform.keysDown.insert(160);
        input::PressedKeySet().Insert(160);
    }

    input::RecordingInputSink sink;
    RecordingInputPlatform platform;

private:
    // Declared after the sink and platform they refer to, so they are built later and removed
    // first.
    input::ScopedInputSink sinkScope_;
    ScopedInputPlatformOverride platformScope_;
    input::HookThreadSettings saved_;
};

// A space waiting to be sent after the expansion. When it completes, the sink sees "k32v k32^
// marker".
std::shared_ptr<input::PendingExpansionBoundary> SpaceBoundary() {
    return std::make_shared<input::PendingExpansionBoundary>(input::BoundaryKind::Space, u'\0', 3);
}

// Every call gets a fresh context, so whatever must last from one call to the next, such as a
// completed boundary, lives in the shared boundary object. Without a boundary the call counts as
// outside an expansion run.
CallOutcome Call(BuiltinHandler handler, std::vector<Value> args, std::shared_ptr<input::PendingExpansionBoundary> boundary = nullptr,
                 std::stop_token stop = {}) {
    ExecutionContext context;
    context.trigger.expansion_boundary = std::move(boundary);
    context.stopToken = std::move(stop);
    return CallBuiltin(handler, std::move(args), context);
}

// Modifiers go down in the fixed order Ctrl, Shift, Alt, Win, whatever order the text uses, and
// come up in reverse: "%@+^z" presses 17, 16, 18, 91. With no typing delay the entire combination
// is one send call, so other input can't slip in between its keys.
TEST(KeyboardOutputTest, KeyCombinations) {
    const struct {
        const char16_t* combo;
        Calls calls;
    } kRows[] = {
        {u"^c", {"k17v k67v k67^ k17^"}},
        {u"^+{F5}", {"k17v k16v k116v k116^ k16^ k17^"}},
        {u"@r", {"k91vx k82v k82^ k91^x"}},
        {u"^{DELETE}", {"k17v k46vx k46^x k17^"}},
        {u"{ENTER}", {"k13v k13^"}},
        {u"%@+^z", {"k17v k16v k18v k91vx k90v k90^ k91^x k18^ k16^ k17^"}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.combo));
        InputScope scope;
        scope.HoldLeftShift();  // outside an expansion run Shift is left alone
        EXPECT_EQ(*Call(Bi_KeyboardPressKeyCombo, {T(row.combo)}).value, B(true));
        EXPECT_EQ(CallTexts(scope.sink), row.calls);
    }
    InputScope scope;
    // Bad syntax is an error and not a false result, and no input is sent for it.
    EXPECT_EQ(Call(Bi_KeyboardPressKeyCombo, {T(u"^!")}).error, "unrecognized key combo syntax: ^!");
    EXPECT_TRUE(CallTexts(scope.sink).empty());
}

TEST(KeyboardOutputTest, CombinationsInAnExpansionRun) {
    // A held Shift is lifted and pressed again in the same call; only a paste completes the boundary.
    {
        InputScope scope;
        scope.HoldLeftShift();
        auto boundary = SpaceBoundary();
        EXPECT_EQ(*Call(Bi_KeyboardPressKeyCombo, {T(u"^c")}, boundary).value, B(true));
        EXPECT_EQ(*Call(Bi_KeyboardPressKeyCombo, {T(u"^v")}, boundary).value, B(true));
        EXPECT_EQ(*Call(Bi_KeyboardPressKeyCombo, {T(u"+{INSERT}")}, boundary).value, B(true));
        // The space and marker appear in the ^v call alone: ^c before it leaves the boundary open,
        // and +{INSERT} after it finds it already completed. The user's Shift is lifted before the
        // combination, so that it can't turn Ctrl+C into Ctrl+Shift+C, and is back down before the
        // space.
        EXPECT_EQ(CallTexts(scope.sink), (Calls{"k160^ k17v k67v k67^ k17^ k160v",
                                                "k160^ k17v k86v k86^ k17^ k160v k32v k32^ marker",
                                                "k160^ k16v k45vx k45^x k16^ k160v"}));
        EXPECT_TRUE(boundary->Completed());
    }
    // Paced by the typing delay: one record per call, Shift pressed again only while the hooks still
    // see it held, then the boundary.
    for (const bool stillHeld : {true, false}) {
        SCOPED_TRACE(stillHeld);
        InputScope scope(2);
        scope.HoldLeftShift();
        // The platform still reports Shift as down, so it is lifted either way. Erasing it from
        // the hooks' set stands for the user letting go meanwhile, and then pressing it again
        // would leave a key stuck.
        if (!stillHeld) input::PressedKeySet().Erase(160);
        EXPECT_EQ(*Call(Bi_KeyboardPressKeyCombo, {T(u"^v")}, SpaceBoundary()).value, B(true));
        Calls expected{"k160^", "k17v", "k86v", "k86^", "k17^"};
        if (stillHeld) expected.push_back("k160v");
        expected.insert(expected.end(), {"k32v", "k32^", "marker"});
        EXPECT_EQ(CallTexts(scope.sink), expected);
    }
    // The keyboard picture was rebuilt meanwhile: nothing is pressed again.
    {
        InputScope scope(2);
        scope.HoldLeftShift();
        auto boundary = SpaceBoundary();
        scope.sink.Clear();
        // Raises the hook generation before passing each call on, so by the end of the combination
        // the generation differs from the one at its start. The expected calls therefore lack
        // "k160v", although the pressed-key set still lists Shift.
        struct BumpingSink final : input::IInputSink {
            input::RecordingInputSink* inner;
            std::uint32_t Send(std::span<const input::InputRecord> records) override {
                input::HookGeneration().fetch_add(1);
                return inner->Send(records);
            }
            void Pause(std::chrono::milliseconds delay) override { inner->Pause(delay); }
        } bumping;
        // The inner sink must be set before the override goes in, because the first send
        // dereferences it.
        bumping.inner = &scope.sink;
        input::ScopedInputSink use(bumping);
        EXPECT_EQ(*Call(Bi_KeyboardPressKeyCombo, {T(u"^v")}, boundary).value, B(true));
        EXPECT_EQ(CallTexts(scope.sink), (Calls{"k160^", "k17v", "k86v", "k86^", "k17^", "k32v", "k32^", "marker"}));
    }
}

// A group's opening modifier travels with its first key, and its release is a call of its own, so
// "+(ab)" makes three calls. Repeats of a named key share one call, while repeated characters get
// one each. A surrogate pair stays together in one call.
TEST(KeyboardOutputTest, KeySequences) {
    const struct {
        const char16_t* keys;
        Calls calls;
    } kRows[] = {
        {u"+(ab)", {"k16v k65v k65^", "k66v k66^", "k16^"}},
        {u"{LEFT 5}", {"k37vx k37^x k37vx k37^x k37vx k37^x k37vx k37^x k37vx k37^x"}},
        {u"^(+a)", {"k17v k16v k65v k65^ k16^", "k17^"}},
        {u"+!", {"k16v k49v k49^ k16^"}},
        {u"!~", {"u0021v u0021^", "k13v k13^"}},
        {u"{a 2}", {"u0061v u0061^", "u0061v u0061^"}},
        {u"+(!)", {"k16v k49v k49^", "k16^"}},
        {u"\U0001F600", {"uD83Dv uD83D^ uDE00v uDE00^"}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.keys));
        InputScope scope;
        // The low byte is the key and the high byte the modifiers the layout needs: 0x0131 is key
        // 49 with Shift. The Shift in "+!" is the same one, so it is pressed once.
        scope.platform.keyScans = {{u'!', 0x0131}};
        EXPECT_EQ(*Call(Bi_KeyboardSendKeys, {T(row.keys)}).value, B(true));
        EXPECT_EQ(CallTexts(scope.sink), row.calls);
    }
}

// The text before the failing part, such as "abc", isn't typed either, so the sequence is checked
// in full, layout lookups included, before the first send. The closing check on the sink covers
// all three calls.
TEST(KeyboardOutputTest, KeySequencesThatCannotBeSentSendNothing) {
    InputScope scope;
    scope.platform.keyScans = {{u'@', 0x0632}};  // AltGr+Q, as on a German layout
    EXPECT_EQ(Call(Bi_KeyboardSendKeys, {T(u"abc+{@}")}).error,
              "the key sequence asks for @ with a modifier at character 4, and the current keyboard layout has no key "
              "for that.");
    EXPECT_EQ(Call(Bi_KeyboardSendKeys, {T(u"a^\u00e9")}).error,
              "the key sequence asks for \u00e9 with a modifier at character 2, and the current keyboard layout has no "
              "key for that.");
    EXPECT_EQ(Call(Bi_KeyboardSendKeys, {T(u"ab{NOPE}")}).error,
              "the key sequence names an unknown key {NOPE} at character 3.");
    EXPECT_TRUE(CallTexts(scope.sink).empty());
}

// Unlike a combination that isn't a paste, a key sequence completes the boundary. The space
// follows once Shift is down again, and the second call lifts and restores Shift anew but sends no
// second space.
TEST(KeyboardOutputTest, KeySequenceInAnExpansionRun) {
    InputScope scope;
    scope.HoldLeftShift();
    auto boundary = SpaceBoundary();
    EXPECT_EQ(*Call(Bi_KeyboardSendKeys, {T(u"ab")}, boundary).value, B(true));
    EXPECT_EQ(*Call(Bi_KeyboardSendKeys, {T(u"c")}, boundary).value, B(true));
    EXPECT_EQ(CallTexts(scope.sink), (Calls{"k160^", "u0061v u0061^", "u0062v u0062^", "k160v", "k32v k32^ marker",
                                            "k160^", "u0063v u0063^", "k160v"}));
}

// A stop at any point of a sequence leaves no key down and never completes the boundary.
TEST(KeyboardOutputTest, AStopAtEachPassLeavesNothingDown) {
    for (const bool expansion : {false, true}) {
        // With a delay of 1 the sequence is sent in small passes, and moving the stop from 1 to 12
        // puts it inside groups, between keys and within repeats.
        for (std::size_t stopAfter = 1; stopAfter <= 12; ++stopAfter) {
            SCOPED_TRACE(std::to_string(stopAfter) + (expansion ? " in an expansion run" : ""));
            InputScope scope(1);
            if (expansion) scope.HoldLeftShift();
            std::stop_source stop;
            StoppingSink stopping(scope.sink, stop, stopAfter);
            input::ScopedInputSink use(stopping);
            auto boundary = expansion ? SpaceBoundary() : nullptr;
            const CallOutcome outcome = Call(Bi_KeyboardSendKeys, {T(u"+(ab)^(+{F5}c)x{LEFT 3}")}, boundary, stop.get_token());
            // A stop ends the call with a value, not an error.
            ASSERT_TRUE(outcome.value) << outcome.error;
            // In the expansion run the one key left down is the user's own Shift, which is pressed
            // again even after a stop.
            EXPECT_EQ(LeftDown(scope.sink), expansion ? std::vector<std::string>{"k160"} : std::vector<std::string>{});
            if (boundary) {
                EXPECT_FALSE(boundary->Completed());
            }
        }
    }
}

// The line break becomes a single Enter. Here the halves of a surrogate pair go out in separate
// calls, unlike in a key sequence. When the sink refuses a record, the result is false and not an
// error.
TEST(KeyboardOutputTest, TypingText) {
    InputScope scope;
    EXPECT_EQ(*Call(Bi_KeyboardTypeText, {T(u"a\r\nb\U0001F600")}).value, B(true));
    EXPECT_EQ(CallTexts(scope.sink), (Calls{"u0061v u0061^", "k13v k13^", "u0062v u0062^", "uD83Dv uD83D^", "uDE00v uDE00^"}));
    scope.sink.SetRefusedPerCall(1);
    EXPECT_EQ(*Call(Bi_KeyboardTypeText, {T(u"x")}).value, B(false));
}

TEST(KeyboardOutputTest, TypingInAnExpansionRunCapitalizesOnceAndCompletesOnce) {
    InputScope scope;
    auto boundary = SpaceBoundary();
    boundary->SetCaseForm(1);
    EXPECT_EQ(*Call(Bi_KeyboardTypeText, {T(u"ok")}, boundary).value, B(true));
    EXPECT_EQ(*Call(Bi_KeyboardTypeText, {T(u"ok")}, boundary).value, B(true));
    EXPECT_EQ(CallTexts(scope.sink), (Calls{"u004Fv u004F^", "u006Bv u006B^", "k32v k32^ marker", "u006Fv u006F^",
                                            "u006Bv u006B^"}));
    // Empty text: only the boundary.
    scope.sink.Clear();
    EXPECT_EQ(*Call(Bi_KeyboardTypeText, {T(u"")}, SpaceBoundary()).value, B(true));
    EXPECT_EQ(CallTexts(scope.sink), Calls{"k32v k32^ marker"});
    // Upper case.
    scope.sink.Clear();
    boundary = SpaceBoundary();
    boundary->SetCaseForm(2);
    EXPECT_EQ(*Call(Bi_KeyboardTypeText, {T(u"\u00e9a")}, boundary).value, B(true));
    EXPECT_EQ(CallTexts(scope.sink), (Calls{"u00C9v u00C9^", "u0041v u0041^", "k32v k32^ marker"}));
}

// The stop arrives with the third pass, so c is still released, d isn't started, and the result is
// false.
TEST(KeyboardOutputTest, TypingStoppedMidTextSendsNoMoreAndNoBoundary) {
    InputScope scope(1);
    std::stop_source stop;
    StoppingSink stopping(scope.sink, stop, 3);
    input::ScopedInputSink use(stopping);
    auto boundary = SpaceBoundary();
    EXPECT_EQ(*Call(Bi_KeyboardTypeText, {T(u"abcdef")}, boundary, stop.get_token()).value, B(false));
    EXPECT_EQ(CallTexts(scope.sink), (Calls{"u0061v u0061^", "u0062v u0062^", "u0063v u0063^"}));
    EXPECT_FALSE(boundary->Completed());
}

TEST(KeyboardOutputTest, SingleKeysAndAppCommands) {
    {
        // With the switch off, 173 is sent as an ordinary key. Right Ctrl, 163, carries the
        // extended flag that tells it from the left one. Code 256 lies just past the valid range.
        InputScope scope;
        EXPECT_EQ(*Call(Bi_KeyboardPressKey, {I(173)}).value, B(true));
        EXPECT_EQ(*Call(Bi_KeyboardKeyDown, {I(163)}).value, B(true));
        EXPECT_EQ(*Call(Bi_KeyboardKeyUp, {I(163)}).value, B(true));
        EXPECT_EQ(CallTexts(scope.sink), (Calls{"k173v k173^", "k163vx", "k163^x"}));
        EXPECT_EQ(Call(Bi_KeyboardPressKey, {I(256)}).error, ErrorText(base::StringId::VirtualKeyOutOfRange));
    }
    // With the switch on, media and browser keys become app commands posted to a window: the last
    // focus if there is one, otherwise the foreground root. Releasing 173 succeeds without a
    // command, since pressing is what triggers it. The result is false when the window doesn't
    // answer, as for 183, or when there is no window, as for 175, which leaves no log entry.
    InputScope scope(0, true);
    scope.platform.foregroundRoot = static_cast<WindowHandle>(7);
    EXPECT_EQ(*Call(Bi_KeyboardKeyUp, {I(173)}).value, B(true));
    EXPECT_EQ(*Call(Bi_KeyboardPressKey, {I(173)}).value, B(true));
    scope.platform.lastFocus = static_cast<WindowHandle>(9);
    EXPECT_EQ(*Call(Bi_KeyboardKeyDown, {I(166)}).value, B(true));
    scope.platform.appCommandAnswers = false;
    EXPECT_EQ(*Call(Bi_KeyboardPressKey, {I(183)}).value, B(false));
    scope.platform.lastFocus = WindowHandle::Null;
    scope.platform.foregroundRoot = WindowHandle::Null;
    EXPECT_EQ(*Call(Bi_KeyboardPressKey, {I(175)}).value, B(false));
    EXPECT_EQ(scope.platform.log, (std::vector<std::string>{"appcommand 7 8", "appcommand 9 1", "appcommand 9 18"}));
    EXPECT_TRUE(CallTexts(scope.sink).empty());
    EXPECT_EQ(*Call(Bi_KeyboardPressKey, {I(165)}).value, B(true));  // not an app-command key
    EXPECT_EQ(CallTexts(scope.sink), Calls{"k165vx k165^x"});
}

// A lock key is tapped when its state differs from the one asked for: 20 is on, so asking for on
// sends nothing and asking for off sends a tap. All four calls return true, tap or not. Key 19 is
// in range but isn't a lock key, while 300 fails the range check. The state must be a boolean; the
// integer 1 isn't converted.
TEST(KeyboardOutputTest, LockKeys) {
    InputScope scope;
    scope.platform.toggled = {20};
    EXPECT_EQ(*Call(Bi_KeyboardSetLockState, {I(20), B(true)}).value, B(true));
    EXPECT_EQ(*Call(Bi_KeyboardSetLockState, {I(20), B(false)}).value, B(true));
    EXPECT_EQ(*Call(Bi_KeyboardSetLockState, {I(144), B(true)}).value, B(true));
    EXPECT_EQ(*Call(Bi_KeyboardSetLockState, {I(145), B(false)}).value, B(true));
    EXPECT_EQ(CallTexts(scope.sink), (Calls{"k20v k20^", "k144vx k144^x"}));
    EXPECT_EQ(Call(Bi_KeyboardSetLockState, {I(19), B(true)}).error, ErrorText(base::StringId::LockKeyInvalid));
    EXPECT_EQ(Call(Bi_KeyboardSetLockState, {I(300), B(true)}).error, ErrorText(base::StringId::VirtualKeyOutOfRange));
    EXPECT_FALSE(Call(Bi_KeyboardSetLockState, {I(20), I(1)}).value);
}

// Keys and buttons a failing or stopped run pressed with the down builtins are let go; a run that
// ends normally leaves them down.
TEST(KeyboardOutputTest, AFailedRunReleasesWhatItHeld) {
    // The script lets go of 17 itself, so a failure releases just 65 and the mouse button,
    // together in one call. The invalid combination "^!" is what makes the first run fail. The
    // second run is the same script without it and ends with both still down.
    InputScope scope;
    const std::string held = "KeyboardKeyDown(65); KeyboardKeyDown(17); KeyboardKeyUp(17); MouseButtonDown(MouseButton.X2);";
    EXPECT_FALSE(RunActionScript(held + " KeyboardPressKeyCombo(\"^!\");", "script", std::nullopt, false, {}, {}, [](std::u16string_view) {}));
    EXPECT_EQ(CallTexts(scope.sink), (Calls{"k65v", "k17v", "k17^", "m0080/2", "k65^ m0100/2"}));
    scope.sink.Clear();
    EXPECT_TRUE(RunActionScript(held, "script", std::nullopt, false, {}, {}, [](std::u16string_view) {}));
    EXPECT_EQ(CallTexts(scope.sink), (Calls{"k65v", "k17v", "k17^", "m0080/2"}));
}

}  // namespace
}  // namespace vn::scripting
