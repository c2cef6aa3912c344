#pragma once
// Starting a program the way the shell starts it ("open", no error boxes of its own), for programs that
// may need what only the shell does (elevation, file associations).
// Thread: any (COM is set up for the call).
#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Base/Win32/UniqueHandle.h"

namespace vn::base {

// The started process, or empty when it did not start or gave no process back. Holds the process start
// lock exclusively (the shell hands its program every inheritable handle of this process), waiting for
// it as long as another start holds it, or at most `lockWaitLimit` when one is given (nothing is started
// then). A caller on the main thread must give a limit, or use the background form below.
UniqueHandle StartThroughShell(std::u16string_view file, std::u16string_view parameters, int show,
                               std::optional<std::chrono::milliseconds> lockWaitLimit = std::nullopt);

// The main thread's form: the start runs on a thread of its own, so that the thread that runs the
// input hooks never waits for the process start lock, which a script's shell start can hold for
// minutes. `onFailure`, when given, runs on that thread when the program did not start. False when no
// thread could be made (nothing is started then).
bool StartThroughShellInBackground(std::u16string file, std::u16string parameters, int show,
                                   std::function<void()> onFailure = {});

}  // namespace vn::base
