#pragma once
// The state of one script run that its builtin handlers reach: every handler takes the run's
// ExecutionContext by reference. A context belongs to its run's thread and is shared with nothing.
//
// Only the shape that handler signatures need is here so far; the run's members (trigger context,
// stop token, print sink, replacement builtin table and the rest) are added as the execution
// machinery is built.
namespace vn::scripting {

struct ExecutionContext {};

}  // namespace vn::scripting
