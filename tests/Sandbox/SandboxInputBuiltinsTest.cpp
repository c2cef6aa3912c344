// The keyboard and mouse builtins of a dry run, on one 1920 x 1080 monitor: "Inbox - Mail" focused in
// front of "notes.txt - Editor", "hello" on the clipboard, the cursor at (10, 10).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Sandbox/SandboxBuiltinFixture.h"  // tests/Sandbox
#include "Sandbox/SandboxBuiltins.h"
#include "Sandbox/SandboxPlatform.h"
#include "Sandbox/SimulatedDesktop.h"

namespace vn::sandbox {
namespace {

using scripting::BuiltinHandler;
using scripting::Value;
using test_support::Integer;
using test_support::Lines;
using test_support::TextValue;
using test_support::Win;

// Ids appear as "w1" and "w2" in the effect lines, where "w0" stands for no window.
constexpr std::int32_t kMail = 1;
constexpr std::int32_t kEditor = 2;

// Sets up two windows that overlap between x 400 and 800 and y 300 and 600. Points outside that
// area belong to one window at most, so the mouse tests can pick their target by position and need
// the stacking order just for points inside it.
class SandboxInputBuiltins : public test_support::SandboxBuiltinFixture {
protected:
    SandboxInputBuiltins() {
        EXPECT_TRUE(world_.AddMonitor(test_support::MonitorAt(0)));
        EXPECT_TRUE(world_.AddWindow(test_support::WindowSpec(kMail, u"Inbox - Mail", {0, 0, 800, 600})));
        EXPECT_TRUE(world_.AddWindow(test_support::WindowSpec(kEditor, u"notes.txt - Editor", {400, 300, 800, 600})));
        EXPECT_TRUE(world_.SetForegroundWindow(kMail));
        world_.SetClipboardText(u"hello");
        world_.SetCursor(10, 10);
    }

    // Returns the effects logged since they were last taken, and takes them, so each call sees its
    // own sequence alone.
    Lines SendKeys(std::u16string keys) {
        EXPECT_TRUE(Ok(&Sb_KeyboardSendKeys, {TextValue(std::move(keys))}).AsBool());
        return NewEffects();
    }
};

// Each row starts from an empty foreground text. A "text" line carries the window's whole text
// after the change, not the part added, which is why "ab{ENTER}c" ends in "text w1 ab\nc". Plain
// characters are gathered into one change until a key or combination interrupts them.
TEST_F(SandboxInputBuiltins, SendKeysTypesTextInRunsAndSendsKeysAndCombinationsBetweenThem) {
    // In the {BS 2} row the first Backspace removes the x and logs the now empty text; the second
    // finds nothing to remove and logs just its key.
    const struct {
        std::u16string keys;
        Lines effects;
        std::u16string text;  // the foreground window's afterwards
    } kRows[] = {
        {u"ab{ENTER}c", {"text w1 ab", "key w1 vk13 m0", "text w1 ab\n", "text w1 ab\nc"}, u"ab\nc"},
        {u"^v", {"combo w1 ^V", "text w1 hello"}, u"hello"},
        {u"+{INS}", {"combo w1 +{INSERT}", "text w1 hello"}, u"hello"},
        {u"^+v", {"combo w1 ^+V", "text w1 hello"}, u"hello"},
        {u"^%v", {"combo w1 ^%V"}, u""},                  // Alt along: no paste
        {u"{a 3}", {"text w1 aaa"}, u"aaa"},              // one change, at the end
        {u"{TAB}", {"combo w1 {TAB}"}, u""},
        {u"x{BS 2}y", {"text w1 x", "key w1 vk8 m0", "text w1 ", "key w1 vk8 m0", "text w1 y"}, u"y"},
        {u"^{ENTER}", {"combo w1 ^{ENTER}"}, u""},        // a modified Enter types nothing
        {u"#^+%a", {"text w1 #", "combo w1 ^+%A"}, u"#"},  // a letter is its key
        {u"^\u00e9", {"combo w1 ^\u00e9"}, u""},          // a character with modifiers as written
        {u"{F24}", {"combo w1 {F24}"}, u""},
        {u"\U0001F600{ENTER}", {"text w1 \U0001F600", "key w1 vk13 m0", "text w1 \U0001F600\n"}, u"\U0001F600\n"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.keys));
        // Without this the text of one row would run on into the next. Changing the window
        // directly leaves no line in the log, so the expected effects are not disturbed.
        Spec(kMail).text.clear();
        EXPECT_EQ(SendKeys(row.keys), row.effects);
        EXPECT_EQ(Spec(kMail).text, row.text);
    }
    // The Win prefix comes last in the combination text, whatever its place in the sequence.
    EXPECT_EQ(SendKeys(u"@^{LEFT}"), (Lines{"combo w1 ^@{LEFT}"}));
}

// Each row must end in an error before anything is logged, moved or typed; the checks after the
// loop look at the world once for all of them.
TEST_F(SandboxInputBuiltins, ArgumentsAreCheckedBeforeTheWorldIsTouched) {
    const std::string badKey = test_support::ErrorText(base::StringId::VirtualKeyOutOfRange);
    const std::string badButton = test_support::ErrorText(base::StringId::MouseButtonInvalid);
    const struct {
        const char* name;
        BuiltinHandler handler;
        std::vector<Value> args;
        std::string error;
    } kRows[] = {
        {"PressKey 256", &Sb_KeyboardPressKey, {Integer(256)}, badKey},
        {"PressKey -1", &Sb_KeyboardPressKey, {Integer(-1)}, badKey},
        {"KeyDown", &Sb_KeyboardKeyDown, {Integer(300)}, badKey},
        {"IsKeyDown", &Sb_KeyboardIsKeyDown, {Integer(-2)}, badKey},
        {"lone ^", &Sb_KeyboardPressKeyCombo, {TextValue(u"^")}, "unrecognized key combo syntax: ^"},
        {"combo name", &Sb_KeyboardPressKeyCombo, {TextValue(u"^{NOPE}")}, "unrecognized key combo syntax: ^{NOPE}"},
        {"Click 7", &Sb_MouseClick, {Integer(100), Integer(200), Integer(7)}, badButton},
        {"DoubleClick -1", &Sb_MouseDoubleClick, {Integer(100), Integer(200), Integer(-1)}, badButton},
        {"ButtonDown", &Sb_MouseButtonDown, {Integer(9)}, badButton},
        {"IsButtonDown", &Sb_MouseIsButtonDown, {Integer(7)}, badButton},
    };
    for (const auto& row : kRows) EXPECT_EQ(Error(row.handler, row.args), row.error) << row.name;
    // The sequence parser's own messages.
    EXPECT_NE(Error(&Sb_KeyboardSendKeys, {TextValue(u"ab{NOPE}")}).find("NOPE"), std::string::npos);
    // A repeat count of 1001 is refused while parsing. The test asks just for some message, not
    // for its wording.
    EXPECT_NE(Error(&Sb_KeyboardSendKeys, {TextValue(u"{a 1001}")}), "");
    EXPECT_TRUE(NewEffects().empty());
    // The rejected clicks aimed at (100, 200). The cursor still at 10 shows that the button is
    // checked before the pointer is moved.
    EXPECT_EQ(world_.CursorX(), 10);
    EXPECT_EQ(Spec(kMail).text, u"") << "a sequence that fails to parse types none of its text";
}

// Unlike SendKeys, which logs "^V" for "^v", PressKeyCombo logs the text as the script wrote it.
// Whether it pastes depends on the parsed key and modifiers: Ctrl+V with or without Shift does,
// and adding Alt prevents it.
TEST_F(SandboxInputBuiltins, KeyCombinationsAreLoggedAsWrittenAndOnlyPastesPaste) {
    EXPECT_TRUE(Ok(&Sb_KeyboardPressKeyCombo, {TextValue(u"^v")}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"combo w1 ^v", "text w1 hello"}));
    EXPECT_TRUE(Ok(&Sb_KeyboardPressKeyCombo, {TextValue(u"^+V")}).AsBool());
    // A paste appends to what the window already holds, so the second one doubles the text.
    EXPECT_EQ(NewEffects(), (Lines{"combo w1 ^+V", "text w1 hellohello"}));
    EXPECT_TRUE(Ok(&Sb_KeyboardPressKeyCombo, {TextValue(u"^%v")}).AsBool());
    EXPECT_TRUE(Ok(&Sb_KeyboardPressKeyCombo, {TextValue(u"%{INSERT}")}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"combo w1 ^%v", "combo w1 %{INSERT}"}));

    // Any number of prefixes parse; the log keeps what the reply carries and the paste rule reads the set.
    Spec(kMail).text.clear();
    // The combination is 100,001 units long and its log entry keeps the first 256, so the "v" is
    // missing from the log. The paste still happens, which shows that it is decided from the
    // parsed combination and not from the logged text.
    EXPECT_TRUE(Ok(&Sb_KeyboardPressKeyCombo, {TextValue(std::u16string(100000, u'^') + u"v")}).AsBool());
    // Two new effects are expected, the combination and the pasted text. The check is fatal
    // because the next line indexes the log at seen_.
    ASSERT_EQ(world_.Effects().size(), seen_ + 2);
    EXPECT_EQ(world_.Effects()[seen_].text, std::u16string(256, u'^'));
    EXPECT_EQ(Spec(kMail).text, u"hello");
    (void)NewEffects();

    // Only a text clipboard pastes.
    world_.SetClipboard(ClipboardContent::Rtf, u"{\\rtf1 x}");
    (void)NewEffects();
    // The keystroke still succeeds and is logged with rich text on the clipboard; just the text
    // change is left out.
    EXPECT_TRUE(Ok(&Sb_KeyboardPressKeyCombo, {TextValue(u"^v")}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"combo w1 ^v"}));
}

// The limit counts UTF-16 units, so a character outside the basic plane takes two of them and both
// cutting and Backspace must treat the pair as one.
TEST_F(SandboxInputBuiltins, TypingKeepsTheLast256UnitsAndNeverHalfACharacter) {
    EXPECT_TRUE(Ok(&Sb_KeyboardTypeText, {TextValue(u"")}).AsBool());
    EXPECT_TRUE(NewEffects().empty());
    const std::u16string pair = u"\U0001F600";
    // 255 letters after the pair: the last 256 units would start on its second half, which goes too.
    const std::u16string text = u"ab" + pair + std::u16string(255, u'x');
    EXPECT_TRUE(Ok(&Sb_KeyboardTypeText, {TextValue(text)}).AsBool());
    // The text is 2 + 2 + 255 = 259 units long, so the last 256 begin at index 3, the second half
    // of the pair. Dropping that half leaves 255.
    EXPECT_EQ(Spec(kMail).text, std::u16string(255, u'x'));
    EXPECT_EQ(NewEffects().size(), 1u);

    Spec(kMail).text = u"a" + pair;
    EXPECT_TRUE(Ok(&Sb_KeyboardPressKey, {Integer(8)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"key w1 vk8 m0", "text w1 a"})) << "a Backspace takes the whole pair";
    Spec(kMail).text.clear();
    EXPECT_TRUE(Ok(&Sb_KeyboardPressKey, {Integer(8)}).AsBool());
    EXPECT_TRUE(Ok(&Sb_KeyboardKeyUp, {Integer(13)}).AsBool());
    EXPECT_TRUE(Ok(&Sb_KeyboardKeyDown, {Integer(13)}).AsBool());
    // The suffix tells the kind of call: m0 a full press, m1 down, m2 up. Enter adds its newline
    // on the way down and not on release, and Backspace on an empty text changes nothing.
    EXPECT_EQ(NewEffects(), (Lines{"key w1 vk8 m0", "key w1 vk13 m2", "key w1 vk13 m1", "text w1 \n"}));

    // Clears the foreground window. Typing then still answers true but logs nothing, while a
    // combination is logged against w0 and pastes nowhere.
    ASSERT_TRUE(world_.SetForegroundWindow(0));
    EXPECT_TRUE(Ok(&Sb_KeyboardTypeText, {TextValue(u"lost")}).AsBool());
    EXPECT_TRUE(Ok(&Sb_KeyboardPressKeyCombo, {TextValue(u"^v")}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"combo w0 ^v"})) << "no foreground window: nothing is typed";
}

// A click logs the cursor move first, then the button against the window under the new position,
// then the raise and the focus change. The "a" number gives the action: a1 click, a2 double click,
// a3 down, a4 up.
TEST_F(SandboxInputBuiltins, ClicksMoveTheCursorAndPressingBringsTheWindowUnderItForward) {
    // The point (1000, 700) lies in the editor alone, so the window in front of it, which holds
    // the focus, does not get the click.
    EXPECT_TRUE(Ok(&Sb_MouseClick, {Integer(1000), Integer(700), Integer(5)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"cursor 1000,700", "button w2 1000,700 b5 a1", "z w2 @0", "focus w2"}));
    EXPECT_TRUE(Ok(&Sb_MouseMoveTo, {Integer(100), Integer(100)}).AsBool());
    // Button down and up take no position; they act wherever the cursor is, here on the mail
    // window.
    EXPECT_TRUE(Ok(&Sb_MouseButtonUp, {Integer(0)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"cursor 100,100", "button w1 100,100 b0 a4"})) << "letting go activates nothing";
    EXPECT_TRUE(Ok(&Sb_MouseButtonDown, {Integer(6)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"button w1 100,100 b6 a3", "z w1 @0", "focus w1"}));
    // Absolute coordinates keep their low 32 bits, so 0x100000005 becomes 5. Relative moves and
    // scroll amounts are clamped instead, as the next test shows.
    EXPECT_TRUE(Ok(&Sb_MouseDoubleClick, {Integer(0x100000005ll), Integer(-1), Integer(2)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"cursor 5,-1", "button w0 5,-1 b2 a2"})) << "the low 32 bits; no window there";
    EXPECT_FALSE(Ok(&Sb_MouseIsButtonDown, {Integer(0)}).AsBool());
}

TEST_F(SandboxInputBuiltins, MovesByAndScrollAmountsSaturateAtThe32BitEdges) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // From (10, 10) the x sum would pass the 64-bit maximum and is held at the 32-bit one, while y
    // is plainly 10 - 20 = -10.
    EXPECT_TRUE(Ok(&Sb_MouseMoveBy, {Integer(kMax), Integer(-20)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"cursor 2147483647,-10"}));
    // Adding the 64-bit minimum to -10 would overflow even in 64 bits, so the clamping has to come
    // before or within the addition, not after it.
    EXPECT_TRUE(Ok(&Sb_MouseMoveBy, {Integer(1), Integer(kMin)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"cursor 2147483647,-2147483648"}));
    EXPECT_EQ(Ok(&Sb_MouseGetCursorX).AsInteger(), 2147483647);
    EXPECT_EQ(Ok(&Sb_MouseGetCursorY).AsInteger(), -2147483648ll);

    world_.SetCursor(500, 400);
    EXPECT_TRUE(Ok(&Sb_MouseScrollVertical, {Integer(0)}).AsBool());
    EXPECT_TRUE(Ok(&Sb_MouseScrollHorizontal, {Integer(kMin)}).AsBool());
    EXPECT_TRUE(Ok(&Sb_MouseMoveTo, {Integer(5000), Integer(5000)}).AsBool());
    EXPECT_TRUE(Ok(&Sb_MouseScrollVertical, {Integer(kMax)}).AsBool());
    // The wheel goes to the window under the cursor: (500, 400) lies in both windows and the front
    // one gets it, while (5000, 5000) lies in none. A scroll of 0 is logged as well.
    EXPECT_EQ(NewEffects(), (Lines{"wheel w1 0 axis0", "wheel w1 -2147483648 axis1", "cursor 5000,5000",
                                   "wheel w0 2147483647 axis0"}));
    EXPECT_EQ(Ok(&Sb_MouseGetCursorShape).AsInteger(), 3);
}

TEST_F(SandboxInputBuiltins, NothingIsHeldDownAndTheLayoutIsTheDryRunsOwnForALiveWindow) {
    EXPECT_EQ(Ok(&Sb_KeyboardGetKeyState, {Integer(0x10)}).AsInteger(), 0);
    EXPECT_FALSE(Ok(&Sb_KeyboardIsKeyDown, {Integer(0x14)}).AsBool());
    // With nothing held there is nothing to wait for, so the call answers true at once even for a
    // negative timeout, and the simulated clock stays at 0.
    EXPECT_TRUE(Ok(&Sb_KeyboardWaitForModifiersReleased, {Integer(-5)}).AsBool());
    EXPECT_EQ(world_.ClockMs(), 0);

    const std::uint64_t layout = CurrentSandboxPlatform().CallingThreadKeyboardLayout();
    // The low 16 bits of a Windows keyboard layout are its language identifier. Comparing with the
    // platform's own answer keeps the test independent of the layout on the machine that runs it.
    EXPECT_EQ(Ok(&Sb_KeyboardGetLayout, {Win(kEditor)}).AsInteger(), static_cast<std::int64_t>(layout & 0xFFFF));
    EXPECT_EQ(Ok(&Sb_KeyboardGetLayoutName, {Win(kEditor)}).AsText(),
              CurrentSandboxPlatform().CultureNameOfLanguage(static_cast<std::uint16_t>(layout & 0xFFFF)));
    Spec(kEditor).closed = true;
    // A closed window, the null handle and a handle whose low 32 bits match the mail window must
    // all count as no window, which gives 0 and empty text rather than an error.
    for (const Value& none : {Win(kEditor), Win(0), Value::Window(static_cast<scripting::WindowHandle>(0x100000001ull))}) {
        EXPECT_EQ(Ok(&Sb_KeyboardGetLayout, {none}).AsInteger(), 0);
        EXPECT_EQ(Ok(&Sb_KeyboardGetLayoutName, {none}).AsText(), u"");
    }
    EXPECT_TRUE(NewEffects().empty());
}

TEST_F(SandboxInputBuiltins, AFullLogStopsEveryCallAndASequenceStopsTakingSteps) {
    const std::string stopped = test_support::ErrorText(base::StringId::RunStepLimitExceeded);
    FillTheLog(1);
    // The sequence ends with the run's stop message instead of true, but what it typed before that
    // is not taken back.
    EXPECT_EQ(Error(&Sb_KeyboardSendKeys, {TextValue(u"ab{ENTER}cd")}), stopped);
    EXPECT_EQ(Spec(kMail).text, u"ab\n") << "the step that filled the log ran to its end; none after it was taken";
    // Even a query that changes nothing is refused once the log is full, so a script cannot go on
    // by reading alone.
    EXPECT_EQ(Error(&Sb_MouseGetCursorX), stopped);
    EXPECT_EQ(Error(&Sb_MouseMoveTo, {Integer(1), Integer(2)}), stopped);
}

}  // namespace
}  // namespace vn::sandbox
