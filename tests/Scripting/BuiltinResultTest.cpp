/*
 * Tests the success-or-error record that a builtin call produces and the three steps that prepare
 * and check a call's arguments. A bit mask is derived from the parameter types, Integers at the
 * masked positions are turned into Reals in place, and the arguments are then compared with the
 * types without any conversion. The order matters, because an Integer that was not promoted is
 * refused where a Real is declared. The table-driven tests run row by row under a SCOPED_TRACE, so
 * a failure names its row.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Base/Strings/StringId.h"
#include "Base/Text/Utf.h"
#include "Scripting/BuiltinResult.h"
#include "ValuePrinting.h"

namespace vn::scripting {
namespace {

using T = TypeCode;

// Lets the rows write window handles as small numbers. The handle is only stored and compared
// here, so it need not belong to a real window.
Value Win(std::uintptr_t handle) { return Value::Window(static_cast<WindowHandle>(handle)); }

TEST(BuiltinResult, DefaultIsSuccessWithIntegerZero) {
    const BuiltinResult result;
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.value, Value::Integer(0));
    EXPECT_TRUE(result.error.empty());
}

TEST(BuiltinResult, FailStoresTheTextAsUtf8AndReplacesAnEarlierOne) {
    BuiltinResult result;
    EXPECT_FALSE(result.FailWithText("first"));
    // The second failure overwrites "first" instead of appending to it. Each failing call returns
    // false, so a caller can record the error and return in one expression.
    EXPECT_FALSE(result.Fail(base::StringId::ExecutionCancelled));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "execution cancelled");

    // An id the tables may lack still fails, with the English text the caller gave.
    EXPECT_FALSE(result.Fail(99999, u"caf\u00E9 failed"));
    // U+00E9 is one UTF-16 unit but the two bytes C3 A9 in UTF-8, so this fails if the text is
    // narrowed unit by unit instead of converted.
    EXPECT_EQ(result.error, "caf\xC3\xA9 failed");
}

TEST(FailArgumentCount, FormatsExpectedThenGiven) {
    const struct {
        int expected;
        int given;
        std::string_view error;
    } kCases[] = {
        {2, 3, "argument count: expected 2, got 3"},
        {0, 1, "argument count: expected 0, got 1"},
        {20, 0, "argument count: expected 20, got 0"},
        {65535, 65534, "argument count: expected 65535, got 65534"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.error);
        BuiltinResult result;
        EXPECT_FALSE(FailArgumentCount(result, row.expected, row.given));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, row.error);
    }
}

// The count is checked before the types, and only a surplus fails it: one argument for two
// parameters passes, while two for one are refused. The types are then compared for the arguments
// that were given, and the message counts positions from 1, so a mismatch at index 1 reads
// "argument 2".
TEST(CheckArgumentTypes, ComparesTypeCodesExactlyUpToTheFirstMismatch) {
    const struct {
        std::string_view name;
        std::vector<TypeCode> types;
        std::vector<Value> args;
        std::string_view error;  // empty: the arguments pass
    } kCases[] = {
        {"window then text for window, integer", {T::Window, T::Integer}, {Win(1), Value::Text(u"5")},
         "argument 2 has the wrong type"},
        {"two arguments for one", {T::Integer}, {Value::Integer(1), Value::Integer(2)},
         "argument count: expected 1, got 2"},
        {"fewer arguments are not examined", {T::Integer, T::Integer}, {Value::Integer(1)}, ""},
        {"no arguments", {T::Text}, {}, ""},
        {"any takes every type", {T::Any, T::Any, T::Any, T::Any, T::Any},
         {Value::Bool(true), Value::Integer(1), Value::Real(1), Value::Text(u""), Win(0)}, ""},
        {"every exact type", {T::Bool, T::Integer, T::Real, T::Text, T::Window},
         {Value::Bool(true), Value::Integer(1), Value::Real(1), Value::Text(u""), Win(0)}, ""},
        {"an integer is no real", {T::Real}, {Value::Integer(2)}, "argument 1 has the wrong type"},
        {"a real is no integer", {T::Integer}, {Value::Real(2)}, "argument 1 has the wrong type"},
        {"a bool is no integer", {T::Integer}, {Value::Bool(true)}, "argument 1 has the wrong type"},
        {"a window is no integer", {T::Integer}, {Win(7)}, "argument 1 has the wrong type"},
        {"an integer is no window", {T::Window}, {Value::Integer(7)}, "argument 1 has the wrong type"},
        {"a text is no bool", {T::Bool}, {Value::Text(u"true")}, "argument 1 has the wrong type"},
        {"first mismatch only", {T::Text, T::Integer, T::Integer},
         {Value::Text(u"a"), Value::Bool(false), Value::Bool(false)}, "argument 2 has the wrong type"},
        {"count before types", {T::Bool}, {Value::Integer(1), Value::Integer(2), Value::Integer(3)},
         "argument count: expected 1, got 3"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        BuiltinResult result;
        const bool passed = CheckArgumentTypes(row.args, row.types, result);
        // An empty error column doubles as the expected verdict, so the return value, the ok flag
        // and the text must agree for each row.
        EXPECT_EQ(passed, row.error.empty());
        EXPECT_EQ(result.ok, row.error.empty());
        EXPECT_EQ(result.error, row.error);
    }
}

// Bit i stands for the parameter at index i, so Integer, Real gives 0x2 and a Real at index 3
// gives 0x8. The mask has 32 bits, which leaves no bit for index 32 and beyond.
TEST(RealParameterMask, SetsABitPerRealPositionUpToThe32nd) {
    std::vector<TypeCode> thirtyThree(33, T::Real);
    // Index 32 is the 33rd position. It must be skipped, not shifted: shifting a 32-bit value by
    // 32 is undefined in C++.
    std::vector<TypeCode> realAt32(33, T::Integer);
    realAt32[32] = T::Real;
    std::vector<TypeCode> realAt31(32, T::Bool);
    realAt31[31] = T::Real;
    const struct {
        std::string_view name;
        std::vector<TypeCode> types;
        std::uint32_t mask;
    } kCases[] = {
        {"none", {}, 0},
        {"no real", {T::Integer, T::Text, T::Any}, 0},
        {"first", {T::Real}, 0x1},
        {"second", {T::Integer, T::Real}, 0x2},
        {"both", {T::Real, T::Real}, 0x3},
        {"fourth of many", {T::Text, T::Text, T::Integer, T::Real, T::Any}, 0x8},
        {"32nd", realAt31, 0x8000'0000u},
        {"33rd sets nothing", realAt32, 0},
        {"33 reals", thirtyThree, 0xFFFF'FFFFu},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RealParameterMask(row.types), row.mask);
    }
    // Also keeps the function usable in constant expressions and callable with a std::array;
    // losing either breaks the build here.
    static_assert(RealParameterMask(std::array{T::Integer, T::Real}) == 0x2);
}

// A masked position changes only if it holds an Integer. With mask 0b10, the arguments 5, 7 become
// 5, 7.0, while Text, Bool, window and Real values stay as they are. Mask bits past the last
// argument must be ignored, not used to index.
TEST(PromoteRealArguments, TurnsMaskedIntegersIntoReals) {
    std::vector<Value> forty(40, Value::Integer(3));
    std::vector<Value> fortyExpected(40, Value::Integer(3));
    // The mask 0x8000'0000 has bit 31 alone, so of the forty Integers just the one at index 31
    // becomes a Real.
    fortyExpected[31] = Value::Real(3.0);
    // 2^53 + 1 is the smallest positive integer a double cannot hold. It lies halfway between two
    // doubles and rounds to the even one, 9007199254740992.
    const std::int64_t kBig = (std::int64_t{1} << 53) + 1;
    const struct {
        std::string_view name;
        std::uint32_t mask;
        std::vector<Value> args;
        std::vector<Value> expected;
    } kCases[] = {
        {"second of two", 0b10, {Value::Integer(5), Value::Integer(7)}, {Value::Integer(5), Value::Real(7.0)}},
        {"text left alone", 0b10, {Value::Integer(5), Value::Text(u"7")}, {Value::Integer(5), Value::Text(u"7")}},
        {"bool and window left alone", 0b11, {Value::Bool(true), Win(3)}, {Value::Bool(true), Win(3)}},
        {"real stays", 0b1, {Value::Real(0.5)}, {Value::Real(0.5)}},
        {"mask beyond the arguments", 0b1110, {Value::Integer(1)}, {Value::Integer(1)}},
        {"mask zero", 0, {Value::Integer(1), Value::Integer(2)}, {Value::Integer(1), Value::Integer(2)}},
        {"nearest double", 0b1, {Value::Integer(kBig)}, {Value::Real(9007199254740992.0)}},
        {"negative", 0b1, {Value::Integer(-4)}, {Value::Real(-4.0)}},
        {"no position past 32", 0x8000'0000u, forty, fortyExpected},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        // Promotion rewrites the vector it is given, and the rows are const, so each run works on
        // a copy.
        std::vector<Value> args = row.args;
        PromoteRealArguments(args, row.mask);
        EXPECT_EQ(args, row.expected);
    }
}

}  // namespace
}  // namespace vn::scripting
