#pragma once
// The full image path of a running process, for the builtins that match or report programs by file.
#include <cstdint>
#include <string>

namespace vn::base {

// Empty for id 0, a process that cannot be opened or a failed query. The buffer doubles from 260
// characters and stops at 32,768, the longest path there is.
std::u16string QueryProcessImagePath(std::uint32_t processId);

}  // namespace vn::base
