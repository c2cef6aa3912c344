// The everyday String builtins: search, count, cut, pad, repeat, replace, split, trim, case, format.
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/InterimBuiltins.h"

namespace vn::scripting {

BuiltinResult Bi_StringContains(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringContains, args); }
BuiltinResult Bi_StringCount(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringCount, args); }
BuiltinResult Bi_StringEndsWith(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringEndsWith, args); }
BuiltinResult Bi_StringFormat(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringFormat, args); }
BuiltinResult Bi_StringGetIndexOf(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringGetIndexOf, args); }
BuiltinResult Bi_StringGetLastIndexOf(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringGetLastIndexOf, args); }
BuiltinResult Bi_StringGetLength(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringGetLength, args); }
BuiltinResult Bi_StringGetSplitPartAt(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringGetSplitPartAt, args); }
BuiltinResult Bi_StringGetSubstring(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringGetSubstring, args); }
BuiltinResult Bi_StringPadLeft(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringPadLeft, args); }
BuiltinResult Bi_StringPadRight(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringPadRight, args); }
BuiltinResult Bi_StringRepeat(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringRepeat, args); }
BuiltinResult Bi_StringReplace(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringReplace, args); }
BuiltinResult Bi_StringSplit(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringSplit, args); }
BuiltinResult Bi_StringStartsWith(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringStartsWith, args); }
BuiltinResult Bi_StringToLower(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringToLower, args); }
BuiltinResult Bi_StringToUpper(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringToUpper, args); }
BuiltinResult Bi_StringTrim(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringTrim, args); }

}  // namespace vn::scripting
