/*
 * Supplies one handler for every builtin row, which appends the call as text to the shared CallLog
 * and returns a scripted answer in place of the real effect.
 */
#include "RecordingBuiltinTable.h"

#include "Scripting/NamedBuiltinRows.h"

namespace vn::scripting {
namespace {

BuiltinResult RecordBuiltinCall(std::string_view name, std::span<const Value> args, ExecutionContext&) {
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
    // Answers are used up front to back, one per call; once they run out, the default-constructed
    // Value is returned.
    if (const auto it = log.answers.find(name); it != log.answers.end() && !it->second.empty()) {
        answer = std::move(it->second.front());
        it->second.pop_front();
    }
    return BuiltinResult{std::move(answer), true, {}};
}

}  // namespace

const BuiltinTable& RecordingBuiltinRows() {
    static const BuiltinTable rows = test::MakeNamedBuiltinRows<&RecordBuiltinCall>();
    return rows;
}

}  // namespace vn::scripting
