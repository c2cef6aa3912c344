#pragma once
// The sum of the Increment builtins: Integer plus Integer stays an Integer while it fits; any Real
// makes the sum a Real. Pure function: safe on any thread.
#include <cstdint>

#include "Scripting/Value.h"

namespace vn::scripting {

enum class [[nodiscard]] StoredNumberOutcome : std::int32_t { Done = 0, NotANumber = 1, OutOfRange = 2 };

// NotANumber when either value is neither Integer nor Real; OutOfRange when an Integer sum would leave
// the Integer range or a Real sum is infinite or not a number. sum is set only when Done.
StoredNumberOutcome AddToStoredNumber(const Value& stored, const Value& delta, Value& sum);

}  // namespace vn::scripting
