#pragma once
// The regular-expression service of the builtins: every pattern a script or a window builtin names is
// compiled for one call (PCRE2, 16-bit units, UTF with Unicode classes; a subject holding a lone
// surrogate is matched, the surrogate itself never matching) and matched under the program's limits:
// 5,000,000 match steps and 32 MiB of backtracking memory, the depth at the library's default. A
// runaway pattern ends as "no decision" rather than hanging the run that asked.
//
// Thread: any. A compiled pattern belongs to the call that made it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Base/Text/CompiledPattern.h"
#include "Builtins/String/StringLimits.h"
#include "Scripting/BuiltinResult.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {

using base::CompiledPattern;

// The String builtins' pattern. When it does not compile, out fails with "pattern is not a valid
// regular expression (stopped at character %d)" (the 1-based position) and nothing is returned;
// otherwise out is left as it was.
std::optional<CompiledPattern> CompilePattern(std::u16string_view pattern, BuiltinResult& out);

// The window, process and sandbox matchers' pattern: the same, ignoring case, without a message.
std::optional<CompiledPattern> CompileCaselessPattern(std::u16string_view pattern);

enum class [[nodiscard]] PatternMatch : int {
    Matches = 0,
    NoMatch = 1,
    Undecided = 2,  // a limit was hit or the engine failed
};

// Whether the pattern matches anywhere in the subject.
PatternMatch PatternMatches(const CompiledPattern& pattern, std::u16string_view subject);

// The same; on Matches, groups (when given) is replaced by the subject and the whole match and every
// group as spans; otherwise it is left as it was.
PatternMatch RegexMatchGroups(const CompiledPattern& pattern, std::u16string_view subject, RegexGroupList* groups);

enum class [[nodiscard]] ReplaceOutcome : int {
    Replaced = 0,
    LimitExceeded = 1,   // a match limit was hit or memory ran out
    BadReplacement = 2,  // the replacement names a missing group or is unfinished; other errors
    TooLong = 3,         // the result would pass maxUnits
};

// Every match of the pattern replaced by the replacement (PCRE2's plain syntax: $n, ${n}, $name, $$).
// out is written only for Replaced.
ReplaceOutcome ReplaceWithGroupReferences(const CompiledPattern& pattern, std::u16string_view subject,
                                          std::u16string_view replacement, std::u16string& out,
                                          std::size_t maxUnits = kMaxResultUnits);

}  // namespace vn::scripting
