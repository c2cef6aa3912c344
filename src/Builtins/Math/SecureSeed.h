#pragma once
// The platform's cryptographically secure random source, asked for one 32-bit value: the seed of each
// thread's random engine. Each build has its own (Windows: the runtime's rand_s; native:
// std::random_device). Nothing when the source fails; the caller then seeds otherwise.
// Thread: any.
#include <cstdint>
#include <optional>

namespace vn::scripting {

std::optional<std::uint32_t> SecureRandomSeed();

}  // namespace vn::scripting
