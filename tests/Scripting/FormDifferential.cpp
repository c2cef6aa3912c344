#include "FormDifferential.h"

namespace vn::scripting::test {
namespace {

template <BuiltinId Id>
BuiltinResult DifferentialBuiltin(std::span<const Value> args, ExecutionContext& context) {
    return DifferentialAnswer(std::string(BuiltinName(Id)), args, context.currentCallInstruction);
}

template <std::size_t... I>
BuiltinTable MakeDifferentialRows(std::index_sequence<I...>) {
    static constexpr BuiltinHandler kHandlers[] = {&DifferentialBuiltin<static_cast<BuiltinId>(I)>...};
    BuiltinTable rows = BuildBuiltinTable();
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].handler = kHandlers[i];
    return rows;
}

}  // namespace

const BuiltinTable& DifferentialRows() {
    static const BuiltinTable rows = MakeDifferentialRows(std::make_index_sequence<kBuiltinCount>{});
    return rows;
}

}  // namespace vn::scripting::test
