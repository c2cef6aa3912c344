#pragma once
// The name rule of the lock builtins: 1 to 255 UTF-16 code units. Thread: any.
#include <cstddef>
#include <string_view>

#include "Scripting/BuiltinResult.h"

namespace vn::scripting {

inline constexpr std::size_t kMaxLockNameLength = 255;

// True for a valid name; otherwise fails the result with string 401 and returns false.
bool CheckLockName(std::u16string_view name, BuiltinResult& result);

}  // namespace vn::scripting
