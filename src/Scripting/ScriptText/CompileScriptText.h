#pragma once
// The compiler of the script text language: source text in, a Program out, or the first problem as a
// message (and a Diagnostic). Every caller passes a successful result through VerifyProgram before
// running it.
//
// Thread: any. All state lives in the call; the builtin table and the named constants are read-only,
// and the plugin host's lookup takes its own locks.
#include <string>
#include <string_view>
#include <vector>

#include "Scripting/Diagnostic.h"
#include "Scripting/Program.h"

namespace vn::scripting {

// Modes: a call-back script (one that a plugin engine runs) ends with its last top-level expression
// statement's value on the stack as the run's result, or with Bool true. Any other mode is normal.
inline constexpr int kScriptTextNormalMode = 0;
inline constexpr int kScriptTextCallbackMode = 1;

// Compiles source (UTF-8 bytes; any bytes, no terminator needed) into program, which must be empty.
// Returns true when the source compiled without error. On false exactly one message (formatted
// "Line %1: %2") was appended to messages and, when diagnostics is given, exactly one Diagnostic to
// it; the program's content is then unspecified and must be neither verified nor run. lineTable,
// when given, is emptied first and then holds one 0-based source line per instruction.
bool CompileScriptText(std::string_view source, Program& program, std::vector<std::string>& messages,
                       std::vector<Diagnostic>* diagnostics = nullptr, int mode = kScriptTextNormalMode,
                       LineTable* lineTable = nullptr);

}  // namespace vn::scripting
