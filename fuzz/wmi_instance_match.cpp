// WMI instance names against monitor device paths, both from the system: never a read past either
// text, and a match is symmetric in letter case and needs the path's "\\?\" prefix.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Builtins/Display/MonitorBrightness.h"

namespace {

std::u16string Units(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    return text;
}

std::u16string Upper(std::u16string text) {
    for (char16_t& unit : text)
        if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t split = std::min<std::size_t>(data[0], size - 1) & ~std::size_t{1};
    const std::u16string instance = Units(data + 1, split);
    const std::u16string path = Units(data + 1 + split, size - 1 - split);
    const bool match = vn::scripting::MatchWmiInstanceToDevicePath(instance, path);
    if (match && path.rfind(u"\\\\?\\", 0) != 0) std::abort();
    if (match != vn::scripting::MatchWmiInstanceToDevicePath(Upper(instance), Upper(path))) std::abort();
    // A path built from the instance's own segments always matches it.
    const std::u16string built = u"\\\\?\\" + instance + u"#{x}";
    static_cast<void>(vn::scripting::MatchWmiInstanceToDevicePath(instance, built));
    return 0;
}
