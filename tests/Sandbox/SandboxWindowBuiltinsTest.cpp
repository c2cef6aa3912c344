// The window builtins of a dry run, on two 1920 x 1080 monitors side by side (a 40-pixel taskbar below
// each): Notepad focused in front of Calculator, and a topmost Settings window in front of both. The
// effects are compared as the fixture's short lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Sandbox/DryRun.h"
#include "Sandbox/SandboxBuiltinFixture.h"  // tests/Sandbox
#include "Sandbox/SandboxBuiltins.h"
#include "Sandbox/SandboxCourse.h"
#include "Sandbox/SandboxPlatform.h"
#include "Sandbox/SimulatedDesktop.h"
#include "Scripting/Builtins/BuiltinHandlers.h"

namespace vn::sandbox {
namespace {

using scripting::BuiltinHandler;
using scripting::BuiltinResult;
using scripting::ExecutionContext;
using scripting::Value;
using test_support::Bool;
using test_support::Brief;
using test_support::ErrorText;
using test_support::Integer;
using test_support::Lines;
using test_support::TextValue;
using test_support::Win;

// The ids follow the order in which the fixture adds the windows, so tests that index
// world_.Windows() directly use id - 1: element 1 is Calculator and element 2 is Settings. The
// effect lines name a window by the same id, as in "w1".
constexpr std::int32_t kNotepad = 1;
constexpr std::int32_t kCalculator = 2;
constexpr std::int32_t kSettings = 3;

// Adds to the shared WindowSpec the two texts that only the searches and text reads look at: the
// class name and the executable name. Callers that test geometry alone pass them empty.
SandboxWindowSpec Window(std::int32_t id, std::u16string title, std::u16string className, std::u16string executable,
                         WindowRect rect, bool topmost = false) {
    SandboxWindowSpec window = test_support::WindowSpec(id, std::move(title), rect, topmost);
    window.className = std::move(className);
    window.executableName = std::move(executable);
    return window;
}

// Checks that the callers decide the empty cases themselves, then answers as the platform does.
class CheckedPlatform : public ISandboxPlatform {
public:
    std::uint64_t CallingThreadKeyboardLayout() const override { return PlatformSandboxReads().CallingThreadKeyboardLayout(); }
    // An empty title or an empty search text has to be answered by the builtin before it gets
    // here. The expectations are non-fatal, so a caller that breaks the rule fails the test but
    // still gets an answer, and the rest of the test runs on.
    bool ContainsIgnoringCase(std::u16string_view text, std::u16string_view part) const override {
        EXPECT_FALSE(text.empty());
        EXPECT_FALSE(part.empty());
        return PlatformSandboxReads().ContainsIgnoringCase(text, part);
    }
    std::u16string CultureNameOfLanguage(std::uint16_t languageId) const override {
        return PlatformSandboxReads().CultureNameOfLanguage(languageId);
    }
};

// Runs every test of this file with CheckedPlatform in place, so the rule about empty texts is
// checked on each search a test makes, not just in the search test. The resulting z-order, front
// to back, is Settings, Notepad, Calculator, and many expected "@" positions below depend on it.
class SandboxWindowBuiltins : public test_support::SandboxBuiltinFixture {
protected:
    // EXPECT is used because the fatal ASSERT macros cannot be used in a constructor. The
    // rectangles overlap on purpose: Settings covers part of both other windows, and Calculator
    // starts inside Notepad, so pointer tests can tell which window is in front.
    SandboxWindowBuiltins() {
        EXPECT_TRUE(world_.AddMonitor(test_support::MonitorAt(0)));
        EXPECT_TRUE(world_.AddMonitor(test_support::MonitorAt(1920)));
        EXPECT_TRUE(world_.AddWindow(
            Window(kNotepad, u"Untitled - Notepad", u"Notepad", u"notepad.exe", {100, 50, 640, 480})));
        EXPECT_TRUE(world_.AddWindow(Window(kCalculator, u"Calculator", u"CalcFrame", u"CALC.EXE", {300, 200, 400, 300})));
        EXPECT_TRUE(world_.AddWindow(Window(kSettings, u"Settings", u"SettingsFrame", u"settings.exe",
                                            {500, 300, 800, 600}, true)));
        EXPECT_TRUE(world_.SetForegroundWindow(kNotepad));
    }

    // The order of these two members matters. Members are built top to bottom and destroyed in
    // reverse, so platform_ exists before the override takes it and outlives the override.
    CheckedPlatform platform_;
    ScopedSandboxPlatformOverride platformOverride_{platform_};
};

// A close logs the new state of the window first and the change of focus second. The focus goes to
// the front-most window that can take it, without raising that window.
TEST_F(SandboxWindowBuiltins, ClosingTheForegroundHandsTheFocusOnAndASecondCloseDoesNothing) {
    world_.Windows()[2].hidden = true;  // Settings cannot take the focus; Calculator, behind Notepad, can
    EXPECT_TRUE(Ok(&Sb_WindowClose, {Win(kNotepad)}).AsBool());
    // In a state line, "s" is 0 for normal, 1 for minimized and 2 for maximized. The number after
    // "f" is a sum: 1 for topmost, 2 for closed, 4 for hidden. Here f2 is a closed window that is
    // neither topmost nor hidden. The rectangle is the one shown, not always the one stored.
    EXPECT_EQ(NewEffects(), (Lines{"state w1 s0 f2 100,50 640x480", "focus w2"}));
    EXPECT_EQ(world_.ForegroundId(), kCalculator);
    // A closed window leaves the z-order at once, while the other windows keep their places.
    EXPECT_EQ(world_.ZOrder(), (std::vector<std::int32_t>{kSettings, kCalculator}));

    // The id of a closed window stays usable as an argument: the call succeeds and answers false
    // or empty, and no effect is logged for it.
    EXPECT_FALSE(Ok(&Sb_WindowClose, {Win(kNotepad)}).AsBool());
    EXPECT_EQ(Ok(&Sb_WindowGetTitle, {Win(kNotepad)}).AsText(), u"");
    EXPECT_FALSE(Ok(&Sb_WindowIsVisible, {Win(kNotepad)}).AsBool());
    EXPECT_TRUE(NewEffects().empty());

    EXPECT_TRUE(Ok(&Sb_WindowClose, {Win(kSettings)}).AsBool());
    // f7 is 1 + 2 + 4: Settings is topmost, was hidden at the start of the test, and is now
    // closed.
    EXPECT_EQ(NewEffects(), (Lines{"state w3 s0 f7 500,300 800x600"})) << "not the foreground: no focus change";
}

TEST_F(SandboxWindowBuiltins, AWindowArgumentThatNamesNoLiveWindowAnswersEmptyAndTouchesNothing) {
    // Closing by hand takes both steps. The flag alone would leave a closed window in the z-order,
    // a state that the close builtin never leaves behind.
    world_.Windows()[1].closed = true;
    world_.RemoveFromZOrder(kCalculator);
    // The last handle has 1, the id of Notepad, in its low 32 bits. A handler that narrowed the
    // handle before looking it up would act on Notepad, which the checks at the end of the test
    // would show. Coordinates are treated differently: there the low 32 bits are taken.
    const Value kNone[] = {
        Win(0),
        Win(kCalculator),                                                      // closed
        Win(77),                                                               // never there
        Value::Window(static_cast<scripting::WindowHandle>(0x100000001ull)),  // 2^32 + 1 names none
    };
    const Value f = Bool(false), zero = Integer(0), empty = TextValue(u""), none = Win(0);
    // Each row gives the arguments that follow the window, in valid types and number, so that the
    // call gets past the argument check and the answer depends on the window alone. A new window
    // builtin needs its row here.
    const struct {
        const char* name;
        BuiltinHandler handler;
        std::vector<Value> more;
        Value expected;
    } kRows[] = {
        {"BringToFront", &Sb_WindowBringToFront, {}, f},
        {"CenterToScreen", &Sb_WindowCenterToScreen, {}, f},
        {"ClipToScreen", &Sb_WindowClipToScreen, {}, f},
        {"Close", &Sb_WindowClose, {}, f},
        {"TitleContains", &Sb_WindowTitleContains, {TextValue(u"a")}, f},
        {"EnsureVisible", &Sb_WindowEnsureVisible, {}, f},
        {"FitToScreen", &Sb_WindowFitToScreen, {}, f},
        {"GetClassName", &Sb_WindowGetClassName, {}, empty},
        {"GetClientHeight", &Sb_WindowGetClientHeight, {}, zero},
        {"GetClientWidth", &Sb_WindowGetClientWidth, {}, zero},
        {"GetControlText", &Sb_WindowGetControlText, {}, empty},
        {"GetExecutableName", &Sb_WindowGetExecutableName, {}, empty},
        {"GetHeight", &Sb_WindowGetHeight, {}, zero},
        {"GetMovableAncestor", &Sb_WindowGetMovableAncestor, {}, none},
        {"GetOwner", &Sb_WindowGetOwner, {}, none},
        {"GetTitle", &Sb_WindowGetTitle, {}, empty},
        {"IsVisible", &Sb_WindowIsVisible, {}, f},
        {"GetWidth", &Sb_WindowGetWidth, {}, zero},
        {"GetX", &Sb_WindowGetX, {}, zero},
        {"GetY", &Sb_WindowGetY, {}, zero},
        {"Hide", &Sb_WindowHide, {}, f},
        {"IsElevated", &Sb_WindowIsElevated, {}, f},
        {"IsFullScreen", &Sb_WindowIsFullScreen, {}, f},
        {"IsMaximized", &Sb_WindowIsMaximized, {}, f},
        {"IsMinimized", &Sb_WindowIsMinimized, {}, f},
        {"IsTopmost", &Sb_WindowIsTopmost, {}, f},
        {"Maximize", &Sb_WindowMaximize, {}, f},
        {"Minimize", &Sb_WindowMinimize, {}, f},
        {"MoveTo", &Sb_WindowMoveTo, {Integer(1), Integer(2)}, f},
        {"ResizeTo", &Sb_WindowResizeTo, {Integer(1), Integer(2)}, f},
        {"Restore", &Sb_WindowRestore, {}, f},
        {"SendToBottom", &Sb_WindowSendToBottom, {}, f},
        {"SendToNextMonitor", &Sb_WindowSendToNextMonitor, {Bool(true)}, f},
        {"SendToPreviousMonitor", &Sb_WindowSendToPreviousMonitor, {Bool(true)}, f},
        {"SetActive", &Sb_WindowSetActive, {}, f},
        {"SetBounds", &Sb_WindowSetBounds, {Integer(1), Integer(2), Integer(3), Integer(4)}, f},
        {"SetTitle", &Sb_WindowSetTitle, {TextValue(u"t")}, f},
        {"SetTopmost", &Sb_WindowSetTopmost, {Bool(true)}, f},
        {"Show", &Sb_WindowShow, {}, f},
        {"Snap", &Sb_WindowSnap, {Integer(0)}, f},
        {"ToggleTopmost", &Sb_WindowToggleTopmost, {}, f},
    };
    // Taken after Calculator was removed, so the comparison at the end sees only what the handlers
    // did.
    const std::vector<std::int32_t> zOrder = world_.ZOrder();
    for (const auto& row : kRows) {
        for (const Value& window : kNone) {
            std::vector<Value> args{window};
            args.insert(args.end(), row.more.begin(), row.more.end());
            const BuiltinResult result = Call(row.handler, args);
            // A missing window is an ordinary answer and not a script error, so the call itself
            // must succeed. The assertion is fatal because the value of a failed call would say
            // nothing.
            ASSERT_TRUE(result.ok) << row.name << ": " << result.error;
            EXPECT_EQ(result.value, row.expected) << row.name;
        }
    }
    EXPECT_TRUE(NewEffects().empty());
    // Raising, lowering or focusing the wrong window would show here, and a move by MoveTo or
    // SetBounds, which pass x = 1, would show in the x of Notepad.
    EXPECT_EQ(world_.ZOrder(), zOrder);
    EXPECT_EQ(world_.ForegroundId(), kNotepad);
    EXPECT_EQ(Spec(kNotepad).x, 100);
}

// Walks one window through maximized, minimized, maximized and normal. The stored rectangle of
// 300,200 400x300 survives all of it, since the maximized and minimized rectangles are worked out
// when shown and never written over it.
TEST_F(SandboxWindowBuiltins, MinimizingAMaximizedWindowAndRestoringItBringsItBackMaximized) {
    EXPECT_TRUE(Ok(&Sb_WindowMaximize, {Win(kCalculator)}).AsBool());
    // The maximized size is the work area of the monitor: 1080 less the 40-pixel taskbar gives
    // 1040. Position 1 is the highest that a window without the topmost flag can reach while
    // Settings is at 0.
    EXPECT_EQ(NewEffects(), (Lines{"state w2 s2 f0 0,0 1920x1040", "z w2 @1", "focus w2"}))
        << "behind the topmost window";
    EXPECT_TRUE(Ok(&Sb_WindowIsMaximized, {Win(kCalculator)}).AsBool());

    EXPECT_TRUE(Ok(&Sb_WindowMinimize, {Win(kCalculator)}).AsBool());
    // Minimizing the focused window passes the focus to the front-most window left, here Settings,
    // and does not change the z-order.
    EXPECT_EQ(NewEffects(), (Lines{"state w2 s1 f0 -32000,-32000 160x28", "focus w3"}));
    EXPECT_TRUE(Ok(&Sb_WindowIsMinimized, {Win(kCalculator)}).AsBool());
    EXPECT_TRUE(Ok(&Sb_WindowMinimize, {Win(kCalculator)}).AsBool());
    EXPECT_TRUE(NewEffects().empty()) << "already minimized and not focused";

    // The window was maximized when it was minimized, so the first restore goes back to maximized
    // and uses up the remembered flag. Without clearing it, a later minimize and restore from
    // normal could come back maximized.
    EXPECT_TRUE(Ok(&Sb_WindowRestore, {Win(kCalculator)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"state w2 s2 f0 0,0 1920x1040", "z w2 @1", "focus w2"}));
    EXPECT_FALSE(Spec(kCalculator).restoreMaximized);

    EXPECT_TRUE(Ok(&Sb_WindowRestore, {Win(kCalculator)}).AsBool());
    // No focus line this time, because the window already has the focus. An effect is logged for
    // the focus only when it really moves.
    EXPECT_EQ(NewEffects(), (Lines{"state w2 s0 f0 300,200 400x300", "z w2 @1"})) << "maximized to normal";
    EXPECT_TRUE(Ok(&Sb_WindowRestore, {Win(kCalculator)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"z w2 @1"})) << "a normal window is only brought forward";
}

TEST_F(SandboxWindowBuiltins, MinimizingANormalForegroundWindowLeavesItToRestoreNormal) {
    EXPECT_TRUE(Ok(&Sb_WindowMinimize, {Win(kNotepad)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"state w1 s1 f0 -32000,-32000 160x28", "focus w3"}));
    // Activating a minimized window has to restore it first. The logged order is state, z-order,
    // focus, the same as for a restore.
    EXPECT_TRUE(Ok(&Sb_WindowSetActive, {Win(kNotepad)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"state w1 s0 f0 100,50 640x480", "z w1 @1", "focus w1"}));

    // A request may hand the focus to a window it lists minimized; minimizing it again moves the focus on.
    Spec(kNotepad).state = WindowState::Minimized;
    // The state does not change, so no state line is logged, but the focus still has to leave the
    // window. The earlier test covers the other half: already minimized and without the focus, the
    // call logs nothing.
    EXPECT_TRUE(Ok(&Sb_WindowMinimize, {Win(kNotepad)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"focus w3"}));
}

// Only the state changes from row to row. The stored rectangle stays 300,200 400x300, so the
// different answers for a minimized or maximized window must come from the state and the monitor.
// The client size equals the window size, except that a minimized window has none.
TEST_F(SandboxWindowBuiltins, TheRectangleReadsAreThoseOfTheWindowAsShown) {
    const struct {
        WindowState state;
        std::int64_t x, y, width, height, clientWidth, clientHeight;
    } kRows[] = {
        {WindowState::Normal, 300, 200, 400, 300, 400, 300},
        {WindowState::Minimized, -32000, -32000, 160, 28, 0, 0},
        {WindowState::Maximized, 0, 0, 1920, 1040, 1920, 1040},
    };
    for (const auto& row : kRows) {
        Spec(kCalculator).state = row.state;
        const std::vector<Value> w{Win(kCalculator)};
        EXPECT_EQ(Ok(&Sb_WindowGetX, w).AsInteger(), row.x);
        EXPECT_EQ(Ok(&Sb_WindowGetY, w).AsInteger(), row.y);
        EXPECT_EQ(Ok(&Sb_WindowGetWidth, w).AsInteger(), row.width);
        EXPECT_EQ(Ok(&Sb_WindowGetHeight, w).AsInteger(), row.height);
        EXPECT_EQ(Ok(&Sb_WindowGetClientWidth, w).AsInteger(), row.clientWidth);
        EXPECT_EQ(Ok(&Sb_WindowGetClientHeight, w).AsInteger(), row.clientHeight);
    }
    // The stored position chooses the monitor even while the window is maximized. x = 2000 lies on
    // the second monitor, which starts at 1920, so that is the x reported, not 2000.
    Spec(kCalculator).state = WindowState::Maximized;
    Spec(kCalculator).x = 2000;  // on the second monitor now
    EXPECT_EQ(Ok(&Sb_WindowGetX, {Win(kCalculator)}).AsInteger(), 1920);
    EXPECT_TRUE(NewEffects().empty());
}

// Script integers have 64 bits and window coordinates 32. The upper half is dropped, not clamped
// or refused, so 2^32 + 40 means 40, and a negative number such as -7 keeps its value.
TEST_F(SandboxWindowBuiltins, MovingAndResizingTakeTheLow32BitsAndKeepAMinimizedWindowMinimized) {
    Spec(kCalculator).state = WindowState::Minimized;
    EXPECT_TRUE(Ok(&Sb_WindowMoveTo, {Win(kCalculator), Integer(0x100000000ll + 40), Integer(-7)}).AsBool());
    // The logged rectangle is the minimized one, so the move can only be seen in the stored x and
    // y checked below. They take effect when the window is restored.
    EXPECT_EQ(NewEffects(), (Lines{"state w2 s1 f0 -32000,-32000 160x28"}));
    EXPECT_EQ(Spec(kCalculator).state, WindowState::Minimized);
    EXPECT_EQ(Spec(kCalculator).x, 40);
    EXPECT_EQ(Spec(kCalculator).y, -7);

    Spec(kNotepad).state = WindowState::Maximized;
    // The clamp to 1 applies to each side on its own: 0 and -5 both become 1. Unlike a minimized
    // window, a maximized one turns normal when it is resized.
    EXPECT_TRUE(Ok(&Sb_WindowResizeTo, {Win(kNotepad), Integer(0), Integer(-5)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"state w1 s0 f0 100,50 1x1"})) << "at least 1 x 1; maximized ends, x and y stay";

    // The arguments narrow to the smallest 32-bit number, -1 (all 32 bits set), 800 and 600. Only
    // sizes have a lower limit; a position may be anywhere in the 32-bit range.
    EXPECT_TRUE(Ok(&Sb_WindowSetBounds,
                   {Win(kNotepad), Integer(-0x80000000ll), Integer(0xFFFFFFFFll), Integer(0x100000000ll + 800),
                    Integer(600)})
                    .AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"state w1 s0 f0 -2147483648,-1 800x600"}));
}

// Hiding is a flag beside the state: the window keeps its focus, its rectangle and its place in
// the z-order, and showing it again logs neither a z-order nor a focus line.
TEST_F(SandboxWindowBuiltins, HidingKeepsTheFocusAndThePointerPassesAHiddenWindowBy) {
    EXPECT_EQ(WindowIdOf(Ok(&Sb_WindowFromPoint, {Integer(150), Integer(100)})), kNotepad);
    EXPECT_TRUE(Ok(&Sb_WindowHide, {Win(kNotepad)}).AsBool());
    EXPECT_TRUE(Ok(&Sb_WindowHide, {Win(kNotepad)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"state w1 s0 f4 100,50 640x480"})) << "logged only when it changed";
    EXPECT_EQ(WindowIdOf(Ok(&Sb_WindowGetActive)), kNotepad);
    EXPECT_FALSE(Ok(&Sb_WindowIsVisible, {Win(kNotepad)}).AsBool());
    // The point 150,100 lies only in Notepad, as Calculator starts at 300,200, so hiding Notepad
    // leaves no window there. The point 350,250 lies in both, and Calculator now answers. Settings
    // starts at 500,300 and covers neither point.
    EXPECT_EQ(WindowIdOf(Ok(&Sb_WindowFromPoint, {Integer(150), Integer(100)})), 0);
    EXPECT_EQ(WindowIdOf(Ok(&Sb_WindowFromPoint, {Integer(350), Integer(250)})), kCalculator);
    // The x narrows to 600. The point 600,400 lies inside the rectangles of all three windows, and
    // Settings answers because it is in front.
    EXPECT_EQ(WindowIdOf(Ok(&Sb_WindowFromPoint, {Integer(0x100000000ll + 600), Integer(400)})), kSettings);

    EXPECT_TRUE(Ok(&Sb_WindowShow, {Win(kNotepad)}).AsBool());
    EXPECT_TRUE(Ok(&Sb_WindowShow, {Win(kNotepad)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"state w1 s0 f0 100,50 640x480"}));
    EXPECT_TRUE(Ok(&Sb_WindowIsVisible, {Win(kNotepad)}).AsBool());
    EXPECT_EQ(world_.ZOrder(), (std::vector<std::int32_t>{kSettings, kNotepad, kCalculator}));
}

// The searches go front to back and stop at the first match. Hidden and minimized windows take
// part, closed ones do not.
TEST_F(SandboxWindowBuiltins, TitleAndClassSearchesIgnoreCaseAndTheEmptyTextFindsTheFrontWindow) {
    Spec(kSettings).state = WindowState::Minimized;
    Spec(kCalculator).hidden = true;
    // An empty title makes the search skip this window without asking the platform, which would
    // fail the test in CheckedPlatform.
    Spec(kCalculator).title.clear();
    const struct {
        BuiltinHandler handler;
        std::u16string text;
        std::int32_t found;
    } kRows[] = {
        {&Sb_WindowFindByTitle, u"", kSettings},  // front-most live, minimized or not
        {&Sb_WindowFindByTitle, u"NOTEPAD", kNotepad},
        {&Sb_WindowFindByTitle, u"settings", kSettings},
        {&Sb_WindowFindByTitle, u"calc", 0},  // its title is empty now
        {&Sb_WindowFindByClassName, u"calcframe", kCalculator},  // hidden windows count
        {&Sb_WindowFindByClassName, u"FRAME", kSettings},  // the front-most of two
        {&Sb_WindowFindByClassName, u"Edit", 0},
    };
    for (const auto& row : kRows)
        EXPECT_EQ(WindowIdOf(Ok(row.handler, {TextValue(row.text)})), row.found) << base::Utf16ToUtf8(row.text);

    // The empty text is contained in any title, and this is decided before the window is looked
    // at, so even a window that does not exist answers true. Any other text needs a live window
    // with a title that is not empty.
    EXPECT_TRUE(Ok(&Sb_WindowTitleContains, {Win(0), TextValue(u"")}).AsBool());
    EXPECT_FALSE(Ok(&Sb_WindowTitleContains, {Win(0), TextValue(u"x")}).AsBool());
    EXPECT_TRUE(Ok(&Sb_WindowTitleContains, {Win(kNotepad), TextValue(u"untitled - NOTE")}).AsBool());
    EXPECT_FALSE(Ok(&Sb_WindowTitleContains, {Win(kNotepad), TextValue(u"Notepad2")}).AsBool());
    EXPECT_FALSE(Ok(&Sb_WindowTitleContains, {Win(kCalculator), TextValue(u"a")}).AsBool());
    EXPECT_TRUE(Ok(&Sb_WindowTitleContains, {Win(kCalculator), TextValue(u"")}).AsBool());

    // The empty text now finds the next window in the z-order, so closed windows are passed over
    // even when there is no text to compare.
    world_.Windows()[2].closed = true;
    world_.RemoveFromZOrder(kSettings);
    EXPECT_EQ(WindowIdOf(Ok(&Sb_WindowFindByTitle, {TextValue(u"")})), kNotepad);
    EXPECT_TRUE(NewEffects().empty());
}

// The finds fill a list in the execution context, and WindowGetEnumeratedAt reads it by a
// zero-based index. Each successful find replaces the whole list.
TEST_F(SandboxWindowBuiltins, RegexFindsFillTheListFrontToBackAndABadPatternKeepsTheOldOne) {
    Spec(kSettings).hidden = true;
    Spec(kCalculator).state = WindowState::Minimized;
    EXPECT_EQ(Ok(&Sb_WindowFindAllByExecutableRegex, {TextValue(u"\\.EXE$")}).AsInteger(), 3)
        << "ignoring case; hidden and minimized windows count";
    const std::vector<std::int32_t> expected{kSettings, kNotepad, kCalculator};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(WindowIdOf(Ok(&Sb_WindowGetEnumeratedAt, {Integer(static_cast<std::int64_t>(i))})), expected[i]);
    // The index is not narrowed to 32 bits. If it were, 2^32 would become 0 and answer the first
    // window instead of none.
    for (const std::int64_t outside : {-1ll, 3ll, 0x100000000ll})
        EXPECT_EQ(WindowIdOf(Ok(&Sb_WindowGetEnumeratedAt, {Integer(outside)})), 0) << outside;

    // The lower-case pattern matches "Calculator" from its first letter to its last, so titles are
    // compared without regard to case, as executable names are. The list shrinks from three
    // entries to one.
    EXPECT_EQ(Ok(&Sb_WindowFindAllByTitleRegex, {TextValue(u"^c.*r$")}).AsInteger(), 1);
    EXPECT_EQ(WindowIdOf(Ok(&Sb_WindowGetEnumeratedAt, {Integer(0)})), kCalculator);

    // Both patterns have an opening bracket that is never closed. Each find reports its own error
    // text, so a script's author can tell which pattern is meant.
    const BuiltinResult title = Call(&Sb_WindowFindAllByTitleRegex, {TextValue(u"[")});
    EXPECT_FALSE(title.ok);
    EXPECT_EQ(title.error, ErrorText(base::StringId::WindowTitleRegexInvalid));
    const BuiltinResult executable = Call(&Sb_WindowFindAllByExecutableRegex, {TextValue(u"(")});
    EXPECT_FALSE(executable.ok);
    EXPECT_EQ(executable.error, ErrorText(base::StringId::WindowExecutableRegexInvalid));
    EXPECT_EQ(context_.enumeratedWindows.size(), 1u) << "the previous list stays";
    EXPECT_EQ(WindowIdOf(Ok(&Sb_WindowGetEnumeratedAt, {Integer(0)})), kCalculator);

    // A valid pattern that matches nothing is a success with 0 windows, and it does empty the
    // list. Only a failed call leaves the old one in place.
    EXPECT_EQ(Ok(&Sb_WindowFindAllByTitleRegex, {TextValue(u"nothing like it")}).AsInteger(), 0);
    EXPECT_TRUE(context_.enumeratedWindows.empty());

    // Listing all windows shares the list and its order with the regex finds, and the hidden and
    // the minimized window are included.
    EXPECT_EQ(Ok(&Sb_WindowGetAllTopLevel).AsInteger(), 3);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(WindowIdOf(Ok(&Sb_WindowGetEnumeratedAt, {Integer(static_cast<std::int64_t>(i))})), expected[i]);
    EXPECT_TRUE(NewEffects().empty());
}

// Fixes the order of the checks: first the number and types of the arguments, then the range of
// the position (0 to 11), then the world and the window.
TEST_F(SandboxWindowBuiltins, SnapChecksThePositionFirstAndPlacesTheWindowInItsWorkArea) {
    // The last number is 2^40, whose low 32 bits are all zero. It must be refused as it stands;
    // narrowed first, it would pass as position 0.
    for (const std::int64_t bad : {12ll, -1ll, 0x10000000000ll}) {
        const BuiltinResult result = Call(&Sb_WindowSnap, {Win(kNotepad), Integer(bad)});
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, ErrorText(base::StringId::SnapPositionInvalid)) << bad;
    }
    // A context without a world would normally answer NotAvailableInSandbox. Getting the position
    // error instead proves that the position is checked first.
    ExecutionContext noWorld;
    const std::vector<Value> badArgs{Win(kNotepad), Integer(12)};
    EXPECT_EQ(Sb_WindowSnap(badArgs, noWorld).error, ErrorText(base::StringId::SnapPositionInvalid))
        << "the position before the world";
    const BuiltinResult mistyped = Call(&Sb_WindowSnap, {Win(kNotepad), TextValue(u"12")});
    EXPECT_FALSE(mistyped.ok);
    EXPECT_NE(mistyped.error, ErrorText(base::StringId::SnapPositionInvalid)) << "the types before the position";
    EXPECT_TRUE(NewEffects().empty());

    // Positions divide the 1920 x 1040 work area: 0 to 3 are halves, 7 is the lower right quarter,
    // 8 to 10 are thirds of 640 pixels, and 11 centres the window at its current size. The rows
    // run on one window without a reset, so their order matters: 11 gives x = (1920 - 640) / 2 =
    // 640 and y = 0 only after 10.
    const struct {
        std::int64_t position;
        std::string logged;
    } kRows[] = {
        {0, "state w1 s0 f0 0,0 960x1040"},      {1, "state w1 s0 f0 960,0 960x1040"},
        {2, "state w1 s0 f0 0,0 1920x520"},      {3, "state w1 s0 f0 0,520 1920x520"},
        {7, "state w1 s0 f0 960,520 960x520"},   {8, "state w1 s0 f0 0,0 640x1040"},
        {9, "state w1 s0 f0 640,0 640x1040"},    {10, "state w1 s0 f0 1280,0 640x1040"},
        {11, "state w1 s0 f0 640,0 640x1040"},  // after position 10, the size is 640 x 1040
    };
    for (const auto& row : kRows) {
        EXPECT_TRUE(Ok(&Sb_WindowSnap, {Win(kNotepad), Integer(row.position)}).AsBool());
        EXPECT_EQ(NewEffects(), Lines{row.logged}) << row.position << ": a normal window, no focus change";
    }
    EXPECT_EQ(world_.ForegroundId(), kNotepad);

    // A minimized window is restored first, which also raises and focuses it, and only then
    // placed. Position 5 is the upper right quarter of the second monitor: x = 1920 + 960 = 2880,
    // size 960x520.
    Spec(kCalculator).state = WindowState::Minimized;
    Spec(kCalculator).x = 2000;  // on the second monitor
    EXPECT_TRUE(Ok(&Sb_WindowSnap, {Win(kCalculator), Integer(5)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"state w2 s0 f0 2000,200 400x300", "z w2 @1", "focus w2",
                                   "state w2 s0 f0 2880,0 960x520"}));
}

// The restore brings the window back maximized, so the placement must end that state as well.
// Centring uses the stored 400x300 and not the maximized size: (1920 - 400) / 2 = 760 and (1040 -
// 300) / 2 = 370.
TEST_F(SandboxWindowBuiltins, SnappingAWindowMinimizedFromMaximizedRestoresItThenPlacesItNormal) {
    Spec(kCalculator).state = WindowState::Minimized;
    Spec(kCalculator).restoreMaximized = true;
    EXPECT_TRUE(Ok(&Sb_WindowSnap, {Win(kCalculator), Integer(11)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"state w2 s2 f0 0,0 1920x1040", "z w2 @1", "focus w2",
                                   "state w2 s0 f0 760,370 400x300"}));
}

// The window keeps its offset from the monitor's corner: 100 on the first becomes 1920 + 100 =
// 2020 on the second. The last argument says whether the cursor goes along, and its move is logged
// after the window's.
TEST_F(SandboxWindowBuiltins, SendingToTheNextMonitorKeepsTheOffsetAndTheCursorFollows) {
    world_.SetCursor(960, 540);
    EXPECT_TRUE(Ok(&Sb_WindowSendToNextMonitor, {Win(kNotepad), Bool(true)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"state w1 s0 f0 2020,50 640x480", "cursor 2880,540"}));
    EXPECT_TRUE(Ok(&Sb_WindowSendToNextMonitor, {Win(kNotepad), Bool(false)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"state w1 s0 f0 100,50 640x480"})) << "wraps round; the cursor stays";
    // Going back from the first monitor wraps to the last one. With two monitors this lands where
    // "next" does.
    EXPECT_TRUE(Ok(&Sb_WindowSendToPreviousMonitor, {Win(kNotepad), Bool(false)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"state w1 s0 f0 2020,50 640x480"}));
    EXPECT_EQ(world_.CursorX(), 2880);
}

// The only monitor is its own neighbour, so what remains of the send is the pull into the work
// area: x = 1920 - 400 = 1520 and y = 1040 - 300 = 740. The second send finds the window already
// inside and still logs its state.
TEST_F(SandboxWindowBuiltins, WithOneMonitorSendingOnlyPullsTheWindowInside) {
    SimulatedDesktop one;
    ASSERT_TRUE(one.AddMonitor(test_support::MonitorAt(0)));
    ASSERT_TRUE(one.AddWindow(Window(5, u"Paint", u"", u"", {1700, 900, 400, 300})));
    // The handlers now work on the local desktop, so its effects are read from it directly.
    context_.sandboxWorld = &one;
    for (const BuiltinHandler handler : {&Sb_WindowSendToNextMonitor, &Sb_WindowSendToPreviousMonitor})
        EXPECT_TRUE(Ok(handler, {Win(5), Bool(false)}).AsBool());
    ASSERT_EQ(one.Effects().size(), 2u);
    EXPECT_EQ(Brief(one.Effects()[0]), "state w5 s0 f0 1520,740 400x300");
    EXPECT_EQ(Brief(one.Effects()[1]), "state w5 s0 f0 1520,740 400x300");
}

TEST_F(SandboxWindowBuiltins, PlacingInTheWorkArea) {
    // Centring halves the free space and drops the fraction: 1920 - 401 leaves 759, and 1920 -
    // 2001 = -81 gives -40, where rounding down would give -41. Clipping cuts off what sticks out,
    // so 1800 + 200 becomes a width of 120, but a window wholly outside is moved in at full size.
    // Ensuring visibility moves without resizing, and a window that is too large goes to the upper
    // left corner.
    const struct {
        const char* name;
        BuiltinHandler handler;
        WindowRect before;
        WindowState state;
        std::string logged;
    } kRows[] = {
        {"centre", &Sb_WindowCenterToScreen, {300, 200, 400, 300}, WindowState::Normal, "state w2 s0 f0 760,370 400x300"},
        {"centre, odd", &Sb_WindowCenterToScreen, {0, 0, 401, 301}, WindowState::Normal, "state w2 s0 f0 759,369 401x301"},
        {"centre, larger", &Sb_WindowCenterToScreen, {0, 0, 2001, 1101}, WindowState::Normal,
         "state w2 s0 f0 -40,-30 2001x1101"},  // truncated toward zero
        {"centre, maximized", &Sb_WindowCenterToScreen, {300, 200, 400, 300}, WindowState::Maximized,
         "state w2 s0 f0 760,370 400x300"},
        {"centre, minimized", &Sb_WindowCenterToScreen, {300, 200, 400, 300}, WindowState::Minimized,
         "state w2 s1 f0 -32000,-32000 160x28"},
        {"centre, second monitor", &Sb_WindowCenterToScreen, {2000, 10, 400, 300}, WindowState::Normal,
         "state w2 s0 f0 2680,370 400x300"},
        {"clip, over the corner", &Sb_WindowClipToScreen, {1800, 900, 200, 300}, WindowState::Normal,
         "state w2 s0 f0 1800,900 120x140"},
        {"clip, wholly outside", &Sb_WindowClipToScreen, {-1000, 100, 400, 300}, WindowState::Normal,
         "state w2 s0 f0 0,100 400x300"},
        {"clip, inside", &Sb_WindowClipToScreen, {300, 200, 400, 300}, WindowState::Normal,
         "state w2 s0 f0 300,200 400x300"},
        {"clip, maximized", &Sb_WindowClipToScreen, {-10, -10, 400, 300}, WindowState::Maximized,
         "state w2 s0 f0 0,0 390x290"},
        {"ensure, over the corner", &Sb_WindowEnsureVisible, {1700, 900, 400, 300}, WindowState::Normal,
         "state w2 s0 f0 1520,740 400x300"},
        {"ensure, larger", &Sb_WindowEnsureVisible, {-50, -50, 2000, 1200}, WindowState::Normal,
         "state w2 s0 f0 0,0 2000x1200"},
        {"ensure, inside", &Sb_WindowEnsureVisible, {300, 200, 400, 300}, WindowState::Normal,
         "state w2 s0 f0 300,200 400x300"},
        {"fit", &Sb_WindowFitToScreen, {2000, 10, 400, 300}, WindowState::Normal, "state w2 s0 f0 1920,0 1920x1040"},
    };
    // Each row writes the whole rectangle and the state again, so no row depends on the one
    // before. Each call logs exactly one state line, even where nothing moves, and never touches
    // the z-order or the focus.
    for (const auto& row : kRows) {
        SandboxWindowSpec& window = Spec(kCalculator);
        window.x = row.before.x;
        window.y = row.before.y;
        window.width = row.before.width;
        window.height = row.before.height;
        window.state = row.state;
        EXPECT_TRUE(Ok(row.handler, {Win(kCalculator)}).AsBool()) << row.name;
        EXPECT_EQ(NewEffects(), Lines{row.logged}) << row.name;
    }
    EXPECT_EQ(world_.ForegroundId(), kNotepad);
}

// Without a monitor there is no work area to place into. Clip, ensure and fit count this as done
// and answer true, while snapping and sending have no target and answer false. None of them may
// log an effect or end the maximized state.
TEST_F(SandboxWindowBuiltins, WithoutMonitorsPlacingChangesNothingAndSnappingAndSendingFail) {
    SimulatedDesktop bare;
    SandboxWindowSpec window = Window(5, u"Paint", u"", u"", {30, 40, 400, 300});
    window.state = WindowState::Maximized;
    ASSERT_TRUE(bare.AddWindow(window));
    context_.sandboxWorld = &bare;
    for (const BuiltinHandler handler : {&Sb_WindowClipToScreen, &Sb_WindowEnsureVisible, &Sb_WindowFitToScreen})
        EXPECT_TRUE(Ok(handler, {Win(5)}).AsBool());
    EXPECT_FALSE(Ok(&Sb_WindowSnap, {Win(5), Integer(0)}).AsBool());
    EXPECT_FALSE(Ok(&Sb_WindowSendToNextMonitor, {Win(5), Bool(true)}).AsBool());
    EXPECT_FALSE(Ok(&Sb_WindowSendToPreviousMonitor, {Win(5), Bool(true)}).AsBool());
    EXPECT_FALSE(Ok(&Sb_WindowIsFullScreen, {Win(5)}).AsBool());
    EXPECT_TRUE(bare.Effects().empty());
    EXPECT_EQ(bare.FindWindow(5)->state, WindowState::Maximized);

    // Centring differs from the other placements: it still turns the window normal and logs that,
    // with the position left as stored.
    EXPECT_TRUE(Ok(&Sb_WindowCenterToScreen, {Win(5)}).AsBool());
    ASSERT_EQ(bare.Effects().size(), 1u);
    EXPECT_EQ(Brief(bare.Effects()[0]), "state w5 s0 f0 30,40 400x300") << "stays, but is maximized no more";
}

TEST_F(SandboxWindowBuiltins, AWindowIsFullScreenWhenItCoversTheWholeMonitorInTheNormalState) {
    // The window has to cover the full 1080 pixels of its own monitor, taskbar included. Sticking
    // out is allowed: from -8, 1936 x 1096 reaches 1928 and 1088. A maximized window does not
    // count even with a stored rectangle of full size, nor does a hidden or minimized one.
    const struct {
        WindowRect rect;
        WindowState state;
        bool hidden;
        bool fullScreen;
    } kRows[] = {
        {{0, 0, 1920, 1080}, WindowState::Normal, false, true},
        {{-8, -8, 1936, 1096}, WindowState::Normal, false, true},
        {{1920, 0, 1920, 1080}, WindowState::Normal, false, true},  // the second monitor
        {{0, 0, 1920, 1040}, WindowState::Normal, false, false},    // the work area only
        {{0, 0, 1920, 1080}, WindowState::Maximized, false, false},
        {{0, 0, 1920, 1080}, WindowState::Minimized, false, false},
        {{0, 0, 1920, 1080}, WindowState::Normal, true, false},
    };
    for (const auto& row : kRows) {
        SandboxWindowSpec& window = Spec(kCalculator);
        window.x = row.rect.x;
        window.y = row.rect.y;
        window.width = row.rect.width;
        window.height = row.rect.height;
        window.state = row.state;
        window.hidden = row.hidden;
        EXPECT_EQ(Ok(&Sb_WindowIsFullScreen, {Win(kCalculator)}).AsBool(), row.fullScreen) << row.rect.x;
    }
}

// Topmost windows stay in front of all others, and a raise moves a window only to the front of its
// own group. That is why the same window goes to position 0 with the flag and to position 1
// without it.
TEST_F(SandboxWindowBuiltins, TopmostAndTheZOrder) {
    EXPECT_TRUE(Ok(&Sb_WindowSetTopmost, {Win(kCalculator), Bool(true)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"state w2 s0 f1 300,200 400x300", "z w2 @0"}));
    EXPECT_TRUE(Ok(&Sb_WindowIsTopmost, {Win(kCalculator)}).AsBool());
    EXPECT_TRUE(Ok(&Sb_WindowSetTopmost, {Win(kCalculator), Bool(true)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"z w2 @0"})) << "no change of state, but raised";

    EXPECT_TRUE(Ok(&Sb_WindowToggleTopmost, {Win(kCalculator)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"state w2 s0 f0 300,200 400x300", "z w2 @1"})) << "behind Settings";

    // Sending to the bottom takes the topmost flag away, as the window could not otherwise go
    // behind normal ones. The state line therefore comes before the z-order line.
    EXPECT_TRUE(Ok(&Sb_WindowSendToBottom, {Win(kSettings)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"state w3 s0 f0 500,300 800x600", "z w3 @2"}));
    EXPECT_FALSE(Spec(kSettings).topmost);
    EXPECT_EQ(world_.ZOrder(), (std::vector<std::int32_t>{kCalculator, kNotepad, kSettings}));

    // Settings lost its flag above and no topmost window is left, so the front of the normal group
    // is now position 0.
    EXPECT_TRUE(Ok(&Sb_WindowBringToFront, {Win(kSettings)}).AsBool());
    EXPECT_EQ(NewEffects(), (Lines{"z w3 @0"}));
    EXPECT_EQ(world_.ForegroundId(), kNotepad) << "bringing to the front does not focus";
}

TEST_F(SandboxWindowBuiltins, TextsAndRelatives) {
    Spec(kNotepad).text = u"typed so far";
    EXPECT_EQ(Ok(&Sb_WindowGetControlText, {Win(kNotepad)}).AsText(), u"typed so far");
    EXPECT_EQ(Ok(&Sb_WindowGetClassName, {Win(kCalculator)}).AsText(), u"CalcFrame");
    EXPECT_EQ(Ok(&Sb_WindowGetExecutableName, {Win(kCalculator)}).AsText(), u"CALC.EXE");
    EXPECT_EQ(WindowIdOf(Ok(&Sb_WindowGetMovableAncestor, {Win(kCalculator)})), kCalculator);
    EXPECT_EQ(WindowIdOf(Ok(&Sb_WindowGetOwner, {Win(kCalculator)})), 0);
    EXPECT_FALSE(Ok(&Sb_WindowIsElevated, {Win(kCalculator)}).AsBool());

    // The title of 300 characters is cut to kMaxWorldText. The read and the logged effect must
    // agree on the cut text, and the single effect shows that the reads before it logged nothing.
    EXPECT_TRUE(Ok(&Sb_WindowSetTitle, {Win(kCalculator), TextValue(std::u16string(300, u't'))}).AsBool());
    EXPECT_EQ(Ok(&Sb_WindowGetTitle, {Win(kCalculator)}).AsText(), std::u16string(kMaxWorldText, u't'));
    ASSERT_EQ(world_.Effects().size(), 1u);
    EXPECT_EQ(world_.Effects()[0].kind, SandboxEffectKind::WindowTitle);
    EXPECT_EQ(world_.Effects()[0].text, std::u16string(kMaxWorldText, u't'));
}

// The refusals cover a missing argument, a wrong type and an argument too many. A refused move
// must leave no trace, not even of the arguments that were valid.
TEST_F(SandboxWindowBuiltins, TheGuardRefusesBeforeTheWorldIsTouchedAndAStoppedWorldFailsEverything) {
    EXPECT_EQ(Call(&Sb_WindowMoveTo, {Win(kNotepad), Integer(1)}).error.empty(), false);
    EXPECT_FALSE(Call(&Sb_WindowMoveTo, {Win(kNotepad), Integer(1), Bool(true)}).ok);
    EXPECT_FALSE(Call(&Sb_WindowGetActive, {Integer(1)}).ok);
    EXPECT_FALSE(Call(&Sb_WindowSnap, {Win(kNotepad)}).ok);
    ExecutionContext noWorld;
    const std::vector<Value> args{Win(kNotepad)};
    EXPECT_EQ(Sb_WindowClose(args, noWorld).error, ErrorText(base::StringId::NotAvailableInSandbox));
    EXPECT_TRUE(NewEffects().empty());
    EXPECT_EQ(Spec(kNotepad).x, 100);

    // Once the world is stopped, even plain reads fail, with the step limit error in place of an
    // empty answer, so a script cannot go on by taking false or 0 for a result.
    world_.Stop();
    for (const BuiltinHandler handler : {&Sb_WindowGetX, &Sb_WindowClose, &Sb_WindowIsVisible}) {
        const BuiltinResult result = Call(handler, {Win(kNotepad)});
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, ErrorText(base::StringId::RunStepLimitExceeded));
    }
    EXPECT_FALSE(Call(&Sb_WindowGetActive).ok);
}

// Runs the builtins through the script engine instead of calling the handlers. The move does not
// focus Calculator, so the active window that the last line closes is still Notepad, and the focus
// then goes to Settings in front.
TEST_F(SandboxWindowBuiltins, AScriptFindsMovesAndReadsASimulatedWindow) {
    const char* script =
        "w = WindowFindByTitle(\"calc\");\n"
        "WindowMoveTo(w, 10, 20);\n"
        "UtilityPrint(WindowGetTitle(w));\n"
        "WindowClose(WindowGetActive());\n";
    const SandboxRunResult result = RunSandboxDryRun(script, kScriptTextForm, world_, 0);
    ASSERT_EQ(result.status, DryRunStatus::Finished) << result.errorText;
    // The four effects are the move, the printed title, the close and the focus change. Finding a
    // window and reading its title or the active window log nothing.
    ASSERT_EQ(world_.Effects().size(), 4u);
    EXPECT_EQ(Brief(world_.Effects()[0]), "state w2 s0 f0 10,20 400x300");
    EXPECT_EQ(world_.Effects()[1].text, u"Calculator");
    EXPECT_EQ(Brief(world_.Effects()[2]), "state w1 s0 f2 100,50 640x480");
    EXPECT_EQ(Brief(world_.Effects()[3]), "focus w3");
    // The move is on the second line of the script and the close on the fourth, hence the
    // difference of 2. The focus change carries the line of the close that caused it.
    EXPECT_EQ(world_.Effects()[0].line + 2, world_.Effects()[2].line) << "stamped with the lines of the calls";
    EXPECT_EQ(world_.Effects()[2].line, world_.Effects()[3].line);
}

}  // namespace
}  // namespace vn::sandbox
