#pragma once
// What the Tray builtins need of the application shell, which lives on a higher floor: whether its
// main window exists, and the two requests posted to it. The shell registers its implementation once
// the main window exists; until then, and in tests that install none, the null host stands in: there
// is no main window and nothing is posted.
//
// Thread: any run thread. Implementations read window attributes and post; they change nothing.
#include "Scripting/Value.h"

namespace vn::scripting {

class ITrayBuiltinHost {
public:
    virtual ~ITrayBuiltinHost() = default;
    virtual bool HasMainWindow() = 0;
    // Gathers the root window's icon, executable path, title and rectangle into a minimize request
    // and posts it to the main window by payload token. False when there is no main window or the post
    // failed (the request, and an icon made for it, are then released here).
    virtual bool PostMinimizeRequest(WindowHandle root) = 0;
    // Posts the restore-all notice; false when there is no main window or the post failed.
    virtual bool PostRestoreAll() = 0;
};

class NullTrayBuiltinHost final : public ITrayBuiltinHost {
public:
    bool HasMainWindow() override { return false; }
    bool PostMinimizeRequest(WindowHandle) override { return false; }
    bool PostRestoreAll() override { return false; }
};

// The registered host must outlive every run; null restores the null host.
void SetTrayBuiltinHost(ITrayBuiltinHost* host) noexcept;
ITrayBuiltinHost& TrayBuiltinHost() noexcept;

}  // namespace vn::scripting
