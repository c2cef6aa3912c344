// ContextGetWindow and ContextGetControl on a real dialog: the walk up the window tree reads the real
// styles and parents, so a control nested in a group box inside a dialog names the dialog.
#include <windows.h>

#include <gtest/gtest.h>

#include "Builtins/String/BuiltinCallSupport.h"

namespace vn::scripting {
namespace {

using namespace testing;

config::WindowHandle Trigger(HWND window) { return reinterpret_cast<config::WindowHandle>(window); }
Value W(HWND window) { return Value::Window(static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window))); }

TEST(ContextBuiltinsWin32, AControlInADialogNamesTheDialog) {
    const HINSTANCE module = ::GetModuleHandleW(nullptr);
    const HWND dialog = ::CreateWindowExW(WS_EX_DLGMODALFRAME, L"#32770", L"VnContext Dialog",
                                          WS_POPUP | WS_CAPTION | WS_SYSMENU, 40, 40, 300, 200, nullptr, nullptr, module,
                                          nullptr);
    ASSERT_NE(dialog, nullptr);
    // A child that has a system menu style still is a child: the walk goes past it.
    const HWND group = ::CreateWindowExW(0, L"BUTTON", L"Group", WS_CHILD | WS_SYSMENU | BS_GROUPBOX, 10, 10, 260, 140,
                                         dialog, nullptr, module, nullptr);
    const HWND edit = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_BORDER, 10, 20, 200, 24, group, nullptr, module,
                                        nullptr);
    // A top-level window without a system menu: no window on the way counts, so the root answers.
    const HWND bare = ::CreateWindowExW(0, L"STATIC", L"VnContext Bare", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                        module, nullptr);
    ASSERT_TRUE(group && edit && bare);

    ExecutionContext context;
    context.trigger.kind = config::TriggerKind::Hotkey;
    for (const auto& [start, expected] : {std::pair{edit, dialog}, {group, dialog}, {dialog, dialog}, {bare, bare}}) {
        context.trigger.hotkey_window = Trigger(start);
        EXPECT_EQ(CallBuiltin(Bi_ContextGetWindow, {}, context).value, W(expected));
        EXPECT_EQ(CallBuiltin(Bi_ContextGetControl, {}, context).value, W(start));
    }
    context.trigger.hotkey_window = nullptr;
    EXPECT_EQ(CallBuiltin(Bi_ContextGetWindow, {}, context).value, W(nullptr));

    ::DestroyWindow(bare);
    ::DestroyWindow(dialog);
}

}  // namespace
}  // namespace vn::scripting
