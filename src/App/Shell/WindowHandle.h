#pragma once
// Window handles in portable code: an opaque pointer (an HWND on Windows).
namespace vn::app {
using WindowHandle = void*;
}  // namespace vn::app
