#pragma once
// Builtin calls in order on one run context (so enumerations carry over from row to row): each row's
// value, or (nothing expected) a failure of the run.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Builtins/String/BuiltinCallSupport.h"

namespace vn::scripting::testing {

struct ContextCallRow {
    const char* name;
    BuiltinHandler handler;
    std::vector<Value> args;
    std::optional<Value> expected;
};

inline void RunContextCallRows(const std::vector<ContextCallRow>& rows, ExecutionContext& context) {
    for (const ContextCallRow& row : rows) {
        SCOPED_TRACE(row.name);
        const CallOutcome outcome = CallBuiltin(row.handler, row.args, context);
        if (row.expected) {
            ASSERT_TRUE(outcome.value) << outcome.error;
            EXPECT_EQ(*outcome.value, *row.expected) << Describe(outcome);
        } else {
            EXPECT_FALSE(outcome.value) << Describe(outcome);
        }
    }
}

}  // namespace vn::scripting::testing
