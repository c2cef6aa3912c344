#pragma once
// The safety check between the compilers and the virtual machine. The machine indexes constants,
// locals, builtin rows and plugin calls and moves its 256-slot stack without checks of its own (in
// the release build); this proves beforehand, for every path, that each index is in range, each call
// passes an argument count its target accepts, the stack never underflows, never holds more than 256
// values, has one height wherever paths meet, and holds at most one value at Halt. Only a Program
// that passed may be executed.
//
// A Program that passes gets its derived execution form (ExecutionForm.h), which ExecuteProgram runs;
// one that fails loses any form it had.
//
// Problem texts are English only, for diagnosing a compiler fault; a Program from either compiler
// always passes. Pure function of the Program and the builtin table: safe on any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Scripting/Program.h"

namespace vn::scripting {

// True when this call appended no problem; texts already in the list do not count. Linear in the
// number of instructions: each is examined once, a later arrival costs one comparison.
bool VerifyProgram(const Program& program, std::vector<std::string>& problems);

// Appends "instruction <index>: <text>".
void AddVerifierProblem(std::vector<std::string>& problems, std::size_t instructionIndex, std::string_view text);

// False, after appending "requires <pops> value(s) on the stack, only <depth> available" for the
// instruction, when the depth is below the pops.
bool CheckStackUnderflow(std::uint32_t depth, std::uint32_t pops, std::size_t instructionIndex,
                         std::vector<std::string>& problems);

}  // namespace vn::scripting
