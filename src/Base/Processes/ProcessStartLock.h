#pragma once
// One process-wide lock between the two ways this program starts other programs. A start that lists
// the handles its child inherits (console capture, AutoHotkey) holds it shared from the moment it makes
// inheritable pipe ends until its own copies are closed; a shell start (ShellExecuteExW), which cannot
// list handles and under Wine hands the child every inheritable handle of the process, holds it
// exclusively. Without it a shell-started program can keep another start's pipe end open, and that
// start's reader then waits for a program it never started.
//
// Thread: any.
#include <shared_mutex>

namespace vn::base {

std::shared_mutex& ProcessStartLock() noexcept;

}  // namespace vn::base
