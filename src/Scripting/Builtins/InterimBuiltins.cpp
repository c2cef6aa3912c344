// The builtins that this build does not have yet. Each one checks its arguments as every handler
// does and then fails the run with "not available in this build", so a script that calls one is
// told plainly instead of getting a made-up result.
//
// When a category is built, its lines leave this list and its real Bi_ handlers are defined with
// the category. The linker keeps the two in step: a builtin defined in both places, or in neither,
// does not link.
#include "Scripting/Builtins/InterimBuiltins.h"

#include <string>

#include "Scripting/Builtins/BuiltinHandlers.h"

namespace vn::scripting {

BuiltinResult NotAvailableInThisBuild(BuiltinId id, std::span<const Value> args) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(id, args, result)) return result;
    result.FailWithText(std::string(kNotAvailableText));
    return result;
}

#define VN_INTERIM(name)                                                                  \
    BuiltinResult Bi_##name(std::span<const Value> args, ExecutionContext& /*context*/) { \
        return NotAvailableInThisBuild(BuiltinId::name, args);                             \
    }


// Plugin
VN_INTERIM(PluginSendMessage)

#undef VN_INTERIM

}  // namespace vn::scripting
