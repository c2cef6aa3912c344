#pragma once
// What the AutoHotkey builtins and "ahk" action bodies share: the executable from the settings, the
// prelude of the run's trigger before the user's text, the output lines as "AHK: " lines to the run's
// print sink (or the User stream), and the launch failures on the System stream.
//
// Thread: the run's. The output lines come on the bridge's reader thread: the print sink must accept
// them there.
#include <cstdint>
#include <string>
#include <string_view>

namespace vn::scripting {

struct ExecutionContext;

// The configured executable, or empty after printing why none may be started (string 257 or 258).
std::u16string ResolveAutoHotkeyExecutable();
// The process's exit code, or -1 when it was not started (the reason printed).
std::int32_t RunAutoHotkeyText(std::u16string_view script, ExecutionContext& context);
// The started process's id, or -1 (the reason printed).
std::int32_t StartAutoHotkeyText(std::u16string_view script, ExecutionContext& context);
// Prints the launch failure on the System stream (string 539 for error 740, else 538) and returns it.
std::u16string AutoHotkeyLaunchErrorText(std::u16string_view executablePath, std::uint32_t win32Error);

}  // namespace vn::scripting
