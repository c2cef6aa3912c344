// The Macro builtins: the replay's window checks on a fake desktop, the temporary macro, and playback
// through a real action runner (a time-out and a stopped caller end the replay and free the lease).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <memory>
#include <stop_token>
#include <string>

#include "Builtins/Macro/MacroPlayback.h"
#include "Builtins/Macro/MacroSession.h"
#include "Base/Text/MessageFormat.h"
#include "Builtins/String/BuiltinCallSupport.h"
#include "Builtins/Window/FakeDesktop.h"
#include "Input/Injection/PhysicalInputLeaseTable.h"
#include "Scripting/ScriptSettings.h"
#include "Settings/Settings.h"

namespace vn::scripting {
namespace {

using namespace testing;

// Held at namespace scope because the settings source is registered as a plain function, which
// can't carry a pointer of its own.
std::shared_ptr<const config::Settings> g_settings;
std::shared_ptr<const config::Settings> MacroSettings() { return g_settings; }

// One step per line of `calls`: "fn:arg".
std::string StepsText(const std::vector<std::pair<std::string, int>>& calls) {
    // Ids count up from 1 in call order, and each step gets exactly one integer argument.
    // {"UtilityWait", 1} becomes a step with args = [ 1 ], fn = 'UtilityWait' and id = 1.
    std::string text = "generator = 'macro_recorder'\n";
    int id = 1;
    for (const auto& [fn, arg] : calls)
        text += "\n[[steps]]\nargs = [ " + std::to_string(arg) + " ]\nfn = '" + fn + "'\nid = " + std::to_string(id++) +
                "\nop = 'call'\n";
    return text;
}

// Gives each test an empty temporary macro, its own settings and a fake desktop. The macro session
// and the settings source belong to the whole process, so both are reset before and after a test.
class MacroBuiltins : public ::testing::Test {
protected:
    MacroBuiltins() : windows_(desktop) {
        auto settings = std::make_shared<config::Settings>();
        // With no waiting time a check that doesn't match fails after one look instead of holding
        // up the test.
        settings->general.macro_replay_window_wait_ms = 0;
        settings->general.toast_notifications_enabled = false;
        g_settings = std::move(settings);
        SetScriptSettingsSource(&MacroSettings);
        ProcessMacroSession().temporary.Clear();
        // The checks compare only the file name, so this path is matched and reported as
        // notepad.exe.
        desktop.imagePaths[100] = u"C:\\Windows\\notepad.exe";
        desktop.imagePaths[200] = u"C:\\Tools\\Other.exe";
    }
    ~MacroBuiltins() override {
        ProcessMacroSession().temporary.Clear();
        // The source is removed before the settings are released, so MacroSettings is no longer
        // registered once it would return null.
        SetScriptSettingsSource(nullptr);
        g_settings.reset();
    }

    // Must stay declared before windows_: the override refers to the desktop, so the desktop has
    // to be built first and destroyed last.
    FakeDesktop desktop;

private:
    ScopedWindowSystemOverride windows_;
};

// Builds the expected message from the same localized string the builtin uses. The wanted program
// and class come first, then the ones found; a part that wasn't asked for or wasn't found is
// empty.
std::string MismatchText(std::u16string exe, std::u16string cls, std::u16string seenExe, std::u16string seenClass) {
    return base::Utf16ToUtf8(base::FormatMessageText(base::LoadLocalizedString(base::StringId::MacroExpectedWindowMismatch),
                                                     {exe, cls, seenExe, seenClass}));
}

TEST_F(MacroBuiltins, WindowChecksMatchProgramAndClassIgnoringCase) {
    FakeWindow editor;
    editor.rect = {0, 0, 500, 500};
    editor.className = u"Notepad";
    const WindowHandle top = desktop.Add(editor);
    FakeWindow edit;
    edit.parent = top;
    edit.style = kStyleChild;
    edit.className = u"Edit";
    const WindowHandle child = desktop.Add(edit);
    // The child has the focus, yet the checks must report the class Notepad and not Edit, because
    // they climb to the root window first.
    desktop.foreground = child;

    const struct {
        const char* name;
        BuiltinHandler handler;
        // Coordinates are cut to 32 bits: 0x1'0000'000A becomes 0x0A, which is 10 and lies inside
        // the editor. The point 900, 900 lies outside its 500 by 500 rectangle, so no window is
        // found there; that still matches when both wanted texts are empty.
        std::vector<Value> args;
        std::optional<bool> matched;  // nothing: the check fails the run
        std::string error;
    } kRows[] = {
        {"empty texts over no window", Bi_MacroExpectWindowAt, {I(900), I(900), T(u""), T(u"")}, true, ""},
        {"the point's root, capitals", Bi_MacroExpectWindowAt, {I(10), I(10), T(u"NOTEPAD.EXE"), T(u"notepad")}, true, ""},
        {"only the program asked", Bi_MacroExpectWindowAt, {I(10), I(10), T(u"notepad.exe"), T(u"")}, true, ""},
        {"the low 32 bits of the point", Bi_MacroExpectWindowAt, {I(0x1'0000'000A), I(10), T(u"notepad.exe"), T(u"")}, true, ""},
        {"another class, looked at once", Bi_MacroExpectWindowAt, {I(10), I(10), T(u"notepad.exe"), T(u"Edit")}, std::nullopt,
         MismatchText(u"notepad.exe", u"Edit", u"notepad.exe", u"Notepad")},
        {"no window at the point", Bi_MacroExpectWindowAt, {I(900), I(900), T(u"notepad.exe"), T(u"")}, std::nullopt,
         MismatchText(u"notepad.exe", u"", u"", u"")},
        {"the focused window's root", Bi_MacroExpectFocusedWindow, {T(u"Notepad.exe"), T(u"NOTEPAD")}, true, ""},
        {"another program focused", Bi_MacroExpectFocusedWindow, {T(u"Other.exe"), T(u"")}, std::nullopt,
         MismatchText(u"Other.exe", u"", u"notepad.exe", u"Notepad")},
        {"wrong argument type", Bi_MacroExpectFocusedWindow, {I(1), T(u"")}, std::nullopt, ""},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const CallOutcome outcome = CallBuiltin(row.handler, row.args);
        if (row.matched) {
            ASSERT_TRUE(outcome.value) << outcome.error;
            EXPECT_EQ(*outcome.value, B(*row.matched));
        } else {
            EXPECT_FALSE(outcome.value);
            // An empty error in a row means that only the failure is checked, not its wording.
            if (!row.error.empty()) {
                EXPECT_EQ(outcome.error, row.error);
            }
        }
    }
}

TEST_F(MacroBuiltins, AStoppedRunEndsAWindowCheckWithFalse) {
    auto settings = std::make_shared<config::Settings>();
    settings->general.macro_replay_window_wait_ms = 100'000;  // counts as 60 s
    g_settings = settings;
    std::stop_source stop;
    // Stopped before the call, so the long waiting time set above is never spent.
    stop.request_stop();
    ExecutionContext context;
    context.stopToken = stop.get_token();
    const CallOutcome outcome = CallBuiltin(Bi_MacroExpectFocusedWindow, {T(u"absent.exe"), T(u"")}, context);
    // A stopped check returns the value false, whereas a mismatch returns no value and ends the
    // run with an error.
    ASSERT_TRUE(outcome.value) << outcome.error;
    EXPECT_EQ(*outcome.value, B(false));
}

TEST_F(MacroBuiltins, TheTemporaryMacroIsReadClearedAndNotPlayedWhenAbsent) {
    EXPECT_EQ(*CallBuiltin(Bi_MacroGetTemporaryScript, {}).value, T(u""));
    EXPECT_EQ(*CallBuiltin(Bi_MacroClearTemporary, {}).value, B(false));
    // The macro is stored as UTF-8 and handed to scripts as UTF-16: the bytes C3 A9 come back as
    // the single character U+00E9.
    ProcessMacroSession().temporary.Replace("generator = 'macro_recorder'\n# \xC3\xA9\n");
    EXPECT_EQ(*CallBuiltin(Bi_MacroGetTemporaryScript, {}).value, T(u"generator = 'macro_recorder'\n# \u00E9\n"));
    // Clearing reports whether there was something to clear, so the second call in a row gives
    // false.
    EXPECT_EQ(*CallBuiltin(Bi_MacroClearTemporary, {}).value, B(true));
    EXPECT_EQ(*CallBuiltin(Bi_MacroClearTemporary, {}).value, B(false));
    EXPECT_EQ(*CallBuiltin(Bi_MacroPlayTemporary, {I(1000)}).value, B(false));
    // Without a main window (no shell registered) no recording is asked for.
    EXPECT_EQ(*CallBuiltin(Bi_MacroRecordTemporary, {}).value, B(false));
    // The macro is already gone here, and a timeout of 1000 gave a plain false above. That 0 and
    // -5 give an error shows that the timeout is checked before the macro is looked for.
    for (const std::int64_t timeout : {0, -5}) {
        const CallOutcome outcome = CallBuiltin(Bi_MacroPlayTemporary, {I(timeout)});
        EXPECT_FALSE(outcome.value);
        EXPECT_EQ(outcome.error, ErrorText(base::StringId::MacroPlayTimeoutNotPositive));
    }
}

TEST_F(MacroBuiltins, PlaybackGivesTheRunsResultAndEndsOverrunningOrAbandonedReplays) {
    // The runner is local while its registration is global, so it is unregistered at the end of
    // the test, before it is destroyed.
    ActionRunner runner;
    SetMacroPlaybackRunner(&runner);
    const struct {
        const char* name;
        // The failing step hands one integer to a check that takes two texts, so it fails whatever
        // window has the focus. The waits of 600'000 ms are far longer than the test may take:
        // those rows finish early only if the replay is really cut short.
        std::string steps;
        std::int64_t timeoutMs;
        int stopCallerAfterMs;  // -1 never, 0 before the call
        bool result;
    } kRows[] = {
        {"played to the end", StepsText({{"UtilityWait", 1}}), 60'000, -1, true},
        {"a failing step", StepsText({{"MacroExpectFocusedWindow", 1}}), 60'000, -1, false},
        {"runs out of time", StepsText({{"UtilityWait", 600'000}}), 100, -1, false},
        {"the caller is stopped", StepsText({{"UtilityWait", 600'000}}), 100'000'000, 0, false},
        {"the caller is stopped while it plays", StepsText({{"UtilityWait", 600'000}}), 100'000'000, 150, false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        ProcessMacroSession().temporary.Replace(row.steps);
        // Declared before the thread that refers to it. The jthread is destroyed first and joins,
        // so the stop source outlives its use.
        std::stop_source stop;
        if (row.stopCallerAfterMs == 0) stop.request_stop();
        std::jthread stopper;
        if (row.stopCallerAfterMs > 0) {
            // The delay is copied into the thread, while the stop source is shared by reference so
            // that the request reaches the token given to the call.
            stopper = std::jthread([&stop, after = row.stopCallerAfterMs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(after));
                stop.request_stop();
            });
        }
        ExecutionContext context;
        context.stopToken = stop.get_token();
        const CallOutcome outcome = CallBuiltin(Bi_MacroPlayTemporary, {I(row.timeoutMs)}, context);
        // A failed, timed-out or stopped replay is still a successful call: the outcome is the
        // value false, not an error.
        ASSERT_TRUE(outcome.value) << outcome.error;
        EXPECT_EQ(*outcome.value, B(row.result));
        // The played run is over and the user's input is free again.
        EXPECT_EQ(input::PhysicalInputLeases().LeaseCount(), 0u);
        // Read straight after the call, without waiting. The builtin must therefore return only
        // when the replay has ended, also when it was the caller that was stopped.
        EXPECT_EQ(runner.RunningCount(), 0);
        // The temporary macro stays for the next playback.
        EXPECT_TRUE(ProcessMacroSession().temporary.Copy());
    }
    SetMacroPlaybackRunner(nullptr);
}

}  // namespace
}  // namespace vn::scripting
