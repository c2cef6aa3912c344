// The Tray builtins on a fake desktop and a recording shell host.
#include <gtest/gtest.h>

#include "Builtins/String/BuiltinCallSupport.h"
#include "Builtins/Tray/TrayBuiltinHost.h"
#include "Builtins/Window/FakeDesktop.h"

namespace vn::scripting {
namespace {

using namespace testing;

// The two flags are independent. With mainWindow false the posts would still be accepted, so a
// builtin answers false in that state only if it asks HasMainWindow itself.
class RecordingTrayHost final : public ITrayBuiltinHost {
public:
    bool mainWindow = true;
    bool posts = true;
    std::vector<WindowHandle> minimized;
    int restores = 0;

    bool HasMainWindow() override { return mainWindow; }
    bool PostMinimizeRequest(WindowHandle root) override {
        if (!posts) return false;
        minimized.push_back(root);
        return true;
    }
    bool PostRestoreAll() override {
        if (!posts) return false;
        ++restores;
        return true;
    }
};

// The desktop is declared before the override that refers to it, so it is built first and
// destroyed last. The host pointer is cleared in the destructor body, while host still exists.
struct TrayScope {
    TrayScope() : windows(desktop) { SetTrayBuiltinHost(&host); }
    ~TrayScope() { SetTrayBuiltinHost(nullptr); }
    FakeDesktop desktop;
    ScopedWindowSystemOverride windows;
    RecordingTrayHost host;
};

TEST(TrayBuiltins, AControlStandsForItsRootAndFailedPostsAnswerFalse) {
    TrayScope scope;
    const WindowHandle top = scope.desktop.Add(FakeWindow{});
    FakeWindow edit;
    // A parent and the child style together make this window a control inside top.
    edit.parent = top;
    edit.style = kStyleChild;
    const WindowHandle control = scope.desktop.Add(edit);

    EXPECT_EQ(CallBuiltin(Bi_TrayMinimizeWindow, {Value::Window(control)}).value, B(true));
    EXPECT_EQ(CallBuiltin(Bi_TrayMinimizeWindow, {Value::Window(top)}).value, B(true));
    // The first call named the control and the second the window itself, yet the host got the root
    // both times.
    EXPECT_EQ(scope.host.minimized, (std::vector<WindowHandle>{top, top}));
    EXPECT_EQ(CallBuiltin(Bi_TrayMinimizeWindow, {Value::Window(WindowHandle::Null)}).value, B(false));
    // No window with this handle was added to the desktop, so it is refused just like the null
    // handle.
    EXPECT_EQ(CallBuiltin(Bi_TrayMinimizeWindow, {Value::Window(static_cast<WindowHandle>(0x9999))}).value, B(false));
    EXPECT_EQ(CallBuiltin(Bi_TrayRestoreAllWindows, {}).value, B(true));
    EXPECT_EQ(scope.host.restores, 1);

    scope.host.posts = false;
    EXPECT_EQ(CallBuiltin(Bi_TrayMinimizeWindow, {Value::Window(top)}).value, B(false));
    EXPECT_EQ(CallBuiltin(Bi_TrayRestoreAllWindows, {}).value, B(false));
    // Posting works again, so the next two answers can be false only because there is no main
    // window.
    scope.host.posts = true;
    scope.host.mainWindow = false;  // during start-up
    EXPECT_EQ(CallBuiltin(Bi_TrayMinimizeWindow, {Value::Window(top)}).value, B(false));
    EXPECT_EQ(CallBuiltin(Bi_TrayRestoreAllWindows, {}).value, B(false));
    // Still the two requests from the start: none of the refused calls reached the list.
    EXPECT_EQ(scope.host.minimized.size(), 2u);
    EXPECT_EQ(CallBuiltin(Bi_TrayMinimizeWindow, {I(5)}).error, "argument 1 has the wrong type");
}

TEST(TrayBuiltins, WithoutAShellNothingIsHandedOver) {
    FakeDesktop desktop;
    ScopedWindowSystemOverride windows(desktop);
    // The window exists on the desktop, so the refusal comes from the absent host and not from a
    // bad handle.
    const WindowHandle top = desktop.Add(FakeWindow{});
    EXPECT_EQ(CallBuiltin(Bi_TrayMinimizeWindow, {Value::Window(top)}).value, B(false));
    EXPECT_EQ(CallBuiltin(Bi_TrayRestoreAllWindows, {}).value, B(false));
}

}  // namespace
}  // namespace vn::scripting
