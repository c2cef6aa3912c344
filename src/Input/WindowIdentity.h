#pragma once
// The plain identity of a window: class, title and executable file name. Used by the foreground
// watcher, macro recording and the macro builtins; read by Input/Win32/WindowIdentityQueries.h.
#include <string>

namespace vn::input {

struct WindowIdentity {
    std::u16string className;
    std::u16string title;
    std::u16string executableName;

    bool operator==(const WindowIdentity&) const = default;
};

}  // namespace vn::input
