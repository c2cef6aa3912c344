// Pattern, subject and replacement (UTF-16 units, split at 0xFFFF units) through the regular-expression
// service with a lowered result cap: groups lie inside the subject, a replaced text never passes the
// cap, and nothing crashes or hangs past the match limit.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Builtins/String/RegexService.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vn::scripting;
    std::u16string parts[3];
    std::size_t part = 0;
    for (std::size_t i = 0; i + 1 < size && part < 3; i += 2) {
        const char16_t unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (unit == 0xFFFF) ++part;
        else parts[part].push_back(unit);
    }
    BuiltinResult result;
    const auto pattern = CompilePattern(parts[0], result);
    if (!pattern) {
        if (result.ok || result.error.empty()) std::abort();
        return 0;
    }
    (void)PatternMatches(*pattern, parts[1]);
    RegexGroupList groups;
    if (RegexMatchGroups(*pattern, parts[1], &groups) == PatternMatch::Matches) {
        for (std::size_t i = 0; i < groups.Count(); ++i) {
            if (groups.At(i).size() > parts[1].size()) std::abort();
        }
    }
    constexpr std::size_t kCap = 4096;
    std::u16string out;
    if (ReplaceWithGroupReferences(*pattern, parts[1], parts[2], out, kCap) == ReplaceOutcome::Replaced &&
        out.size() > kCap) {
        std::fprintf(stderr, "regex service: a result past the cap\n");
        std::abort();
    }
    return 0;
}
