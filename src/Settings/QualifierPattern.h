#pragma once
// The regular expression of a `regex` qualifier. Window titles, class names and executable paths are
// set by other programs and matched inside the input hooks' reach, so qualifier patterns go through the
// program's one bounded engine (PCRE2, with match and depth limits), never an unbounded one.
//
// The pattern is PCRE2 syntax, which is close to ECMAScript's but not equal: "\uXXXX" does not compile
// (write "\x{XXXX}"); "\d", "\w" and "\b" know Unicode letters and digits, not ASCII only; "$" also
// matches before a final line feed; "[]" and "[^]" do not compile; a back reference to a group that
// has not matched fails instead of matching empty; and lookbehind, atomic groups, possessive
// quantifiers, named groups and inline options such as "(?i)" are accepted.
#include <optional>
#include <string_view>

#include "Base/Text/CompiledPattern.h"
#include "Settings/ApplicationGroup.h"

namespace vn::config {

// The qualifier's value compiled for searching anywhere in a text, ignoring case unless
// `case_sensitive` is set. Nothing when the value does not compile (`error` then says why). The match
// type is not looked at: callers ask for regex qualifiers only.
std::optional<base::CompiledPattern> CompileQualifierPattern(const Qualifier& qualifier,
                                                            base::PatternError* error = nullptr);

// The load-time check: whether a qualifier value compiles as a pattern. Case does not change that.
bool QualifierPatternCompiles(std::string_view value);

}  // namespace vn::config
