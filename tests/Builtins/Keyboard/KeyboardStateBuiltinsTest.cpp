/*
 * Exercises the keyboard state, layout and modifier-wait builtins against a recording platform
 * instead of the real keyboard. A test fills the platform's fields with held keys, toggles,
 * windows or layouts, calls a builtin through CallBuiltin, and then checks the returned value, the
 * error text, the platform's log or its clock. The platform has to be installed with
 * ScopedInputPlatformOverride before a builtin is called; the last test passes it as an argument
 * instead. Time is simulated: waiting moves platform.tick forward, so a one-minute wait costs no
 * real minute.
 */
#include <gtest/gtest.h>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Builtins/Keyboard/ModifierWait.h"
#include "../SynthesisedInput/RecordingInputPlatform.h"
#include "../String/BuiltinCallSupport.h"

namespace vn::scripting {
namespace {

using namespace testing;

// Keeps the lines sent to the system stream and drops those of other streams, so a test can count
// exactly the messages meant for the user.
class SystemLines final : public base::IDiagnosticPrinter {
public:
    void Print(int stream, std::u16string_view line) override {
        if (stream == base::kSystemStream) lines.emplace_back(line);
    }
    std::vector<std::u16string> lines;
};

constexpr WindowHandle kWindow = static_cast<WindowHandle>(0x1234);

TEST(KeyboardStateBuiltinsTest, KeyStates) {
    RecordingInputPlatform platform;
    ScopedInputPlatformOverride use(platform);
    // The two sets overlap on purpose: 20 is only toggled, 65 is only down, 144 is both, and 66 is
    // in neither. That gives the rows below all four combinations.
    platform.toggled = {20, 144};
    platform.keysDown = {144, 65};
    const struct {
        const char* name;
        BuiltinHandler handler;
        std::int64_t key;
        // The key state is a signed 16-bit number: down sets the top bit, -32768, and toggled sets
        // the lowest bit, 1. Key 144 has both, so -32768 + 1 = -32767. The async handler reports
        // no toggle, which is why key 20 gives 1 from one handler and 0 from the other.
        Value expected;
    } kRows[] = {
        {"caps toggled only", Bi_KeyboardGetKeyState, 20, Value::Integer(1)},
        {"num down and toggled", Bi_KeyboardGetKeyState, 144, Value::Integer(-32767)},
        {"a down", Bi_KeyboardGetKeyState, 65, Value::Integer(-32768)},
        {"b up", Bi_KeyboardGetKeyState, 66, Value::Integer(0)},
        {"async a", Bi_KeyboardGetKeyStateAsync, 65, Value::Integer(-32768)},
        {"async caps", Bi_KeyboardGetKeyStateAsync, 20, Value::Integer(0)},
        {"is down a", Bi_KeyboardIsKeyDown, 65, Value::Bool(true)},
        {"is down caps", Bi_KeyboardIsKeyDown, 20, Value::Bool(false)},
        {"toggled caps", Bi_KeyboardIsKeyToggled, 20, Value::Bool(true)},
        {"toggled a", Bi_KeyboardIsKeyToggled, 65, Value::Bool(false)},
        {"key 255", Bi_KeyboardIsKeyToggled, 255, Value::Bool(false)},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const CallOutcome outcome = CallBuiltin(row.handler, {I(row.key)});
        // Stops here when the call failed, because the next line dereferences the value.
        ASSERT_TRUE(outcome.value) << outcome.error;
        EXPECT_EQ(*outcome.value, row.expected);
    }
    // Key codes run from 0 to 255. 256 and -1 lie just outside and give the range error, while a
    // text argument fails without a particular message being pinned.
    for (const BuiltinHandler handler : {Bi_KeyboardGetKeyState, Bi_KeyboardGetKeyStateAsync, Bi_KeyboardIsKeyDown,
                                         Bi_KeyboardIsKeyToggled}) {
        EXPECT_EQ(CallBuiltin(handler, {I(256)}).error, ErrorText(base::StringId::VirtualKeyOutOfRange));
        EXPECT_EQ(CallBuiltin(handler, {I(-1)}).error, ErrorText(base::StringId::VirtualKeyOutOfRange));
        EXPECT_FALSE(CallBuiltin(handler, {T(u"a")}).value);
    }
}

TEST(KeyboardStateBuiltinsTest, LayoutOfAWindow) {
    RecordingInputPlatform platform;
    ScopedInputPlatformOverride use(platform);
    platform.windows = {kWindow};
    // The high half differs from the low half so that a mix-up shows: only the low 16 bits,
    // 0x0407, are the language, and they give de-DE.
    platform.windowLayout = 0xF0070407;
    EXPECT_EQ(*CallBuiltin(Bi_KeyboardGetLayout, {Value::Window(kWindow)}).value, I(0x0407));
    EXPECT_EQ(*CallBuiltin(Bi_KeyboardGetLayoutName, {Value::Window(kWindow)}).value, T(u"de-DE"));
    // A null window, or a handle that is not in platform.windows, is not an error: the id comes
    // back as 0 and the name as an empty text.
    EXPECT_EQ(*CallBuiltin(Bi_KeyboardGetLayout, {Value::Window(WindowHandle::Null)}).value, I(0));
    EXPECT_EQ(*CallBuiltin(Bi_KeyboardGetLayoutName, {Value::Window(static_cast<WindowHandle>(9))}).value, T(u""));
}

TEST(KeyboardStateBuiltinsTest, SetLayoutFindsTheLanguage) {
    const struct {
        const char* name;
        // The order matters. For 0x0407 the list 0x08070807, 0x04070407 must give the second
        // entry, although the first shares its primary language: the low ten bits of both 0x0807
        // and 0x0407 are 7.
        std::vector<std::uintptr_t> installed;
        Value layout;
        // The window appears in decimal in the log: kWindow is 0x1234, which is 4660.
        std::string posted;  // empty: nothing posted
        std::string systemLine;
    } kRows[] = {
        {"exact", {0x04090409, 0x04070407}, T(u"de-DE"), "layout request 4660 0x04070407", ""},
        {"primary language", {0x04090409, 0x08070807}, I(7), "layout request 4660 0x08070807", ""},
        {"exact before primary", {0x08070807, 0x04070407}, I(0x0407), "layout request 4660 0x04070407", ""},
        {"missing id", {0x04090409}, I(7), "",
         "KeyboardSetLayout: no keyboard layout for 0x0007 is added in Windows. Add the language in Windows Settings, "
         "under Time & language."},
        {"missing name", {0x04090409}, T(u" de-DE "), "",
         "KeyboardSetLayout: no keyboard layout for  de-DE  is added in Windows. Add the language in Windows "
         "Settings, under Time & language."},
        {"id 0", {0x04090409}, I(0), "",
         "KeyboardSetLayout: no keyboard layout for 0x0000 is added in Windows. Add the language in Windows "
         "Settings, under Time & language."},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        RecordingInputPlatform platform;
        ScopedInputPlatformOverride use(platform);
        platform.windows = {kWindow};
        platform.layouts = row.installed;
        // Declared before the scoped printer, so it is still alive when the printer is taken down
        // at the end of the row.
        SystemLines captured;
        base::ScopedDiagnosticPrinter printer(captured);
        const std::vector<std::u16string>& lines = captured.lines;
        const CallOutcome outcome = CallBuiltin(Bi_KeyboardSetLayout, {Value::Window(kWindow), row.layout});
        ASSERT_TRUE(outcome.value) << outcome.error;
        // The builtin returns true exactly in the rows that expect a posted request. A layout that
        // isn't installed gives false and a system line, not an error.
        EXPECT_EQ(*outcome.value, B(!row.posted.empty()));
        if (!row.posted.empty()) {
            EXPECT_EQ(platform.log, std::vector<std::string>{row.posted});
        }
        if (row.systemLine.empty()) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            // A missing id is printed as four hex digits, a missing name exactly as it was given.
            // That is why the text for " de-DE " has doubled spaces around the name.
            EXPECT_EQ(base::Utf16ToUtf8(lines[0]), row.systemLine);
        }
    }
}

TEST(KeyboardStateBuiltinsTest, SetLayoutChecksItsArguments) {
    RecordingInputPlatform platform;
    ScopedInputPlatformOverride use(platform);
    // platform.windows stays empty in this test, so kWindow counts as closed here too. The layout
    // error still wins, since a Bool or a Real is no layout at all.
    EXPECT_EQ(CallBuiltin(Bi_KeyboardSetLayout, {Value::Window(kWindow), B(true)}).error,
              ErrorText(base::StringId::KeyboardLayoutInvalid));
    // The layout is checked before the window.
    EXPECT_EQ(CallBuiltin(Bi_KeyboardSetLayout, {Value::Window(WindowHandle::Null), R(1.0)}).error,
              ErrorText(base::StringId::KeyboardLayoutInvalid));
    // With a valid layout the closed window is what remains: the result is false, and nothing
    // reaches the log.
    EXPECT_EQ(*CallBuiltin(Bi_KeyboardSetLayout, {Value::Window(kWindow), I(0x0407)}).value, B(false));  // closed
    EXPECT_TRUE(platform.log.empty());
}

TEST(KeyboardStateBuiltinsTest, WaitForModifiers) {
    const struct {
        const char* name;
        std::int64_t timeout;
        // 0 means that no modifier is held from the start. A positive number n releases the key
        // during the nth sleep.
        int releaseAfterSleeps;  // -1: never
        bool expected;
        // Simulated milliseconds. A sleep lasts 10, so a release in the third one gives 30.
        // Timeouts are clamped to 0 to 60000: -5 waits 0 and 100000 waits 60000.
        std::uint64_t waited;
    } kRows[] = {
        {"nothing held", 100, 0, true, 0},
        {"released in time", 100, 3, true, 30},
        {"times out", 100, -1, false, 100},
        {"zero checks once", 0, -1, false, 0},
        {"capped at a minute", 100000, -1, false, 60000},
        {"negative is zero", -5, -1, false, 0},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        RecordingInputPlatform platform;
        ScopedInputPlatformOverride use(platform);
        // 92 is the right Windows key, which counts as a modifier.
        if (row.releaseAfterSleeps != 0) platform.keysDown = {92};
        int sleeps = 0;
        platform.onSleep = [&] {
            // The counter is raised before the comparison, so its first value is 1 and a row with
            // -1 never matches.
            if (++sleeps == row.releaseAfterSleeps) platform.keysDown.clear();
        };
        const std::uint64_t start = platform.tick;
        EXPECT_EQ(*CallBuiltin(Bi_KeyboardWaitForModifiersReleased, {I(row.timeout)}).value, B(row.expected));
        EXPECT_EQ(platform.tick - start, row.waited);
    }
}

TEST(KeyboardStateBuiltinsTest, WaitForModifiersEndsOnAStop) {
    RecordingInputPlatform platform;
    platform.keysDown = {17};
    std::stop_source stop;
    platform.onSleep = [&] { stop.request_stop(); };
    // The first argument is a deadline on the platform's clock, not a duration. The stop arrives
    // during the first sleep, and the single log entry shows that no second sleep follows although
    // nearly 60 s remain and the key is still down.
    EXPECT_FALSE(WaitForModifiersReleased(platform.tick + 60000, stop.get_token(), platform));
    EXPECT_EQ(platform.log, std::vector<std::string>{"sleep 10"});
}

}  // namespace
}  // namespace vn::scripting
