// Sorting, de-duplicating and comparing lines in the user's language order.
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/InterimBuiltins.h"

namespace vn::scripting {

BuiltinResult Bi_StringCompare(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringCompare, args); }
BuiltinResult Bi_StringRemoveDuplicateLines(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringRemoveDuplicateLines, args); }
BuiltinResult Bi_StringSortLines(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringSortLines, args); }

}  // namespace vn::scripting
