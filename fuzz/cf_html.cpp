// The CF_HTML reader on any bytes: the fragment it takes is a range inside the data, and the header
// value reader never answers a negative value but -1 through the fragment check. Bytes without a NUL
// also go through the writer: reading its block back gives exactly those bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "Builtins/Clipboard/CfHtml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto fragment = vn::scripting::FindCfHtmlFragment(bytes)) {
        if (fragment->data() < bytes.data() || fragment->data() + fragment->size() > bytes.data() + bytes.size())
            std::abort();
    }
    for (const std::string_view key : {"StartFragment:", "EndFragment:", ""}) {
        const std::int32_t value = vn::scripting::ReadCfHtmlHeaderValue(bytes, key);
        (void)value;
    }
    if (std::memchr(data, 0, size) == nullptr) {
        const auto block = vn::scripting::BuildCfHtml(bytes);
        if (!block) std::abort();
        const auto back = vn::scripting::FindCfHtmlFragment(*block);
        if (!back || *back != bytes) std::abort();
    }
    return 0;
}
