/*
 * Turns a UTF-8 qualifier value into UTF-16 and compiles it for the bounded engine. The load-time
 * check does the same work, then discards the pattern and keeps only whether it compiled.
 */
#include "Settings/QualifierPattern.h"

#include "Base/Text/Utf.h"

namespace vn::config {

std::optional<base::CompiledPattern> CompileQualifierPattern(const Qualifier& qualifier, base::PatternError* error) {
    const base::PatternFlag flags = qualifier.case_sensitive ? base::PatternFlag::None : base::PatternFlag::IgnoreCase;
    return base::CompiledPattern::Compile(base::Utf8ToUtf16(qualifier.value), flags, error);
}

bool QualifierPatternCompiles(std::string_view value) {
    return base::CompiledPattern::Compile(base::Utf8ToUtf16(value)).has_value();
}

}  // namespace vn::config
