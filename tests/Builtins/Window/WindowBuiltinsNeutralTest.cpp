// Every Window builtin with the null window on the platform's own desktop: the neutral result with
// success, and the few failures the builtins name (bad snap position, bad pattern). Runs natively and
// under Wine, where the null window goes to the real system calls.
#include <gtest/gtest.h>

#include "Builtins/String/BuiltinCallSupport.h"

namespace vn::scripting::testing {
namespace {

// Serves both as the argument of nearly every row and as the expected result of the builtins that
// give a window. A null argument of window type passes the argument check, so the builtin itself
// runs and has to deal with it.
const Value kNull = Value::Window(WindowHandle::Null);
// A false is a successful result, unlike std::nullopt in the rows, which means that the builtin
// failed with an error. The window actions report "nothing done" this way, so a script goes on
// after calling one with the null window.
const Value kFalse = Value::Bool(false);
// Stands for sizes, coordinates, the DPI and the process id, and also for the count that
// GetAllChildren gives when there is nothing to list.
const Value kZero = Value::Integer(0);
const Value kEmpty = Value::Text(u"");

using Row = BuiltinRow<base::StringId::SnapPositionInvalid>;

// Each row holds a label, the handler, its arguments and the expected value, and a failure row may
// add an error id. Three results are not the usual zero, false or null: GetAlpha gives 255, the
// opaque value, WaitClose gives true because there is no window left to wait for, and
// TitleContains gives true for an empty search text, which any title contains. A new window
// builtin needs its own row here, as nothing lists the handlers by itself.
TEST(WindowBuiltinsNeutral, NullWindowGivesTheNeutralResult) {
    // The template argument is the error expected of a failing row that names none. That covers
    // Snap with 12 and -1, the values just outside the positions 0 to 11. The three bad pattern
    // rows carry their own id, since each of those builtins reports a different text. Snap with 0
    // passes the position check and so ends in the neutral false, which shows that a bad position
    // is an error even when the window is null.
    RunBuiltinRows<base::StringId::SnapPositionInvalid>({
        {"MoveTo", Bi_WindowMoveTo, {kNull, I(1), I(2)}, kFalse},
        {"ResizeTo", Bi_WindowResizeTo, {kNull, I(1), I(2)}, kFalse},
        {"SetBounds", Bi_WindowSetBounds, {kNull, I(1), I(2), I(3), I(4)}, kFalse},
        {"CenterToScreen", Bi_WindowCenterToScreen, {kNull}, kFalse},
        {"FitToScreen", Bi_WindowFitToScreen, {kNull}, kFalse},
        {"ClipToScreen", Bi_WindowClipToScreen, {kNull}, kFalse},
        {"EnsureVisible", Bi_WindowEnsureVisible, {kNull}, kFalse},
        {"Snap", Bi_WindowSnap, {kNull, I(0)}, kFalse},
        {"Snap 12", Bi_WindowSnap, {kNull, I(12)}, std::nullopt},
        {"Snap -1", Bi_WindowSnap, {kNull, I(-1)}, std::nullopt},
        {"Minimize", Bi_WindowMinimize, {kNull}, kFalse},
        {"Maximize", Bi_WindowMaximize, {kNull}, kFalse},
        {"Restore", Bi_WindowRestore, {kNull}, kFalse},
        {"Close", Bi_WindowClose, {kNull}, kFalse},
        {"SetActive", Bi_WindowSetActive, {kNull}, kFalse},
        {"Hide", Bi_WindowHide, {kNull}, kFalse},
        {"Show", Bi_WindowShow, {kNull}, kFalse},
        {"SetEnabled", Bi_WindowSetEnabled, {kNull, B(true)}, kFalse},
        {"SetTitle", Bi_WindowSetTitle, {kNull, T(u"x")}, kFalse},
        {"SetAlpha", Bi_WindowSetAlpha, {kNull, I(10)}, kFalse},
        {"BringToFront", Bi_WindowBringToFront, {kNull}, kFalse},
        {"SendToBottom", Bi_WindowSendToBottom, {kNull}, kFalse},
        {"SetTopmost", Bi_WindowSetTopmost, {kNull, B(true)}, kFalse},
        {"ToggleTopmost", Bi_WindowToggleTopmost, {kNull}, kFalse},
        {"SendToNextMonitor", Bi_WindowSendToNextMonitor, {kNull, B(false)}, kFalse},
        {"SendToPreviousMonitor", Bi_WindowSendToPreviousMonitor, {kNull, B(false)}, kFalse},
        {"SendToMonitorIndex", Bi_WindowSendToMonitorIndex, {kNull, I(0), B(false)}, kFalse},
        {"SendToMonitorName", Bi_WindowSendToMonitorName, {kNull, T(u"Display1"), B(false)}, kFalse},
        {"SendToMonitorFromPoint", Bi_WindowSendToMonitorFromPoint, {kNull, I(0), I(0), B(false)}, kFalse},
        {"GetTitle", Bi_WindowGetTitle, {kNull}, kEmpty},
        {"GetClassName", Bi_WindowGetClassName, {kNull}, kEmpty},
        {"GetControlText", Bi_WindowGetControlText, {kNull}, kEmpty},
        {"GetExecutableFullPath", Bi_WindowGetExecutableFullPath, {kNull}, kEmpty},
        {"GetExecutableName", Bi_WindowGetExecutableName, {kNull}, kEmpty},
        {"GetExecutableFolder", Bi_WindowGetExecutableFolder, {kNull}, kEmpty},
        {"GetProcessId", Bi_WindowGetProcessId, {kNull}, kZero},
        {"IsElevated", Bi_WindowIsElevated, {kNull}, kFalse},
        {"GetParent", Bi_WindowGetParent, {kNull}, kNull},
        {"GetRoot", Bi_WindowGetRoot, {kNull}, kNull},
        {"GetOwner", Bi_WindowGetOwner, {kNull}, kNull},
        {"GetMovableAncestor", Bi_WindowGetMovableAncestor, {kNull}, kNull},
        {"GetX", Bi_WindowGetX, {kNull}, kZero},
        {"GetY", Bi_WindowGetY, {kNull}, kZero},
        {"GetWidth", Bi_WindowGetWidth, {kNull}, kZero},
        {"GetHeight", Bi_WindowGetHeight, {kNull}, kZero},
        {"GetClientWidth", Bi_WindowGetClientWidth, {kNull}, kZero},
        {"GetClientHeight", Bi_WindowGetClientHeight, {kNull}, kZero},
        {"GetDpi", Bi_WindowGetDpi, {kNull}, kZero},
        {"IsVisible", Bi_WindowIsVisible, {kNull}, kFalse},
        {"IsEnabled", Bi_WindowIsEnabled, {kNull}, kFalse},
        {"IsCloaked", Bi_WindowIsCloaked, {kNull}, kFalse},
        {"IsMinimized", Bi_WindowIsMinimized, {kNull}, kFalse},
        {"IsMaximized", Bi_WindowIsMaximized, {kNull}, kFalse},
        {"IsTopmost", Bi_WindowIsTopmost, {kNull}, kFalse},
        {"IsFullScreen", Bi_WindowIsFullScreen, {kNull}, kFalse},
        {"GetAlpha", Bi_WindowGetAlpha, {kNull}, I(255)},
        {"MapClientPointToScreenX", Bi_WindowMapClientPointToScreenX, {kNull, I(1), I(2)}, kZero},
        {"MapClientPointToScreenY", Bi_WindowMapClientPointToScreenY, {kNull, I(1), I(2)}, kZero},
        {"MapScreenPointToClientX", Bi_WindowMapScreenPointToClientX, {kNull, I(1), I(2)}, kZero},
        {"MapScreenPointToClientY", Bi_WindowMapScreenPointToClientY, {kNull, I(1), I(2)}, kZero},
        {"TitleContains empty", Bi_WindowTitleContains, {kNull, T(u"")}, B(true)},
        {"TitleContains text", Bi_WindowTitleContains, {kNull, T(u"a")}, kFalse},
        {"GetAllChildren", Bi_WindowGetAllChildren, {kNull, B(false)}, kZero},
        {"GetEnumeratedAt", Bi_WindowGetEnumeratedAt, {I(0)}, kNull},
        {"FromProcessId 0", Bi_WindowFromProcessId, {I(0)}, kNull},
        {"WaitClose", Bi_WindowWaitClose, {kNull, I(0)}, B(true)},
        {"WaitFor bad", Bi_WindowWaitFor, {T(u"("), I(0)}, std::nullopt, base::StringId::WindowWaitRegexInvalid},
        {"TitleRegex bad", Bi_WindowFindAllByTitleRegex, {T(u"[")}, std::nullopt, base::StringId::WindowTitleRegexInvalid},
        {"ExecutableRegex bad", Bi_WindowFindAllByExecutableRegex, {T(u"(")}, std::nullopt,
         base::StringId::WindowExecutableRegexInvalid},
        {"GetPropertyText", Bi_WindowGetPropertyText, {kNull, T(u"n")}, kEmpty},
    });
}

// Wrong types and wrong counts are errors, not neutral results. The check comes before the
// builtin's own handling of the window, so a script mistake is not hidden behind a false or an
// empty text.
TEST(WindowBuiltinsNeutral, ArgumentsAreCheckedFirst) {
    // The integer 0 is not taken for the null window. The same call with a null window value
    // succeeds with false in the table above.
    const CallOutcome integerForWindow = CallBuiltin(Bi_WindowMoveTo, {I(0), I(1), I(2)});
    EXPECT_FALSE(integerForWindow.value);
    // Arguments are numbered from 1 in the message, so the first one is "argument 1". The text is
    // compared literally, and a change of wording has to be made here too.
    EXPECT_EQ(integerForWindow.error, "argument 1 has the wrong type");
    const CallOutcome count = CallBuiltin(Bi_WindowGetTitle, {});
    EXPECT_EQ(count.error, "argument count: expected 1, got 0");
}

}  // namespace
}  // namespace vn::scripting::testing
