// URL, HTML and Base64 encoders and decoders of the String category.
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/InterimBuiltins.h"

namespace vn::scripting {

BuiltinResult Bi_StringBase64Decode(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringBase64Decode, args); }
BuiltinResult Bi_StringBase64Encode(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringBase64Encode, args); }
BuiltinResult Bi_StringHtmlDecode(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringHtmlDecode, args); }
BuiltinResult Bi_StringHtmlEncode(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringHtmlEncode, args); }
BuiltinResult Bi_StringUrlDecode(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringUrlDecode, args); }
BuiltinResult Bi_StringUrlEncode(std::span<const Value> args, ExecutionContext&) { return NotAvailableInThisBuild(BuiltinId::StringUrlEncode, args); }

}  // namespace vn::scripting
