// What a plugin wrote when asked for its channel name, as any bytes: the code is 0, 2 or 4; 2 exactly
// when nothing but line feeds, carriage returns and spaces was written, with no name; otherwise the name
// is the rest decoded from UTF-8, which never ends in one of those, and it is usable exactly when the
// code is 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Base/Text/Utf.h"
#include "Plugins/Supervisor/PluginStartRules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vn::app;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ProbedChannelName probed = ParseProbedChannelName(bytes);

    std::string_view rest = bytes;
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r' || rest.back() == ' ')) rest.remove_suffix(1);
    if (rest.empty()) {
        if (probed.code != 2 || !probed.name.empty()) std::abort();
        return 0;
    }
    if (probed.code != 0 && probed.code != 4) std::abort();
    if (probed.name != vn::base::Utf8ToUtf16(rest)) std::abort();
    const char16_t last = probed.name.back();
    if (last == u'\n' || last == u'\r' || last == u' ') std::abort();
    if (IsUsableChannelName(probed.name) != (probed.code == 0)) std::abort();
    return 0;
}
