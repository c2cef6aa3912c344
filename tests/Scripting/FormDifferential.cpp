/*
 * Builds one table, on first use, whose rows pass their builtin's name, arguments and calling
 * instruction to DifferentialAnswer; every later caller shares it.
 */
#include "FormDifferential.h"

#include "NamedBuiltinRows.h"

namespace vn::scripting::test {
namespace {

BuiltinResult DifferentialBuiltin(std::string_view name, std::span<const Value> args, ExecutionContext& context) {
    return DifferentialAnswer(std::string(name), args, context.currentCallInstruction);
}

}  // namespace

const BuiltinTable& DifferentialRows() {
    static const BuiltinTable rows = MakeNamedBuiltinRows<&DifferentialBuiltin>();
    return rows;
}

}  // namespace vn::scripting::test
