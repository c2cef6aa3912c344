// The native build's secure source: the standard library's nondeterministic device.
#include <exception>
#include <random>

#include "Builtins/Math/SecureSeed.h"

namespace vn::scripting {

std::optional<std::uint32_t> SecureRandomSeed() {
    // The device reports an unusable source by throwing, at construction or at the draw.
    try {
        std::random_device device;
        return static_cast<std::uint32_t>(device());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace vn::scripting
