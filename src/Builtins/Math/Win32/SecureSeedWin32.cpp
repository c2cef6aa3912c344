// The runtime library declares rand_s only when this is defined before its first header.
#define _CRT_RAND_S
#include <stdlib.h>

#include "Builtins/Math/SecureSeed.h"

namespace vn::scripting {

std::optional<std::uint32_t> SecureRandomSeed() {
    unsigned int value = 0;
    if (::rand_s(&value) != 0) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

}  // namespace vn::scripting
