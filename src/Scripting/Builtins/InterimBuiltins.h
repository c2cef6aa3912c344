#pragma once
// The stand-in for a builtin whose category is not built yet (InterimBuiltins.cpp lists them all).
#include <span>
#include <string_view>

#include "Scripting/BuiltinResult.h"
#include "Scripting/Builtins/BuiltinSignatures.h"

namespace vn::scripting {

inline constexpr std::string_view kNotAvailableText = "not available in this build";

// Checks the arguments like any handler, then fails the run with kNotAvailableText (the virtual
// machine puts the builtin's name in front of it).
BuiltinResult NotAvailableInThisBuild(BuiltinId id, std::span<const Value> args);

}  // namespace vn::scripting
