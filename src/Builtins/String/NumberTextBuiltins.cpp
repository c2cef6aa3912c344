// Numbers read from and written to text (StringToNumber, StringIsNumber, StringFromNumber).
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/InterimBuiltins.h"

namespace vn::scripting {

BuiltinResult Bi_StringFromNumber(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringFromNumber, args); }
BuiltinResult Bi_StringIsNumber(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringIsNumber, args); }
BuiltinResult Bi_StringToNumber(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringToNumber, args); }

}  // namespace vn::scripting
