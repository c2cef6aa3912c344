#pragma once
// Window and monitor handles in portable input code: opaque pointers (HWND and HMONITOR on Windows).
namespace vn::input {
using WindowHandle = void*;
using MonitorHandle = void*;
}  // namespace vn::input
