// The Mouse and Keyboard builtins for real: a window of this process with an Edit control and a pad
// gets exactly what each builtin sends, and low-level hooks see the program's tag on every record.
// The desktop's keyboard and mouse are shared by every test process, so each case holds the lock.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Builtins/String/BuiltinCallSupport.h"
#include "Harness/ProgramHarness.h"
#include "Input/Injection/HookThreadSettings.h"
#include "Input/Injection/InjectedInputTags.h"
#include "Support/Eventually.h"
#include "Support/Win32/InputTargetWindow.h"

namespace vn::scripting {
namespace {

using namespace std::chrono_literals;
using scripting::testing::B;
using scripting::testing::CallBuiltin;
using scripting::testing::I;
using scripting::testing::T;
using vn::testing::InputTargetWindow;
using vn::testing::PadMessage;

Value WindowValue(HWND window) { return Value::Window(static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window))); }

bool Call(BuiltinHandler handler, std::vector<Value> args) {
    const auto outcome = CallBuiltin(handler, std::move(args));
    EXPECT_TRUE(outcome.value) << outcome.error;
    return outcome.value && outcome.value->AsBool();
}

class TypingDelay {
public:
    explicit TypingDelay(int ms) : saved_(input::CurrentHookThreadSettings()) {
        input::HookThreadSettings settings = saved_;
        settings.interCharacterDelayMs = ms;
        input::PublishHookThreadSettings(settings);
    }
    ~TypingDelay() { input::PublishHookThreadSettings(saved_); }

private:
    input::HookThreadSettings saved_;
};

void ExpectEverythingTaggedAndReleased(const InputTargetWindow& target) {
    for (const auto& event : target.HookedEvents()) {
        EXPECT_TRUE(event.injected);
        EXPECT_EQ(event.extraInfo, input::kOwnInputTag) << "message " << event.message << " code " << event.code;
    }
    for (const int key : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_LSHIFT, VK_RSHIFT, VK_LBUTTON, VK_RBUTTON,
                          VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2})
        EXPECT_EQ(::GetAsyncKeyState(key) & 0x8000, 0) << "key " << key << " left down";
}

TEST(InputBuiltinsWin32, TypesTextSequencesAndCombinationsIntoAnEdit) {
    vn::testing::DesktopLock desktop;
    InputTargetWindow target;
    ASSERT_TRUE(target.Ok());
    TypingDelay delay(0);
    vn::testing::BringToFront(target.Top());
    const POINT edit = InputTargetWindow::ScreenPoint(target.Edit(), 20, 10);
    // Nothing is typed before the focus is in the edit: under load Wine can take a while to hand the
    // foreground over, and a click that arrived before it did is clicked again.
    const auto editHasFocus = [&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return ::GetGUIThreadInfo(0, &info) && info.hwndFocus == target.Edit();
    };
    EXPECT_TRUE(Call(Bi_MouseClick, {I(edit.x), I(edit.y), I(0)}));
    target.Settle();
    for (int attempt = 0; attempt < 3 && !vn::testing::Eventually(editHasFocus, 2s, 20ms); ++attempt) {
        vn::testing::BringToFront(target.Top());
        EXPECT_TRUE(Call(Bi_MouseClick, {I(edit.x), I(edit.y), I(0)}));
        target.Settle();
    }
    ASSERT_TRUE(editHasFocus());
    target.ClearRecords();

    EXPECT_TRUE(Call(Bi_KeyboardTypeText, {T(u"Caf\u00e9 \u6771\u4eac \U0001F600\nend")}));
    EXPECT_TRUE(Call(Bi_KeyboardSendKeys, {T(u"+(ab)cd{LEFT 2}X{END}~")}));
    target.Settle();
    EXPECT_EQ(target.EditText(), L"Caf\u00e9 \u6771\u4eac \U0001F600\r\nendABXcd\r\n");
    EXPECT_TRUE(Call(Bi_KeyboardPressKeyCombo, {T(u"^{HOME}")}));  // to the start of the text
    EXPECT_TRUE(Call(Bi_KeyboardTypeText, {T(u"!")}));
    target.Settle();
    EXPECT_EQ(target.EditText(), L"!Caf\u00e9 \u6771\u4eac \U0001F600\r\nendABXcd\r\n");
    ExpectEverythingTaggedAndReleased(target);

    // 2,000 characters at delay 0 arrive in order.
    target.ClearEdit();
    std::u16string many;
    for (int i = 0; i < 2000; ++i) many.push_back(static_cast<char16_t>(u'a' + i % 26));
    EXPECT_TRUE(Call(Bi_KeyboardTypeText, {T(many)}));
    EXPECT_TRUE(vn::testing::Eventually([&] { return target.EditText().size() >= 2000; }, 10s, 20ms));
    EXPECT_EQ(target.EditText(), std::wstring(many.begin(), many.end()));
}

TEST(InputBuiltinsWin32, ClicksDoubleClicksButtonsAndADragReachThePad) {
    vn::testing::DesktopLock desktop;
    InputTargetWindow target;
    ASSERT_TRUE(target.Ok());
    vn::testing::BringToFront(target.Top());
    const POINT a = InputTargetWindow::ScreenPoint(target.Pad(), 50, 60);
    const POINT b = InputTargetWindow::ScreenPoint(target.Pad(), 200, 100);
    // A click sent before the display has placed the new window lands on whatever was there before.
    ASSERT_TRUE(vn::testing::Eventually([&] { return ::WindowFromPoint(a) == target.Pad() && ::WindowFromPoint(b) == target.Pad(); },
                                        5s, 20ms));
    target.Settle();
    target.ClearRecords();
    EXPECT_TRUE(Call(Bi_MouseClick, {I(a.x), I(a.y), I(0)}));
    target.Settle();
    ::Sleep(::GetDoubleClickTime() + 50);  // the next click must not pair with this one
    EXPECT_TRUE(Call(Bi_MouseDoubleClick, {I(b.x), I(b.y), I(0)}));
    target.Settle();
    ::Sleep(::GetDoubleClickTime() + 50);
    EXPECT_TRUE(Call(Bi_MouseClick, {I(a.x), I(a.y), I(1)}));
    EXPECT_TRUE(Call(Bi_MouseClick, {I(a.x), I(a.y), I(3)}));
    // Under Wine a click right after SetCursorPos to a new point can see its release reported at the
    // previous point while the display catches up with the earlier click; let it settle first.
    target.Settle();
    EXPECT_TRUE(Call(Bi_MouseClickAtClientPoint, {WindowValue(target.Pad()), I(30), I(40), I(4)}));
    target.Settle();
    // A drag: down at a, move to b, up at b.
    EXPECT_TRUE(Call(Bi_MouseMoveTo, {I(a.x), I(a.y)}));
    EXPECT_TRUE(Call(Bi_MouseButtonDown, {I(0)}));
    EXPECT_TRUE(Call(Bi_MouseMoveTo, {I(b.x), I(b.y)}));
    EXPECT_TRUE(Call(Bi_MouseButtonUp, {I(0)}));
    target.Settle();
    const std::vector<PadMessage> expected{
        {WM_LBUTTONDOWN, 50, 60, MK_LBUTTON},    {WM_LBUTTONUP, 50, 60, 0},
        {WM_LBUTTONDOWN, 200, 100, MK_LBUTTON},  {WM_LBUTTONUP, 200, 100, 0},
        {WM_LBUTTONDBLCLK, 200, 100, MK_LBUTTON}, {WM_LBUTTONUP, 200, 100, 0},
        {WM_RBUTTONDOWN, 50, 60, MK_RBUTTON},    {WM_RBUTTONUP, 50, 60, 0},
        {WM_XBUTTONDOWN, 50, 60, MAKEWPARAM(MK_XBUTTON1, XBUTTON1)}, {WM_XBUTTONUP, 50, 60, MAKEWPARAM(0, XBUTTON1)},
        {WM_XBUTTONDOWN, 30, 40, MAKEWPARAM(MK_XBUTTON2, XBUTTON2)}, {WM_XBUTTONUP, 30, 40, MAKEWPARAM(0, XBUTTON2)},
        {WM_LBUTTONDOWN, 50, 60, MK_LBUTTON},    {WM_MOUSEMOVE, 200, 100, MK_LBUTTON},
        {WM_LBUTTONUP, 200, 100, 0},
    };
    EXPECT_EQ(target.PadMessages(), expected);
    // Wheels: the hooks see the amounts.
    target.ClearRecords();
    EXPECT_TRUE(Call(Bi_MouseScrollVertical, {I(-240)}));
    EXPECT_TRUE(Call(Bi_MouseScrollHorizontal, {I(120)}));
    target.Settle();
    std::vector<std::pair<WPARAM, short>> wheels;
    for (const auto& event : target.HookedEvents())
        if (event.message == WM_MOUSEWHEEL || event.message == WM_MOUSEHWHEEL)
            wheels.emplace_back(event.message, static_cast<short>(HIWORD(event.code)));
    EXPECT_EQ(wheels, (std::vector<std::pair<WPARAM, short>>{{WM_MOUSEWHEEL, -240}, {WM_MOUSEHWHEEL, 120}}));
    ExpectEverythingTaggedAndReleased(target);
    // The cursor builtins answer what the system says. (Where the moves landed is in the pad's messages
    // above: under Wine a process holding a low-level mouse hook, as this one does, may not see its own
    // moves in GetCursorPos.)
    POINT cursor{};
    ASSERT_TRUE(::GetCursorPos(&cursor));
    EXPECT_EQ(*CallBuiltin(Bi_MouseGetCursorX, {}).value, I(cursor.x));
    EXPECT_EQ(*CallBuiltin(Bi_MouseGetCursorY, {}).value, I(cursor.y));
    // The cursor rests over the pad, whose class cursor is the cross.
    EXPECT_TRUE(vn::testing::Eventually([&] { return CallBuiltin(Bi_MouseGetCursorShape, {}).value == I(7); }, 2s, 20ms));
}

TEST(InputBuiltinsWin32, LockKeysAndLayouts) {
    vn::testing::DesktopLock desktop;
    InputTargetWindow target;
    ASSERT_TRUE(target.Ok());
    for (const bool on : {true, false, false}) {
        EXPECT_TRUE(Call(Bi_KeyboardSetLockState, {I(VK_SCROLL), B(on)}));
        EXPECT_TRUE(vn::testing::Eventually([&] { return ((::GetKeyState(VK_SCROLL) & 1) != 0) == on; }, 2s, 10ms)) << on;
    }
    EXPECT_EQ(*CallBuiltin(Bi_KeyboardGetLayout, {WindowValue(target.Top())}).value, I(0x0409));
    EXPECT_EQ(*CallBuiltin(Bi_KeyboardGetLayoutName, {WindowValue(target.Top())}).value, T(u"en-US"));
    EXPECT_TRUE(Call(Bi_KeyboardSetLayout, {WindowValue(target.Top()), T(u"en-US")}));
    EXPECT_TRUE(Call(Bi_KeyboardSetLayout, {WindowValue(target.Top()), I(9)}));  // English by its primary language

    struct Lines final : base::IDiagnosticPrinter {
        void Print(int stream, std::u16string_view line) override {
            if (stream == base::kSystemStream) lines.emplace_back(line);
        }
        std::vector<std::u16string> lines;
    } printed;
    base::ScopedDiagnosticPrinter capture(printed);
    EXPECT_FALSE(Call(Bi_KeyboardSetLayout, {WindowValue(target.Top()), T(u"de-DE")}));
    ASSERT_EQ(printed.lines.size(), 1u);
    EXPECT_EQ(base::Utf16ToUtf8(printed.lines[0]),
              "KeyboardSetLayout: no keyboard layout for de-DE is added in Windows. Add the language in Windows "
              "Settings, under Time & language.");
    EXPECT_FALSE(Call(Bi_KeyboardSetLayout, {WindowValue(nullptr), T(u"en-US")}));
}

}  // namespace
}  // namespace vn::scripting
