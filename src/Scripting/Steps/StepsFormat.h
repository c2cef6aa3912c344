#pragma once
// The steps document: the TOML form of a script. A root table with a `steps` array of step tables,
// each with an `id`, an `op` and the operation's keys, and an optional `generator` ("macro_recorder"
// marks a recorded macro). This file holds the format's vocabulary and the rules for reading its
// values, shared by the steps compiler, and the key setters with which the program writes documents.
//
//   op            keys                                         does
//   "call"        fn, args?                                    calls fn, drops the result
//   "set"         local, then call {fn, args?} or value        stores the result or value in local
//   "if"          condition [then_goto, else_goto]             opens an if block, or jumps two ways
//   "else", "end_if"                                           divide and close an if block
//   "repeat"      one of times (value), while, until (conds)   opens a loop block
//   "exit_repeat", "end_repeat"                                leave and close a loop block
//   "goto"        target                                       continues at the step with that id
//   "end"                                                      ends the run
//
// Value forms: "$name" reads the local `name`; any other string is a Text; integers, floats and
// booleans are themselves; {const = "Group.Member"} is a named constant; {fn = "Name"} is the result
// of a call without arguments; {text = "..."} is a Text whatever its first character, the one way to
// write a text that begins with "$" (which would otherwise read a local).
//
// Pure functions over toml++ nodes; safe on any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Settings/Toml.h"

#include "Scripting/Value.h"

namespace vn::scripting {

namespace step_keys {
inline constexpr std::string_view kSteps = "steps";
inline constexpr std::string_view kGenerator = "generator";
inline constexpr std::string_view kId = "id";
inline constexpr std::string_view kOp = "op";
inline constexpr std::string_view kFn = "fn";
inline constexpr std::string_view kArgs = "args";
inline constexpr std::string_view kLocal = "local";
inline constexpr std::string_view kCall = "call";
inline constexpr std::string_view kValue = "value";
inline constexpr std::string_view kCondition = "condition";
inline constexpr std::string_view kThenGoto = "then_goto";
inline constexpr std::string_view kElseGoto = "else_goto";
inline constexpr std::string_view kTimes = "times";
inline constexpr std::string_view kWhile = "while";
inline constexpr std::string_view kUntil = "until";
inline constexpr std::string_view kTarget = "target";
inline constexpr std::string_view kCompare = "compare";
inline constexpr std::string_view kLeft = "left";
inline constexpr std::string_view kRight = "right";
inline constexpr std::string_view kNot = "not";
inline constexpr std::string_view kConst = "const";
inline constexpr std::string_view kText = "text";
}  // namespace step_keys

// The `generator` value, compared exactly, that turns on the macro playback throttle.
inline constexpr std::string_view kMacroRecorderGenerator = "macro_recorder";

// The op texts, case-sensitive. "if" is two operations (block and two-way jump) under one text.
enum class StepOp : std::uint8_t { Call, Set, If, Else, EndIf, Repeat, ExitRepeat, EndRepeat, Goto, End };

std::optional<StepOp> ParseStepOp(std::string_view text) noexcept;
std::string_view StepOpText(StepOp op) noexcept;

// The six operators of a comparison condition, by their texts "==", "!=", "<", "<=", ">", ">=".
enum class StepComparison : std::uint8_t { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

std::optional<StepComparison> ParseStepComparison(std::string_view text) noexcept;

// A whole number (ids and jump targets): an integer, a float with a whole value within the signed
// 64-bit range (3.0), or a boolean (false 0, true 1). Nothing for a missing node or any other value.
std::optional<std::int64_t> ReadStepWholeNumber(const toml::node* node);

// A condition's `not` inverts it when it is a non-zero integer or true; any other value is ignored.
bool ReadStepNot(const toml::node* node) noexcept;

enum class StepValueKind : std::uint8_t {
    Literal,     // `literal` holds the value
    LocalRead,   // `name`: the local's name, after the "$"
    Constant,    // `name`: the named constant's dotted name, still to be looked up
    Call,        // `name`: the function to call without arguments
    NotAValue,   // any other node: arrays, dates and times, other tables, a non-string const/fn/text
};

struct StepValueForm {
    StepValueKind kind = StepValueKind::NotAValue;
    Value literal;
    std::string_view name;  // UTF-8, points into the document
};

StepValueForm ReadStepValueForm(const toml::node& node);

// The hidden locals of a `times` loop: U+0001, "repeat", the step's id in decimal, ".", and "limit"
// or "count". The control character keeps them apart from the names people write; a document that
// spells one out (as "\u0001repeat12.count") reads or sets that loop's counter, which is harmless.
std::u16string MakeRepeatCounterName(std::string_view stepIdText, std::u16string_view part);

// ---- Writing ---------------------------------------------------------------------------------------
// Each setter inserts its key or replaces its value, and returns toml++'s insert-or-assign result
// (the entry's position and whether it was inserted).
using StepKeyInsert = std::pair<toml::table::iterator, bool>;

StepKeyInsert SetStepId(toml::table& step, std::int64_t id);
StepKeyInsert SetStepOpCall(toml::table& step);
StepKeyInsert SetStepFn(toml::table& step, std::string_view name);
StepKeyInsert SetStepArgs(toml::table& step, toml::array&& args);
StepKeyInsert SetStepsArray(toml::table& root, toml::array&& steps);
StepKeyInsert SetGeneratorMacroRecorder(toml::table& root);

// Appends a text argument so that it reads back as that text: a plain string, or {text = "..."} when
// the text begins with "$". Every writer of steps documents puts texts in through these.
void AppendStepText(toml::array& args, std::string utf8Text);
void AppendStepText(toml::array& args, std::u16string_view text);
// The same for a value-form key of a table (`value`, `left`, `right`, `times`).
StepKeyInsert SetStepText(toml::table& table, std::string_view key, std::string utf8Text);

// The document as toml++'s standard formatter prints it (four-space indentation), with the repairs of
// the configuration printer for the few texts that formatter would not read back the same.
std::string PrintStepsDocument(toml::table document);

}  // namespace vn::scripting
