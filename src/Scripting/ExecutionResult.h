#pragma once
// The outcomes of script runs: ExecutionResult of one ExecuteProgram call, NestedRunResult of one
// call-back script that a plugin engine asked for. Plain data.
#include <string>
#include <utility>

#include "Scripting/Value.h"

namespace vn::scripting {

struct ExecutionResult {
    bool ok = true;      // false when the run ended with a run error
    std::string error;   // UTF-8; the run error's text when ok is false
    Value result;        // what Halt left on top of the stack; stays Integer 0 on failure
};

struct NestedRunResult {
    bool ok = false;     // true when the call-back script ran to its end
    Value value;         // its final expression's value when ok; Integer 0 otherwise
    std::string error;   // UTF-8; empty when ok

    static NestedRunResult Success(Value result) { return {true, std::move(result), {}}; }
    // ok false, value Integer 0, and the text.
    static NestedRunResult FromError(std::string utf8Error) { return {false, Value(), std::move(utf8Error)}; }
};

}  // namespace vn::scripting
