#pragma once
// Starting a program the way the shell starts it ("open", no error boxes of its own), for programs that
// may need what only the shell does (elevation, file associations).
// Thread: any (COM is set up for the call).
#include <windows.h>

#include <string_view>

#include "Base/Win32/UniqueHandle.h"

namespace vn::base {

// The started process, or empty when it did not start or gave no process back. Holds the process start
// lock exclusively: the shell hands its program every inheritable handle of this process.
UniqueHandle StartThroughShell(std::u16string_view file, std::u16string_view parameters, int show);

}  // namespace vn::base
