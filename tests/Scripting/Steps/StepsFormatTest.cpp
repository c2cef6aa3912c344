/*
 * Pins down how step documents are read and written at the level of single texts, TOML nodes and
 * keys. Reader tests walk tables of accepted and rejected inputs, where an empty optional or
 * NotAValue means rejection. Writer tests build tables through the setters, and one of them prints
 * the document and parses it again, so that reader and writer are held to the same rules. Each
 * test builds its own data, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "Settings/Toml.h"

#include "Scripting/Steps/StepsFormat.h"
#include "Scripting/ValuePrinting.h"

namespace vn::scripting {
namespace {

// The node of `v` in a one-key document.
toml::table ParseOne(std::string_view valueText) {
    // The text goes in as raw TOML, so a row that wants a string must bring its own quotes: `'3'`
    // is a string and `3` an integer.
    auto parsed = toml::parse("v = " + std::string(valueText));
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(parsed) << valueText;
    return parsed ? std::move(parsed).table() : toml::table{};
}

// Matching is exact: a capital letter, a missing underscore or a trailing space makes the text no
// op at all.
TEST(StepsFormat, OpsAreTheTenTextsCaseSensitive) {
    const struct {
        std::string_view text;
        std::optional<StepOp> op;
    } kRows[] = {
        {"call", StepOp::Call},          {"set", StepOp::Set},           {"if", StepOp::If},
        {"else", StepOp::Else},          {"end_if", StepOp::EndIf},      {"repeat", StepOp::Repeat},
        {"exit_repeat", StepOp::ExitRepeat}, {"end_repeat", StepOp::EndRepeat}, {"goto", StepOp::Goto},
        {"end", StepOp::End},            {"Call", std::nullopt},         {"endif", std::nullopt},
        {"", std::nullopt},              {"call ", std::nullopt},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ParseStepOp(row.text), row.op);
        // Accepted rows are also turned back into text, so the writer's spelling of an op is one
        // the reader takes.
        if (row.op) {
            EXPECT_EQ(StepOpText(*row.op), row.text);
        }
    }
}

// Near misses from other languages, such as `<>` and `=<`, must be refused rather than mapped to a
// similar operator.
TEST(StepsFormat, ComparisonsAreTheSixOperators) {
    const struct {
        std::string_view text;
        std::optional<StepComparison> comparison;
    } kRows[] = {
        {"==", StepComparison::Equal}, {"!=", StepComparison::NotEqual}, {"<", StepComparison::Less},
        {"<=", StepComparison::LessEqual}, {">", StepComparison::Greater}, {">=", StepComparison::GreaterEqual},
        {"=", std::nullopt}, {"<>", std::nullopt}, {"=<", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ParseStepComparison(row.text), row.comparison);
    }
}

// A float counts when it has no fraction and fits in 64 bits: 2.0 gives 2, 2.5 gives nothing. The
// lower bound is inclusive, since -9.223372036854775808e18 is exactly INT64_MIN. A string is not
// converted, even when it holds digits.
TEST(StepsFormat, WholeNumbersAreIntegersWholeFloatsAndBooleans) {
    const struct {
        std::string_view text;
        std::optional<std::int64_t> number;
    } kRows[] = {
        {"3", 3},
        {"-12", -12},
        {"2.0", 2},
        {"-0.0", 0},
        {"true", 1},
        {"false", 0},
        {"2.5", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"1e19", std::nullopt},      // whole, but beyond every 64-bit integer
        {"-9.223372036854775808e18", INT64_MIN},
        {"'3'", std::nullopt},
        {"[3]", std::nullopt},
        {"{ id = 3 }", std::nullopt},
        {"1979-05-27", std::nullopt},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.text);
        const toml::table document = ParseOne(row.text);
        EXPECT_EQ(ReadStepWholeNumber(document.get("v")), row.number);
    }
    // A table lookup returns null for an absent key, so null has to read as no number.
    EXPECT_EQ(ReadStepWholeNumber(nullptr), std::nullopt);
}

// Narrower than the whole-number reader: 1.0 would pass there as 1, yet here it does not invert.
// Values of other types are ignored rather than reported.
TEST(StepsFormat, NotInvertsOnlyForNonZeroIntegersAndTrue) {
    const struct {
        std::string_view text;
        bool inverts;
    } kRows[] = {
        {"1", true}, {"2", true}, {"-1", true}, {"true", true}, {"0", false}, {"false", false},
        {"1.0", false}, {"'yes'", false}, {"[1]", false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.text);
        const toml::table document = ParseOne(row.text);
        EXPECT_EQ(ReadStepNot(document.get("v")), row.inverts);
    }
    // A condition without the key yields null and stays as written.
    EXPECT_FALSE(ReadStepNot(nullptr));
}

// A string is a local read only if its first character is `$`, and just that one character is
// stripped: `$$x` names the local `$x`, while `a$b` stays text. The `text` table is the way to
// write a literal that begins with `$`. A table form needs exactly one known key holding a string.
// Constant names are not looked up here, so `NoSuch.Name` still reads as a constant.
TEST(StepsFormat, ValueFormsReadAsTheFormatSays) {
    const struct {
        std::string_view text;
        StepValueKind kind;
        Value literal;
        std::string_view name;
    } kRows[] = {
        {"'hello'", StepValueKind::Literal, Value::Text(u"hello"), ""},
        {"''", StepValueKind::Literal, Value::Text(u""), ""},
        {"'caf\u00e9 \U0001F600'", StepValueKind::Literal, Value::Text(u"caf\u00e9 \U0001F600"), ""},
        {"'a$b'", StepValueKind::Literal, Value::Text(u"a$b"), ""},
        {"'$window'", StepValueKind::LocalRead, {}, "window"},
        {"'$'", StepValueKind::LocalRead, {}, ""},
        {"'$$x'", StepValueKind::LocalRead, {}, "$x"},
        {"42", StepValueKind::Literal, Value::Integer(42), ""},
        {"-9223372036854775808", StepValueKind::Literal, Value::Integer(INT64_MIN), ""},
        {"2.5", StepValueKind::Literal, Value::Real(2.5), ""},
        {"3.0", StepValueKind::Literal, Value::Real(3.0), ""},
        {"true", StepValueKind::Literal, Value::Bool(true), ""},
        {"{ const = 'SnapPosition.Left' }", StepValueKind::Constant, {}, "SnapPosition.Left"},
        {"{ const = 'NoSuch.Name' }", StepValueKind::Constant, {}, "NoSuch.Name"},
        {"{ fn = 'ContextGetWindow' }", StepValueKind::Call, {}, "ContextGetWindow"},
        {"{ text = '$window' }", StepValueKind::Literal, Value::Text(u"$window"), ""},
        {"{ text = '' }", StepValueKind::Literal, Value::Text(u""), ""},
        {"{ const = 3 }", StepValueKind::NotAValue, {}, ""},
        {"{ fn = 3 }", StepValueKind::NotAValue, {}, ""},
        {"{ text = 3 }", StepValueKind::NotAValue, {}, ""},
        {"{ fn = 'A', args = [] }", StepValueKind::NotAValue, {}, ""},
        {"{ text = 'a', const = 'b' }", StepValueKind::NotAValue, {}, ""},
        {"{ Text = 'a' }", StepValueKind::NotAValue, {}, ""},
        {"{}", StepValueKind::NotAValue, {}, ""},
        {"[1, 2]", StepValueKind::NotAValue, {}, ""},
        {"1979-05-27T07:32:00Z", StepValueKind::NotAValue, {}, ""},
        {"07:32:00", StepValueKind::NotAValue, {}, ""},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.text);
        const toml::table document = ParseOne(row.text);
        const StepValueForm form = ReadStepValueForm(*document.get("v"));
        EXPECT_EQ(form.kind, row.kind);
        // The other kinds leave the row's literal at its default, so it is compared for literals
        // alone; the name must be empty wherever the row gives none.
        if (row.kind == StepValueKind::Literal) {
            EXPECT_EQ(form.literal, row.literal);
        }
        EXPECT_EQ(form.name, row.name);
    }
}

// The name is U+0001, `repeat`, the step id, a dot and the suffix. Having the id in it keeps the
// counters of different loops apart.
TEST(StepsFormat, RepeatCounterNamesStartWithTheControlCharacter) {
    EXPECT_EQ(MakeRepeatCounterName("12", u"limit"), u"\u0001repeat12.limit");
    EXPECT_EQ(MakeRepeatCounterName("-3", u"count"), u"\u0001repeat-3.count");
}

// The setters return an iterator to the entry and a flag that is true for a new key and false for
// a replaced one.
TEST(StepsFormat, KeySettersInsertThenReplace) {
    toml::table step;
    EXPECT_TRUE(SetStepId(step, 7).second);
    EXPECT_TRUE(SetStepOpCall(step).second);
    EXPECT_TRUE(SetStepFn(step, "UtilityWait").second);
    toml::array args;
    args.push_back(10);
    const StepKeyInsert argsInsert = SetStepArgs(step, std::move(args));
    EXPECT_TRUE(argsInsert.second);
    EXPECT_EQ(argsInsert.first->first.str(), "args");

    // Replacing still takes effect although the flag is false: the id goes from 7 to -2, and the
    // step keeps its four keys.
    const StepKeyInsert again = SetStepId(step, -2);
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first->second.value<std::int64_t>(), -2);
    EXPECT_EQ(step["op"].value<std::string>(), "call");
    EXPECT_EQ(step["fn"].value<std::string>(), "UtilityWait");
    EXPECT_EQ(step.size(), 4u);

    toml::table root;
    toml::array steps;
    steps.push_back(std::move(step));
    EXPECT_TRUE(SetStepsArray(root, std::move(steps)).second);
    EXPECT_TRUE(SetGeneratorMacroRecorder(root).second);
    EXPECT_FALSE(SetGeneratorMacroRecorder(root).second);
    EXPECT_EQ(root["generator"].value<std::string>(), "macro_recorder");
    // Fatal, because the next check dereferences the array pointer.
    ASSERT_NE(root["steps"].as_array(), nullptr);
    EXPECT_EQ(root["steps"].as_array()->size(), 1u);
}

// Texts a writer puts into a document read back as those texts, whatever their first character.
TEST(StepsFormat, WrittenTextsReadBackAsTexts) {
    // Chosen to trip quoting and the `$` rule. TOML drops a line feed directly after an opening
    // multi-line delimiter, so a text starting with one is lost unless the printer allows for it.
    // In ` $x` the leading space means the `$` is not first.
    const std::u16string_view kTexts[] = {
        u"Notepad", u"", u"$", u"$window", u"$$", u" $x", u"a\nb", u"\nstarts with a line feed",
        u"it's ''' three", u"tab\tand \"quotes\" and \\", u"caf\u00e9 \U0001F600", u"\u0001repeat1.count",
    };
    for (const std::u16string_view text : kTexts) {
        SCOPED_TRACE(base::Utf16ToUtf8(text));
        toml::table step;
        toml::array args;
        // The same text is written both as an array element and under a named key, since these go
        // through different functions.
        AppendStepText(args, text);
        SetStepArgs(step, std::move(args));
        SetStepText(step, "value", base::Utf16ToUtf8(text));
        toml::table root;
        toml::array steps;
        steps.push_back(std::move(step));
        SetStepsArray(root, std::move(steps));

        // Going through printed text and the parser tests the escaping too, which comparing the
        // tables in memory would miss.
        const std::string printed = PrintStepsDocument(std::move(root));
        auto parsed = toml::parse(printed);
        ASSERT_TRUE(parsed) << printed;
        const toml::table& read = *parsed.table()["steps"][0].as_table();
        for (const toml::node* node : {read["args"][0].node(), read.get("value")}) {
            ASSERT_NE(node, nullptr) << printed;
            const StepValueForm form = ReadStepValueForm(*node);
            // Without the wrapping, `$window` would come back as a local read.
            EXPECT_EQ(form.kind, StepValueKind::Literal) << printed;
            EXPECT_EQ(form.literal, Value::Text(text)) << printed;
        }
    }
}

// Only a text that needs it gets the table form: `Notepad` stays a bare string, `$x` becomes a
// table with the single key `text`. A second key would make the reader reject it.
TEST(StepsFormat, PlainTextsStayPlainStrings) {
    toml::array args;
    AppendStepText(args, u"Notepad");
    AppendStepText(args, u"$x");
    EXPECT_TRUE(args[0].is_string());
    ASSERT_TRUE(args[1].is_table());
    EXPECT_EQ(args[1].as_table()->size(), 1u);
    EXPECT_EQ((*args[1].as_table())["text"].value<std::string>(), "$x");
}

}  // namespace
}  // namespace vn::scripting
