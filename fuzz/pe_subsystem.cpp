// The subsystem of whatever file is registered as a plugin's executable, read through a region reader
// over the input bytes: no read outside the regions asked for, no request beyond the headers the rule
// looks at, and 3 for anything that does not hold "MZ", a header pointer below 8,192, "PE\0\0" and an
// optional header of at least 70 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "Plugins/Supervisor/PluginStartRules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint64_t furthest = 0;
    const std::uint16_t subsystem = vn::app::ReadPeSubsystem([&](std::uint64_t offset, std::span<std::uint8_t> into) {
        if (into.size() > 70) std::abort();
        if (offset > size || into.size() > size - offset) return false;
        if (offset + into.size() > furthest) furthest = offset + into.size();
        if (!into.empty()) std::memcpy(into.data(), data + offset, into.size());
        return true;
    });
    if (furthest > 8191 + 24 + 70) std::abort();
    if (subsystem == vn::app::kConsoleSubsystem) return 0;
    // Anything else was read from a whole header chain.
    if (size < 64 || data[0] != 'M' || data[1] != 'Z') std::abort();
    const std::uint32_t pointer = data[60] | data[61] << 8 | data[62] << 16 | static_cast<std::uint32_t>(data[63]) << 24;
    if (pointer < 1 || pointer > 8191 || size < pointer + 24 + 70) std::abort();
    if (std::memcmp(data + pointer, "PE\0\0", 4) != 0) std::abort();
    if ((data[pointer + 20] | data[pointer + 21] << 8) < 70) std::abort();
    if (subsystem != (data[pointer + 24 + 68] | data[pointer + 24 + 69] << 8)) std::abort();
    return 0;
}
