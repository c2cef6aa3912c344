#pragma once
// Splits a Run-box style command into the program and its arguments. A command that names an existing
// path as a whole is that program with no arguments, so a path with spaces needs no quotes when nothing
// follows it; otherwise a leading quote (double or single) delimits the program, else the first space.
//
// Pure function over the path test: safe on any thread.
#include <string>
#include <string_view>

namespace vn::scripting {

// Whether something exists at the path (GetFileAttributesW succeeds, on Windows).
using PathExistsTest = bool (*)(std::u16string_view path);

// Never fails. arguments is cleared first; leading U+0020 spaces (not tabs) of the command and of the
// arguments are dropped, trailing spaces of the arguments stay.
void ResolveProgramPath(std::u16string_view command, std::u16string& program, std::u16string& arguments,
                        PathExistsTest pathExists);

}  // namespace vn::scripting
