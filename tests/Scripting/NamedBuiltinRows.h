#pragma once
// A replacement builtin table for tests whose every row hands the builtin's name and the call to one
// answering function. A row's handler is a plain function pointer, so each row is an instance made for its
// builtin; the 417 instances belong in one source file per table, not in a header.
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

#include "Scripting/Builtins/BuiltinTable.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting::test {

using NamedBuiltinAnswer = BuiltinResult (*)(std::string_view name, std::span<const Value> args, ExecutionContext& context);

template <NamedBuiltinAnswer Answer, BuiltinId Id>
BuiltinResult NamedBuiltinRow(std::span<const Value> args, ExecutionContext& context) {
    return Answer(BuiltinName(Id), args, context);
}

template <NamedBuiltinAnswer Answer, std::size_t... I>
BuiltinTable NamedBuiltinRows(std::index_sequence<I...>) {
    // A pack expansion in a list, not a fold: clang limits a fold's nesting to 256 operands.
    static constexpr BuiltinHandler kHandlers[] = {&NamedBuiltinRow<Answer, static_cast<BuiltinId>(I)>...};
    BuiltinTable rows = BuildBuiltinTable();
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].handler = kHandlers[i];
    return rows;
}

template <NamedBuiltinAnswer Answer>
BuiltinTable MakeNamedBuiltinRows() {
    return NamedBuiltinRows<Answer>(std::make_index_sequence<kBuiltinCount>{});
}

}  // namespace vn::scripting::test
