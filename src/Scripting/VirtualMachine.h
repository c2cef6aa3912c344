#pragma once
// Runs one verified Program to its end on the calling thread: a 256-slot value stack in the call's
// own frame, builtins through the runtime table (or the context's replacement table), plugin
// builtins through the process's plugin builtin provider, the run's stop request and step limit
// honoured as if they were checked before every instruction.
//
// Only a Program that passed VerifyProgram may be executed: the release build checks no index, jump
// target, argument count or stack height of its own. A build with VN_VM_CHECKED defined (the native
// sanitizer builds: tests and fuzzing) asserts every stack and index access and aborts on a breach.
//
// Thread: the caller's. Several runs may execute at once, each with its own Program and context.
#include "Scripting/ExecutionContext.h"
#include "Scripting/ExecutionResult.h"
#include "Scripting/Program.h"

namespace vn::scripting {

// Fills result (reset first to ok, no error, Integer 0) and returns it. A script failure (a failed
// builtin or plugin call, the step limit, a stop request) ends the run with ok = false and a UTF-8
// text; nothing of a script's behaviour throws. Runs the execution form that VerifyProgram derived
// (ExecutionForm.h); a Program without one runs as ExecuteProgramReference.
ExecutionResult& ExecuteProgram(ExecutionResult& result, const Program& program, ExecutionContext& context);

// The same run over the raw instructions, one at a time, with the step limit and the stop request
// checked before each: the reference that ExecuteProgram must match in every result, error, builtin
// call and step-limit ending. For tests, fuzzing and benchmarks.
ExecutionResult& ExecuteProgramReference(ExecutionResult& result, const Program& program, ExecutionContext& context);

}  // namespace vn::scripting
