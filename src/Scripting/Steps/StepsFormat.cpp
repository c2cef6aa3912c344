/*
 * Translates between TOML nodes and the vocabulary of steps documents, in both directions.
 * Operation and comparison texts are matched exactly against small tables; value nodes are sorted
 * into a kind plus either a literal or a name that the caller still has to resolve. The writers
 * put the same keys back, and the "$" test of the text writers mirrors the one in
 * ReadStepValueForm, so the two must change together. Nothing here keeps state between calls.
 */
#include "Scripting/Steps/StepsFormat.h"

#include <array>

#include "Base/Text/Utf.h"
#include "Settings/ConfigText.h"
#include "Settings/TomlValue.h"

namespace vn::scripting {
namespace {

// ParseStepOp and StepOpText both search this table, so a text and its operation cannot drift
// apart. The size must match the rows: a count larger than the rows would leave entries with an
// empty name and the value Call, and an empty op text would then parse as a call.
constexpr std::array<std::pair<std::string_view, StepOp>, 10> kOps = {{
    {"call", StepOp::Call},
    {"set", StepOp::Set},
    {"if", StepOp::If},
    {"else", StepOp::Else},
    {"end_if", StepOp::EndIf},
    {"repeat", StepOp::Repeat},
    {"exit_repeat", StepOp::ExitRepeat},
    {"end_repeat", StepOp::EndRepeat},
    {"goto", StepOp::Goto},
    {"end", StepOp::End},
}};

constexpr std::array<std::pair<std::string_view, StepComparison>, 6> kComparisons = {{
    {"==", StepComparison::Equal},
    {"!=", StepComparison::NotEqual},
    {"<", StepComparison::Less},
    {"<=", StepComparison::LessEqual},
    {">", StepComparison::Greater},
    {">=", StepComparison::GreaterEqual},
}};

// A table of one key whose value is a string: that string.
std::optional<std::string_view> SoleStringKey(const toml::table& table, std::string_view key) {
    // An extra key disqualifies the table: {const = "A.B", note = "x"} is not a constant and ends
    // up as NotAValue instead of having its second key ignored.
    if (table.size() != 1) return std::nullopt;
    return config::StringAt(table, key);
}

}  // namespace

std::optional<StepOp> ParseStepOp(std::string_view text) noexcept {
    for (const auto& [name, op] : kOps)
        if (name == text) return op;
    return std::nullopt;
}

std::string_view StepOpText(StepOp op) noexcept {
    for (const auto& [name, known] : kOps)
        if (known == op) return name;
    // Reached only for a value outside the table. Found names are views of string literals, so
    // callers may keep them.
    return {};
}

std::optional<StepComparison> ParseStepComparison(std::string_view text) noexcept {
    for (const auto& [name, comparison] : kComparisons)
        if (name == text) return comparison;
    return std::nullopt;
}

std::optional<std::int64_t> ReadStepWholeNumber(const toml::node* node) {
    // The configuration's integer-like rule is exactly the steps format's whole number; a float that
    // no 64-bit integer can hold (or nan, inf) is no id either.
    const config::IntegerLike number = config::IntegerLikeValue(node);
    if (number.state != config::NumberState::Value) return std::nullopt;
    return number.value;
}

// Narrower than ReadStepWholeNumber: a float is ignored, so `not = 1.0` does not invert, although
// 1.0 is a valid id.
bool ReadStepNot(const toml::node* node) noexcept {
    if (!node) return false;
    if (const auto* integer = node->as_integer()) return integer->get() != 0;
    if (const auto* flag = node->as_boolean()) return flag->get();
    return false;
}

// A returned name is a view into the node's own string, so the document must stay alive and
// unchanged while the form is in use.
StepValueForm ReadStepValueForm(const toml::node& node) {
    StepValueForm form;
    if (const auto* text = node.as_string()) {
        const std::string_view utf8 = text->get();
        // Only the first character counts: "$count" reads the local "count", "$$a" reads "$a", and
        // a lone "$" gives a local read with an empty name. The empty test must come first,
        // because front() on an empty text is undefined.
        if (!utf8.empty() && utf8.front() == '$') {
            form.kind = StepValueKind::LocalRead;
            form.name = utf8.substr(1);
        } else {
            form.kind = StepValueKind::Literal;
            form.literal = Value::Text(base::Utf8ToUtf16(utf8));
        }
    } else if (const auto* integer = node.as_integer()) {
        form.kind = StepValueKind::Literal;
        form.literal = Value::Integer(integer->get());
    } else if (const auto* real = node.as_floating_point()) {
        form.kind = StepValueKind::Literal;
        form.literal = Value::Real(real->get());
    } else if (const auto* flag = node.as_boolean()) {
        form.kind = StepValueKind::Literal;
        form.literal = Value::Bool(flag->get());
    } else if (const auto* table = node.as_table()) {
        // Each test demands a table of exactly one key, so at most one can match and their order
        // does not matter. The text form skips the "$" test, which is how {text = "$5"} stays the
        // literal "$5".
        if (const auto name = SoleStringKey(*table, step_keys::kConst)) {
            form.kind = StepValueKind::Constant;
            form.name = *name;
        } else if (const auto callee = SoleStringKey(*table, step_keys::kFn)) {
            form.kind = StepValueKind::Call;
            form.name = *callee;
        } else if (const auto literal = SoleStringKey(*table, step_keys::kText)) {
            form.kind = StepValueKind::Literal;
            form.literal = Value::Text(base::Utf8ToUtf16(*literal));
        }
    }
    return form;
}

std::u16string MakeRepeatCounterName(std::string_view stepIdText, std::u16string_view part) {
    std::u16string name = u"\u0001repeat";
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended where char is
    // signed; the decimal digits of an id pass unchanged.
    for (const char c : stepIdText) name += static_cast<char16_t>(static_cast<unsigned char>(c));
    name += u'.';
    name += part;
    return name;
}

StepKeyInsert SetStepId(toml::table& step, std::int64_t id) { return step.insert_or_assign(step_keys::kId, id); }

StepKeyInsert SetStepOpCall(toml::table& step) {
    return step.insert_or_assign(step_keys::kOp, std::string(StepOpText(StepOp::Call)));
}

StepKeyInsert SetStepFn(toml::table& step, std::string_view name) {
    return step.insert_or_assign(step_keys::kFn, std::string(name));
}

StepKeyInsert SetStepArgs(toml::table& step, toml::array&& args) {
    return step.insert_or_assign(step_keys::kArgs, std::move(args));
}

StepKeyInsert SetStepsArray(toml::table& root, toml::array&& steps) {
    return root.insert_or_assign(step_keys::kSteps, std::move(steps));
}

StepKeyInsert SetGeneratorMacroRecorder(toml::table& root) {
    return root.insert_or_assign(step_keys::kGenerator, std::string(kMacroRecorderGenerator));
}

// "$5" is stored as {text = "$5"}, because as a plain string it would read back as the local "5";
// "5$" needs no wrapping and stays plain.
void AppendStepText(toml::array& args, std::string utf8Text) {
    if (!utf8Text.empty() && utf8Text.front() == '$') {
        toml::table literal;
        literal.insert_or_assign(step_keys::kText, std::move(utf8Text));
        args.push_back(std::move(literal));
    } else {
        args.push_back(std::move(utf8Text));
    }
}

void AppendStepText(toml::array& args, std::u16string_view text) { AppendStepText(args, base::Utf16ToUtf8(text)); }

// The wrapping table goes under the caller's key, with the text inside it under kText. Either
// branch replaces whatever the key held before, so a plain text can follow a wrapped one.
StepKeyInsert SetStepText(toml::table& table, std::string_view key, std::string utf8Text) {
    if (!utf8Text.empty() && utf8Text.front() == '$') {
        toml::table literal;
        literal.insert_or_assign(step_keys::kText, std::move(utf8Text));
        return table.insert_or_assign(key, std::move(literal));
    }
    return table.insert_or_assign(key, std::move(utf8Text));
}

std::string PrintStepsDocument(toml::table document) { return config::PrintTomlDocument(std::move(document)); }

}  // namespace vn::scripting
