#pragma once
// WindowHide's record of a window a script hid: handed to the main thread by payload token, kept in
// the table of script-hidden windows, shown again at exit.
#include <string>

#include "App/Shell/WindowHandle.h"

namespace vn::app {

struct HiddenWindowNotice {
    WindowHandle window = nullptr;
    std::u16string executablePath;  // empty when the owning process could not be queried
};

}  // namespace vn::app
