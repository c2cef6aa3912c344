#pragma once
// The handler of every builtin, Bi_<Name>, declared from Builtins.def so that each definition is
// checked against the one form. A handler takes the call's arguments in source order (a view into
// the virtual machine's stack, already promoted to Real where the row says so) and the run's context,
// checks its arguments first (CheckBuiltinArguments) and reports failure only in its result.
// Handlers run on the run's own thread, several runs at once.
#include <span>

#include "Scripting/BuiltinResult.h"
#include "Scripting/Value.h"

namespace vn::scripting {

struct ExecutionContext;

using BuiltinHandler = BuiltinResult (*)(std::span<const Value> args, ExecutionContext& context);

#define VN_BUILTIN(name, types, ...) BuiltinResult Bi_##name(std::span<const Value> args, ExecutionContext& context);
#include "Scripting/Builtins/Builtins.def"
#undef VN_BUILTIN

}  // namespace vn::scripting
