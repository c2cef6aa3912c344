#include "Scripting/Builtins/BuiltinSignatures.h"

namespace vn::scripting {

bool CheckBuiltinArguments(BuiltinId id, std::span<const Value> args, BuiltinResult& result) {
    const auto types = BuiltinParameterTypes(id);
    // Argument counts are limited to 16 bits by the call instruction, so both fit an int.
    if (args.size() != types.size())
        return FailArgumentCount(result, static_cast<int>(types.size()), static_cast<int>(args.size()));
    return CheckArgumentTypes(args, types, result);
}

}  // namespace vn::scripting
