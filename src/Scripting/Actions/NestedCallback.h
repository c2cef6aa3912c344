#pragma once
// Call-back scripts: a plugin engine's run asks for a short script in the program's own text language
// (to call a builtin and use its value). It runs in the engine run's own context, on that run's thread,
// nested at most 4 deep; every failure comes back in the result, nothing is printed.
//
// Thread: the engine run's.
#include <cstdint>
#include <string>
#include <string_view>

#include "Scripting/ExecutionResult.h"

namespace vn::scripting {

struct ExecutionContext;

// Call-backs already running inside a run when a further one is refused.
inline constexpr std::uint8_t kMaxCallbackDepth = 4;

NestedRunResult RunNestedCallbackScript(std::string_view scriptUtf8, ExecutionContext& context);
NestedRunResult MakeFailedNestedRunResult(std::string utf8Error);

}  // namespace vn::scripting
