#pragma once
// The file name that running processes are matched by, from a program name or path a script gives:
// "C:\Tools\notepad" and "notepad" both name "notepad.exe". Shared by the activate-or-run builtin and
// the per-application audio builtins, so both treat a script's program argument alike.
//
// Pure function: safe on any thread.
#include <string>
#include <string_view>

namespace vn::scripting {

// The part after the last '\' or '/' (the whole text without one); empty stays empty; ".exe" is
// appended when that part has no '.' anywhere (so "app.v2" is kept as given, like the shell does).
std::u16string ExecutableNameFromArgument(std::u16string_view text);

}  // namespace vn::scripting
