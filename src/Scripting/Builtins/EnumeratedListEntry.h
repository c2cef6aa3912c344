#pragma once
// The read side of the enumerate-then-index builtins: entry `index` of a list the run's last enumeration
// left, or empty text for an index outside it (negative, too large, or no enumeration yet). Never fails.
#include <cstdint>
#include <string>
#include <vector>

#include "Scripting/Value.h"

namespace vn::scripting {

inline Value EnumeratedTextAt(const std::vector<std::u16string>& list, std::int64_t index) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= list.size()) return Value::Text(std::u16string());
    return Value::Text(list[static_cast<std::size_t>(index)]);
}

}  // namespace vn::scripting
