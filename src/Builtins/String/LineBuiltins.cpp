// Sorting, de-duplicating and comparing lines in the user's language order. None of them fails
// after the argument check.
#include "Builtins/String/Culture.h"
#include "Builtins/String/LineSort.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"

namespace vn::scripting {

BuiltinResult Bi_StringCompare(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringCompare, args, result)) return result;
    result.value = Value::Integer(CompareLinesForSort(args[0].AsText(), args[1].AsText(), args[2].AsBool()));
    return result;
}

BuiltinResult Bi_StringRemoveDuplicateLines(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringRemoveDuplicateLines, args, result)) return result;
    // One culture for every key of the call: keys mapped under two casing locales would not compare.
    const ICulture& culture = CurrentCulture();
    result.value = Value::Text(RemoveDuplicateLines(args[0].AsText(), args[1].AsBool(), culture));
    return result;
}

BuiltinResult Bi_StringSortLines(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringSortLines, args, result)) return result;
    // Read once: a region change during the sort must not mix two orders in one sort.
    const ICulture& culture = CurrentCulture();
    result.value = Value::Text(SortLines(args[0].AsText(), args[1].AsBool(), args[2].AsBool(), culture));
    return result;
}

}  // namespace vn::scripting
