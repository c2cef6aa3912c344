#pragma once
// The steps compiler: turns a steps document (Scripting/Steps/StepsFormat.h) into the same bytecode
// as the script text compiler. One pass over the steps emits code and records jumps to step ids;
// the jumps are resolved at the end. Every problem is reported, in the order found, each at its
// step's source line; a document with any problem yields no usable program.
//
// Thread: any. A compilation keeps its state on its own stack and in the caller's Program, and only
// reads the builtin table, the named constants and the plugin provider (which locks for itself).
#include <string>
#include <string_view>
#include <vector>

#include "Scripting/Diagnostic.h"
#include "Scripting/Program.h"

namespace vn::scripting {

// Fills `program` (handed in empty) from the UTF-8 document. Appends one formatted message per
// problem to `messages` ("Line 3: ..." when the problem has a line) and, when wanted, the problem
// itself to `diagnostics` (column only for a TOML syntax error). When `stepIndex` is wanted it is
// emptied and gets one entry per instruction: the 0-based position in `steps` of the step that
// emitted it (capped at 65,534), and 65,535 for the Halt appended at the end.
//
// True when the document compiled without a problem; the caller then verifies the program before
// running it. False leaves an incomplete program that must be discarded.
bool CompileSteps(std::string_view document, Program& program, std::vector<std::string>& messages,
                  std::vector<Diagnostic>* diagnostics = nullptr, LineTable* stepIndex = nullptr);

// A UTF-16 text (a steps body from a window, say) as the UTF-8 that CompileSteps reads.
std::string WideViewToUtf8(std::u16string_view text);

}  // namespace vn::scripting
