#pragma once
// The last focus window: the window of the latest keyboard-focus event the program has seen, written by
// the foreground watcher on the main thread and read by the script builtins on run threads (the target
// of application-command keys, WindowGetLastFocus). Null until the first such event; never cleared.
//
// Thread: any; one atomic pointer-sized store and load.
#include "Input/WindowHandle.h"

namespace vn::input {

void PublishLastFocusWindow(WindowHandle window) noexcept;
WindowHandle LastFocusWindow() noexcept;

}  // namespace vn::input
