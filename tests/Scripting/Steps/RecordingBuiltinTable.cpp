#include "RecordingBuiltinTable.h"

namespace vn::scripting {
namespace {

template <BuiltinId Id>
BuiltinResult RecordBuiltinCall(std::span<const Value> args, ExecutionContext&) {
    const std::string_view name = BuiltinName(Id);
    std::string call(name);
    call += '(';
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) call += ", ";
        call += CallArgumentText(args[i]);
    }
    call += ')';
    BuiltinCallLog& log = CallLog();
    log.calls.push_back(std::move(call));
    Value answer;
    if (const auto it = log.answers.find(name); it != log.answers.end() && !it->second.empty()) {
        answer = std::move(it->second.front());
        it->second.pop_front();
    }
    return BuiltinResult{std::move(answer), true, {}};
}

template <std::size_t... I>
BuiltinTable MakeRecordingRows(std::index_sequence<I...>) {
    // A pack expansion in a list, not a fold: clang limits a fold's nesting to 256 operands.
    static constexpr BuiltinHandler kHandlers[] = {&RecordBuiltinCall<static_cast<BuiltinId>(I)>...};
    BuiltinTable rows = BuildBuiltinTable();
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].handler = kHandlers[i];
    return rows;
}

}  // namespace

const BuiltinTable& RecordingBuiltinRows() {
    static const BuiltinTable rows = MakeRecordingRows(std::make_index_sequence<kBuiltinCount>{});
    return rows;
}

}  // namespace vn::scripting
