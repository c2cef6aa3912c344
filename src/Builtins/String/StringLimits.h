#pragma once
// The cap on texts that builtins build: a result that could grow without bound (padding, repeating,
// replacing, encoding) stops at this many UTF-16 code units and the builtin fails with "the result
// would be longer than 16 million characters", rather than exhaust the memory of the program.
#include <cstdint>

namespace vn::scripting {

inline constexpr std::uint64_t kMaxResultUnits = 16'777'216;

}  // namespace vn::scripting
