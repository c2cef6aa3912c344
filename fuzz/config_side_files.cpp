// Arbitrary bytes as each small file that lives beside config.toml: the redirect stub, the three state
// files and storage.toml. Nothing may crash, and what a parser accepted must come back unchanged from
// the program's own text of it.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "Storage/ConfigStore.h"
#include "Storage/ScriptStorageFile.h"
#include "Storage/StateFiles.h"

namespace {

using namespace vn::config;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "config_side_files: %s\n", what);
    std::abort();
}

// NaN is never equal to itself: compare reals by their bits.
bool SameValues(const PersistentValueMap& a, const PersistentValueMap& b) {
    if (a.size() != b.size()) return false;
    for (auto left = a.begin(), right = b.begin(); left != a.end(); ++left, ++right) {
        if (left->first != right->first || left->second.index() != right->second.index()) return false;
        if (const double* x = std::get_if<double>(&left->second)) {
            const double y = std::get<double>(right->second);
            if (!(std::isnan(*x) && std::isnan(y)) && !(*x == y && std::signbit(*x) == std::signbit(y))) return false;
        } else if (left->second != right->second) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const ConfigRedirect redirect = ParseConfigRedirectText(input, u"C:\\A\\config.toml");
    if (redirect.status == ConfigRedirectStatus::Stub) {
        const ConfigRedirect again = ParseConfigRedirectText(BuildRedirectStubText(redirect.targetPath), u"");
        if (again.status != ConfigRedirectStatus::Stub || again.targetPath != redirect.targetPath)
            Fail("a written stub does not name its target");
    }

    const std::string profile = ParseGestureProfileState(input, u"");
    if (ParseGestureProfileState(FormatGestureProfileState(profile), u"") != profile) Fail("profile id changed");

    const auto tray = ParseMinimizedTrayState(input, u"");
    if (ParseMinimizedTrayState(FormatMinimizedTrayState(tray), u"") != tray) Fail("minimized windows changed");

    const auto hidden = ParseHiddenWindowState(input, u"");
    if (ParseHiddenWindowState(FormatHiddenWindowState(hidden), u"") != hidden) Fail("hidden windows changed");

    if (const auto values = ParseScriptStorage(input, u"")) {
        const auto again = ParseScriptStorage(FormatScriptStorage(*values), u"");
        if (!again || !SameValues(*values, *again)) Fail("stored values changed");
    }
    return 0;
}
