#pragma once
// The common shape of a handler that cannot fail once its arguments are right: check them, then
// answer with the value the callable computes.
#include <span>

#include "Scripting/BuiltinResult.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/Value.h"

namespace vn::scripting {

template <typename Answer>
BuiltinResult Answered(BuiltinId id, std::span<const Value> args, Answer answer) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(id, args, result)) return result;
    result.value = answer();
    return result;
}

}  // namespace vn::scripting
