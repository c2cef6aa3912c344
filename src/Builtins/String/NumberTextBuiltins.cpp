// Numbers read from and written to text (StringToNumber, StringIsNumber, StringFromNumber). Each call
// builds its culture from the user's settings of that moment, so a change in the region settings shows
// in the next call.
#include "Base/Strings/StringId.h"
#include "Builtins/String/NumberText.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"

namespace vn::scripting {
namespace {

CultureNumberFormat ReaderCulture(bool invariant) {
    return invariant ? MakeInvariantNumberFormat() : MakeUserNumberFormat();
}

}  // namespace

BuiltinResult Bi_StringFromNumber(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringFromNumber, args, result)) return result;
    const Value& number = args[0];
    if (!number.IsInteger() && !number.IsReal()) {
        result.Fail(base::StringId::NumberNotIntegerOrReal);
        return result;
    }
    const std::int64_t decimals = args[1].AsInteger();
    if (decimals < -1 || decimals > 15) {
        result.Fail(base::StringId::NumberDecimalsOutOfRange);
        return result;
    }
    result.value = Value::Text(FormatNumberText(number, static_cast<int>(decimals), args[2].AsBool()));
    return result;
}

// Text that is not a number is an answer, not a failure: false here, Integer 0 from StringToNumber.
BuiltinResult Bi_StringIsNumber(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringIsNumber, args, result)) return result;
    result.value = Value::Bool(ParseLenientNumber(args[0].AsText(), ReaderCulture(args[1].AsBool())).has_value());
    return result;
}

BuiltinResult Bi_StringToNumber(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringToNumber, args, result)) return result;
    result.value = ParseLenientNumber(args[0].AsText(), ReaderCulture(args[1].AsBool())).value_or(Value::Integer(0));
    return result;
}

}  // namespace vn::scripting
