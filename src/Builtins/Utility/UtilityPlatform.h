#pragma once
// What the Utility builtins ask of the platform. Windows: GetTickCount64 and OutputDebugStringW. The
// native build stands in with the steady clock and no debugger.
// Thread: any.
#include <cstdint>
#include <string_view>

namespace vn::scripting {

// Milliseconds since the system started.
std::uint64_t SystemTickCount();
// Shows text (with its line end) to an attached debugger; nothing when none listens.
void WriteDebuggerText(std::u16string_view text);

}  // namespace vn::scripting
