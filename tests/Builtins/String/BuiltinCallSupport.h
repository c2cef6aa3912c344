#pragma once
// Calling builtin handlers directly in tests: arguments as values, the answer or the failure's text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting::testing {

inline Value T(std::u16string_view text) { return Value::Text(text); }
inline Value I(std::int64_t value) { return Value::Integer(value); }
inline Value B(bool value) { return Value::Bool(value); }
inline Value R(double value) { return Value::Real(value); }

// What a call gave: the value, or the failure's text (UTF-8).
struct CallOutcome {
    std::optional<Value> value;
    std::string error;
};

inline CallOutcome CallBuiltin(BuiltinHandler handler, std::vector<Value> args, ExecutionContext& context) {
    BuiltinResult result = handler(args, context);
    if (!result.ok) return {std::nullopt, result.error};
    return {std::move(result.value), {}};
}

inline CallOutcome CallBuiltin(BuiltinHandler handler, std::vector<Value> args) {
    ExecutionContext context;
    return CallBuiltin(handler, std::move(args), context);
}

// The failure text a builtin gives for a string id (English in tests).
inline std::string ErrorText(base::StringId id) { return base::Utf16ToUtf8(base::LoadLocalizedString(id)); }

inline std::string Describe(const CallOutcome& outcome) {
    if (!outcome.value) return "fails: " + outcome.error;
    return std::to_string(static_cast<int>(outcome.value->Type())) + ":" + base::Utf16ToUtf8(ValueToText(*outcome.value));
}

// One row of a handler table: the call, and the value it answers or (nothing) the failure it gives,
// with the string id of that failure; DefaultError is the file's most common one.
template <base::StringId DefaultError>
struct BuiltinRow {
    const char* name;
    BuiltinHandler handler;
    std::vector<Value> args;
    std::optional<Value> expected;
    base::StringId error = DefaultError;
};

template <base::StringId DefaultError>
void RunBuiltinRows(const std::vector<BuiltinRow<DefaultError>>& rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CallOutcome outcome = CallBuiltin(row.handler, row.args);
        if (row.expected) {
            ASSERT_TRUE(outcome.value) << outcome.error;
            EXPECT_EQ(*outcome.value, *row.expected) << Describe(outcome);
        } else {
            EXPECT_FALSE(outcome.value) << Describe(outcome);
            EXPECT_EQ(outcome.error, ErrorText(row.error));
        }
    }
}

}  // namespace vn::scripting::testing
