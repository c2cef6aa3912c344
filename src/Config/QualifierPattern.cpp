/*
 * Converts a qualifier's UTF-8 text to UTF-16 and compiles it, either to return the pattern with
 * its case rule applied or merely to learn whether the text compiles.
 */
#include "Config/QualifierPattern.h"

#include "App/Text/Utf.h"

namespace vn::config {

std::optional<app::CompiledPattern> CompileQualifierPattern(const Qualifier& qualifier, app::PatternError* error) {
    const app::PatternFlag flags = qualifier.case_sensitive ? app::PatternFlag::None : app::PatternFlag::IgnoreCase;
    return app::CompiledPattern::Compile(app::Utf8ToUtf16(qualifier.value), flags, error);
}

bool QualifierPatternCompiles(std::string_view value) {
    return app::CompiledPattern::Compile(app::Utf8ToUtf16(value)).has_value();
}

}  // namespace vn::config
